// Seeded mutation loops over the file layer's parsers of outside data: pack
// files and XML (plain and "ZXML"), fed changed copies of the seed corpus.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <string>
#include <utility>
#include <vector>

#include "core/files/file.h"
#include "core/files/memory_file.h"
#include "core/files/name_map.h"
#include "core/files/pack_files.h"
#include "core/files/xml_document.h"
#include "core/settings/settings.h"
#include "tests/files/files_fixture.h"
#include "tests/support/mutation_loop.h"

namespace RE50 {
namespace {

using FilesMutationTest = FilesTest;

const std::string kCorpus = RE50_TEST_CORPUS;

// The deepest element of what the parser built.
int DomDepth(const TiXmlNode* root) {
  int deepest = 0;
  std::vector<std::pair<const TiXmlNode*, int>> open = {{root, 0}};
  while (!open.empty()) {
    auto [node, depth] = open.back();
    open.pop_back();
    for (const TiXmlNode* child = node->FirstChild(); child != nullptr; child = child->NextSibling()) {
      if (child->ToElement() != nullptr) {
        deepest = std::max(deepest, depth + 1);
        open.emplace_back(child, depth + 1);
      }
    }
  }
  return deepest;
}

TEST_F(FilesMutationTest, PacksReadOnlyWhatTheyHold) {
  RunMutationLoop(kCorpus + "/packs", 1500, 108, [&](const std::string& input) {
    WriteFile("assets/m.ztp", input);
    ClearNameMap();
    MountPack("::assets/m.ztp", GetNameMap());
    std::vector<TString> names;
    for (const auto& [key, location] : GetNameMap()) names.push_back(key);
    for (const TString& name : names) {
      TFile file;
      if (!file.Open(name, kOpenRead)) continue;
      const int32_t size = file.Size();
      ASSERT_LE(size, static_cast<int32_t>(input.size()));
      std::string bytes(static_cast<size_t>(size) + 8, '\0');
      EXPECT_EQ(file.Read(bytes.data(), size + 8), size);
      file.Seek(-3, kSeekEnd);
      file.Unget();
      EXPECT_LE(file.Tell(), size);
      TiXmlDocument document;
      file.Seek(0, kSeekStart);
      LoadXmlDocument(document, &file, TIXML_DEFAULT_ENCODING);
    }
  });
  ClearNameMap();
}

TEST_F(FilesMutationTest, XmlNeverLeavesItsTextNorRecursesPastTheLimit) {
  RunMutationLoop(kCorpus + "/xml", 4000, 109, [&](const std::string& input) {
    AddMemoryFile("m.xml", input.data(), input.size());
    TiXmlDocument document;
    LoadXmlFile(document, "m.xml");
    ApplySettingsDocument(document);
    // Whatever the parser built, the scan that guards it counted at least
    // as deep.
    const TString clean = TString::FromBytes(input.data(), input.size());
    const int counted = XmlNestingDepth(clean.CStr(), static_cast<size_t>(clean.ByteLength()), kMaxXmlDepth);
    if (counted <= kMaxXmlDepth) {
      TiXmlDocument direct;
      ParseXmlText(direct, clean.CStr(), static_cast<size_t>(clean.ByteLength()), TIXML_DEFAULT_ENCODING);
      EXPECT_LE(DomDepth(&direct), counted) << input;
    }
  });
  AddMemoryFile("m.xml", nullptr, 0);
}

}  // namespace
}  // namespace RE50

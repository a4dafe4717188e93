// XML documents through the file layer, plain and "ZXML".
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <string>

#include "core/files/file.h"
#include "core/files/memory_file.h"
#include "core/files/name_map.h"
#include "core/files/pack_files.h"
#include "core/files/settings_xml.h"
#include "core/files/xml_document.h"
#include "core/settings/settings.h"
#include "tests/files/files_fixture.h"

namespace RE50 {
namespace {

using XmlDocumentTest = FilesTest;

const std::string kLevels = "<levels><level id=\"1\">first</level><level id=\"2\"/></levels>";

// Loads a path and answers the document's error text, "" when it loaded.
std::string LoadError(const char* path, TiXmlDocument& document) {
  return LoadXmlFile(document, path) ? std::string() : std::string(document.ErrorDesc());
}

TEST_F(XmlDocumentTest, TheSameDocumentLoosePackedCompressedAndInMemory) {
  WriteFile("assets/loose.xml", kLevels);
  GetNameMap()["loose.xml"] = "assets/loose.xml";
  WriteFile("assets/zipped.xml", BuildCompressedXml(kLevels));
  GetNameMap()["zipped.xml"] = "assets/zipped.xml";
  WriteFile("assets/xml.ztp", BuildPack({{"packed.xml", kLevels}, {"packedzipped.xml", BuildCompressedXml(kLevels)}}));
  MountPack("::assets/xml.ztp", GetNameMap());
  AddMemoryFile("memory.xml", kLevels.data(), kLevels.size());
  for (const char* path : {"loose.xml", "zipped.xml", "packed.xml", "packedzipped.xml", "memory.xml",
                           "::assets/loose.xml"}) {
    TiXmlDocument document;
    ASSERT_EQ(LoadError(path, document), "") << path;
    const TiXmlElement* level = document.RootElement()->FirstChildElement("level");
    ASSERT_NE(level, nullptr) << path;
    EXPECT_STREQ(level->GetText(), "first") << path;
    EXPECT_STREQ(level->NextSiblingElement()->Attribute("id"), "2") << path;
  }
  AddMemoryFile("memory.xml", nullptr, 0);
}

TEST_F(XmlDocumentTest, CompressedSizesAreCheckedAgainstWhatZlibProduces) {
  const std::string eighty = "<r>" + std::string(73, 'a') + "</r>";
  ASSERT_EQ(eighty.size(), 80u);
  std::string damaged = BuildCompressedXml(eighty);
  damaged[14] ^= 0x55;
  std::string shortStream = BuildCompressedXml(eighty);
  shortStream.resize(shortStream.size() - 3);
  struct Case {
    const char* what;
    std::string bytes;
    std::string error;
  };
  const Case cases[] = {
      {"smaller than claimed", BuildCompressedXml(eighty, 100), ""},
      {"exactly as claimed", BuildCompressedXml(eighty, 80), ""},
      {"larger than claimed", BuildCompressedXml(eighty, 79), "Failed to open file"},
      {"damaged stream", damaged, "Failed to open file"},
      {"stream shorter than stated", shortStream, "Failed to open file"},
      {"claims 4 GiB", BuildCompressedXml(eighty, 0xFFFFFFFFu), "Failed to open file"},
      {"claims more than deflate can give", BuildCompressedXml(eighty, 200000), "Failed to open file"},
      {"claims a 4 GiB stream", "ZXML" + LittleEndian32(0xFFFFFFFFu) + LittleEndian32(80) + "xx", "Failed to open file"},
      {"header cut short", std::string("ZXML\x10\x00\x00", 7), ""},
      {"empty file", "", "Error document empty."},
      {"plain text", "<r>plain</r>", ""},
      {"broken plain text", "<r>plain</x>", "Error reading end tag."},
  };
  for (const Case& c : cases) {
    WriteFile("case.xml", c.bytes);
    TiXmlDocument document;
    bool loaded = LoadXmlFile(document, "::case.xml");
    if (std::string(c.what) == "header cut short") {
      EXPECT_FALSE(loaded) << c.what;
      continue;
    }
    EXPECT_EQ(loaded, c.error.empty()) << c.what;
    EXPECT_EQ(loaded ? std::string() : std::string(document.ErrorDesc()), c.error) << c.what;
  }
}

TEST_F(XmlDocumentTest, MissingFileSetsTheOpenError) {
  TiXmlDocument document;
  EXPECT_EQ(LoadError("no/such.xml", document), "Failed to open file");
  EXPECT_FALSE(LoadXmlDocument(document, nullptr, TIXML_DEFAULT_ENCODING));
  EXPECT_STREQ(document.ErrorDesc(), "Failed to open file");
}

TEST_F(XmlDocumentTest, EveryLineEndReachesTheParserAsALineFeed) {
  // Condensing would turn every line end into a blank and hide the rule.
  const bool condensed = TiXmlBase::IsWhiteSpaceCondensed();
  TiXmlBase::SetCondenseWhiteSpace(false);
  WriteFile("ends.xml", "<r a=\"x\">one\r\ntwo\rthree\nfour</r>");
  WriteFile("zends.xml", BuildCompressedXml("<r a=\"x\">one\r\ntwo\rthree\nfour</r>"));
  for (const char* path : {"::ends.xml", "::zends.xml"}) {
    TiXmlDocument document;
    ASSERT_EQ(LoadError(path, document), "");
    EXPECT_STREQ(document.RootElement()->GetText(), "one\ntwo\nthree\nfour") << path;
  }
  TiXmlBase::SetCondenseWhiteSpace(condensed);
}

TEST_F(XmlDocumentTest, SavingKeepsTheByteOrderMarkAndGoesThroughTheFileLayer) {
  UseTestRoots();
  TiXmlDocument withMark;
  withMark.Parse("\xEF\xBB\xBF<r>x</r>", nullptr, TIXML_ENCODING_UNKNOWN);
  TiXmlDocument withoutMark;
  withoutMark.Parse("<r>x</r>", nullptr, TIXML_ENCODING_UTF8);
  EXPECT_EQ(std::string(XmlDocumentToText(withMark).CStr()), "\xEF\xBB\xBF<r>x</r>\n");
  EXPECT_EQ(std::string(XmlDocumentToText(withoutMark).CStr()), "<r>x</r>\n");

  TFile file;
  ASSERT_TRUE(file.Open("user:saves/profile.xml", kOpenWrite));
  EXPECT_TRUE(SaveXmlDocument(withoutMark, &file));
  file.Close();
  EXPECT_EQ(ReadFile("user/saves/profile.xml"), "<r>x</r>\n");
  EXPECT_FALSE(SaveXmlDocument(withoutMark, nullptr));

  TiXmlDocument again;
  EXPECT_EQ(LoadError("user:saves/profile.xml", again), "");
}

TEST_F(XmlDocumentTest, SettingsComeFromTheChildrenOfTheRoot) {
  WriteFile("assets/settings.xml",
            "<settings><gamename>X</gamename><nojit/><!-- c --><deep><inner>1</inner></deep>"
            "<windowtitle a=\"b\">T</windowtitle></settings>");
  EXPECT_TRUE(LoadSettingsXml());
  EXPECT_STREQ(GetConfig("gamename", "none").CStr(), "X");
  EXPECT_STREQ(GetConfig("nojit", "none").CStr(), "");
  EXPECT_FALSE(IsEnabled("nojit"));
  EXPECT_STREQ(GetConfig("deep", "none").CStr(), "");
  EXPECT_STREQ(GetConfig("inner", "none").CStr(), "none");
  EXPECT_STREQ(GetConfig("windowtitle", "none").CStr(), "T");
}

TEST_F(XmlDocumentTest, BrokenOrMissingSettingsLeaveTheStoreAlone) {
  SetConfig("gamename", "kept");
  EXPECT_FALSE(LoadSettingsXml());
  WriteFile("assets/settings.xml", "<settings><gamename>X</gamename>");
  EXPECT_FALSE(LoadSettingsXml());
  EXPECT_STREQ(GetConfig("gamename", "none").CStr(), "kept");
  WriteFile("assets/settings.xml", BuildCompressedXml("<settings><gamename>Z</gamename></settings>"));
  EXPECT_TRUE(LoadSettingsXml());
  EXPECT_STREQ(GetConfig("gamename", "none").CStr(), "Z");
}

}  // namespace
}  // namespace RE50

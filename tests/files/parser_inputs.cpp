#include "tests/files/parser_inputs.h"

#include <tinyxml.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include "core/files/file.h"
#include "core/files/memory_file.h"
#include "core/files/name_map.h"
#include "core/files/pack_files.h"
#include "core/files/xml_document.h"
#include "core/settings/settings.h"

namespace RE50 {

TXmlShape XmlDomShape(const TiXmlNode& root) {
  TXmlShape shape;
  std::vector<std::pair<const TiXmlNode*, int>> open = {{&root, 0}};
  while (!open.empty()) {
    auto [node, depth] = open.back();
    open.pop_back();
    for (const TiXmlNode* child = node->FirstChild(); child != nullptr; child = child->NextSibling()) {
      if (const TiXmlElement* element = child->ToElement(); element != nullptr) {
        shape.depth = std::max(shape.depth, depth + 1);
        int attributes = 0;
        for (const TiXmlAttribute* a = element->FirstAttribute(); a != nullptr; a = a->Next()) ++attributes;
        shape.attributes = std::max(shape.attributes, attributes);
        open.emplace_back(child, depth + 1);
      }
    }
  }
  return shape;
}

std::string XmlElements(const TiXmlNode& root) {
  std::string text;
  for (const TiXmlElement* element = root.FirstChildElement(); element != nullptr;
       element = element->NextSiblingElement()) {
    if (element->ValueStr().empty()) continue;
    text += "<" + element->ValueStr();
    for (const TiXmlAttribute* a = element->FirstAttribute(); a != nullptr; a = a->Next()) {
      text += " " + a->NameTStr() + "=\"" + a->ValueStr() + "\"";
    }
    const std::string inner = XmlElements(*element);
    text += inner.empty() ? "/>" : ">" + inner + "</" + element->ValueStr() + ">";
  }
  return text;
}

void FeedPack(const std::string& input) {
  std::filesystem::create_directories("assets");
  {
    std::ofstream out("assets/m.ztp", std::ios::binary | std::ios::trunc);
    out << input;
  }
  ClearNameMap();
  MountPack("::assets/m.ztp", GetNameMap());
  std::vector<TString> names;
  for (const auto& [key, location] : GetNameMap()) names.push_back(key);
  for (const TString& name : names) {
    TFile file;
    if (!file.Open(name, kOpenRead)) continue;
    const int32_t size = file.Size();
    std::string bytes(static_cast<size_t>(std::max(size, 0)) + 8, '\0');
    file.Read(bytes.data(), size + 8);
    file.Seek(-3, kSeekEnd);
    file.Unget();
    file.Seek(0, kSeekStart);
    TiXmlDocument document;
    LoadXmlDocument(document, &file, TIXML_DEFAULT_ENCODING);
  }
  ClearNameMap();
}

bool FeedXml(const std::string& input) {
  AddMemoryFile("m.xml", input.data(), input.size());
  TiXmlDocument document;
  LoadXmlFile(document, "m.xml");
  ApplySettingsDocument(document);
  AddMemoryFile("m.xml", nullptr, 0);
  const TString clean = TString::FromBytes(input.data(), input.size());
  const TXmlShape counted =
      MeasureXml(clean.CStr(), static_cast<size_t>(clean.ByteLength()), kMaxXmlDepth, kMaxXmlAttributes);
  const bool refused = counted.depth > kMaxXmlDepth || counted.attributes > kMaxXmlAttributes;
  // The parser alone, given the whole text as ParseXmlText gives it the
  // part it counted (in UTF-8, zero padding after). It has no guard of its
  // own, so only a text that cannot nest deeper than its stack holds: one
  // "<" per level.
  std::string whole;
  const bool comparable = !refused && std::count(clean.CStr(), clean.CStr() + clean.ByteLength(), '<') <= 1024;
  if (comparable) {
    std::string padded(clean.CStr(), static_cast<size_t>(clean.ByteLength()));
    padded.append(8, '\0');
    TiXmlDocument plain;
    plain.Parse(padded.c_str(), nullptr, TIXML_ENCODING_UTF8);
    whole = XmlElements(plain);
  }
  for (const TiXmlEncoding encoding : {TIXML_DEFAULT_ENCODING, TIXML_ENCODING_UTF8}) {
    TiXmlDocument direct;
    const bool parsed = ParseXmlText(direct, clean.CStr(), static_cast<size_t>(clean.ByteLength()), encoding);
    const TXmlShape built = XmlDomShape(direct);
    // Past the limits nothing is built; where the count lost the parser's
    // reading, no more than it counted, and the reading fails.
    if (refused) {
      if (parsed || direct.FirstChild() != nullptr) return false;
    } else if (parsed ? counted.lost || built.depth != counted.depth || built.attributes != counted.attributes
                      : built.depth > counted.depth || built.attributes > counted.attributes) {
      return false;
    }
    // Within the limits, what is kept is what the parser builds of the whole
    // text, up to its error where it stops with one: a count lost where the
    // parser reads on keeps less, and one that stops short of the parser's
    // own error loses what the parser keeps.
    if (comparable && XmlElements(direct) != whole) return false;
  }
  return true;
}

}  // namespace RE50

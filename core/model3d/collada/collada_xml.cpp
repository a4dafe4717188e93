/*
 * Reads attributes, text and numbers from TinyXML elements. Absent values become an empty string
 * or the caller's fallback, and numbers are read with std::from_chars.
 */
#include "core/model3d/collada/collada_xml.h"

#include <tinyxml.h>

#include <charconv>
#include <cstring>

namespace RE50 {

namespace {

// Only space, tab, newline and carriage return are skipped.
const char* SkipSpace(const char* text) {
  while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r') ++text;
  return text;
}

}  // namespace

TString ColladaAttribute(const TiXmlElement& element, const char* name) {
  const char* value = element.Attribute(name);
  return TString(value ? value : "");
}

int64_t ColladaIntAttribute(const TiXmlElement& element, const char* name, int64_t fallback) {
  const char* value = element.Attribute(name);
  if (value == nullptr) return fallback;
  const char* begin = SkipSpace(value);
  // std::from_chars rejects a leading plus, so it is skipped here; "+12" reads 12.
  if (*begin == '+') ++begin;
  int64_t number = 0;
  // Digits are read up to the first other character, so "12px" gives 12. No digits, or a value out
  // of range, gives the fallback.
  if (std::from_chars(begin, begin + std::strlen(begin), number).ec != std::errc()) return fallback;
  return number;
}

const char* ColladaText(const TiXmlElement* element) {
  const char* text = element ? element->GetText() : nullptr;
  return text ? text : "";
}

const char* ColladaChildText(const TiXmlElement& element, const char* child) {
  return ColladaText(element.FirstChildElement(child));
}

bool ColladaParseDouble(const char* text, double& value) {
  if (text == nullptr) return false;
  const char* begin = SkipSpace(text);
  if (*begin == '+') ++begin;
  return std::from_chars(begin, begin + std::strlen(begin), value).ec == std::errc();
}

}  // namespace RE50

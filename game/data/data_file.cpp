/*
 * Loads data files and reads and writes their attributes and elements through TinyXML. Readers
 * call LoadDataRoot first and then read values with the Attribute helpers. A missing attribute or
 * text reads as empty or 0 rather than failing. Numbers are parsed by hand so that the current
 * locale never changes how a file reads.
 */
#include "game/data/data_file.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>

#include "core/files/xml_document.h"
#include "core/log/log.h"

using RE50::TString;

const TiXmlElement* LoadDataRoot(TiXmlDocument& document, const TString& fileName, const char* rootName) {
  if (!RE50::LoadXmlFile(document, fileName)) {
    RE50::LogFormat("ERROR: game data %s could not be read: %s", fileName, TString(document.ErrorDesc()));
    return nullptr;
  }
  const TiXmlElement* root = document.FirstChildElement(rootName);
  // The missing root is logged here, and the null from the lookup is still what the caller
  // receives.
  if (root == nullptr) {
    RE50::LogFormat("ERROR: game data %s has no <%s> element", fileName, TString(rootName));
  }
  return root;
}

TString AttributeText(const TiXmlElement& element, const char* name) {
  const char* text = element.Attribute(name);
  return text != nullptr ? TString(text) : TString();
}

int32_t AttributeInt(const TiXmlElement& element, const char* name) {
  return AttributeText(element, name).ToInt();
}

bool ParseDataFloat(const char* text, float& value) {
  // Zeroed first, so every failing return leaves the value at 0.
  value = 0.0f;
  if (text == nullptr) {
    return false;
  }
  // Like atof, but deaf to the locale: data written "0.5" must not read as 0
  // where the decimal mark is a comma.
  while (*text == ' ' || (*text >= '\t' && *text <= '\r')) {
    ++text;
  }
  // from_chars accepts a leading minus but not a plus, so the plus is stepped over here.
  if (*text == '+') {
    ++text;
  }
  double number = 0.0;
  const std::from_chars_result result = std::from_chars(text, text + std::strlen(text), number);
  // from_chars stops at the first character it cannot use, so trailing text is ignored. "inf" and
  // "nan" parse but fail the finiteness test. The bound keeps the cast to float within its range.
  if (result.ec != std::errc() || !std::isfinite(number) || std::fabs(number) > 3.4e38) {
    return false;
  }
  value = static_cast<float>(number);
  return true;
}

float ParseDataFloat(const char* text) {
  float value = 0.0f;
  ParseDataFloat(text, value);
  return value;
}

float AttributeFloat(const TiXmlElement& element, const char* name) { return ParseDataFloat(element.Attribute(name)); }

TString ElementText(const TiXmlElement& element) {
  const char* text = element.GetText();
  return text != nullptr ? TString(text) : TString();
}

void XmlSetAttribute(TiXmlElement& element, const char* name, const TString& text) {
  element.SetAttribute(name, text.CStr());
}

void XmlSetAttribute(TiXmlElement& element, const char* name, int32_t value) {
  XmlSetAttribute(element, name, TString::Format("%d", value));
}

TiXmlElement& AppendChildElement(TiXmlNode& parent, const char* tag) {
  // The reference is taken before release, because after LinkEndChild the parent owns the child.
  auto child = std::make_unique<TiXmlElement>(tag);
  TiXmlElement& added = *child;
  parent.LinkEndChild(child.release());
  return added;
}

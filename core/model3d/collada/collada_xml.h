#pragma once
#include <cstdint>

#include "core/base/engine_string.h"

class TiXmlElement;

namespace RE50 {

// Small readers over TinyXML elements for the COLLADA importer: children are
// found by exact name, numbers read without the C locale.

// The attribute's text, empty when absent.
TString ColladaAttribute(const TiXmlElement& element, const char* name);
// The attribute as a decimal integer (64 bits, so a huge count is seen as
// huge rather than wrapped); fallback when absent or not a number.
int64_t ColladaIntAttribute(const TiXmlElement& element, const char* name, int64_t fallback);
// The element's text, "" for none.
const char* ColladaText(const TiXmlElement* element);
// The text of the named child, "" when there is none.
const char* ColladaChildText(const TiXmlElement& element, const char* child);
// A number text read as a double; false when the text does not begin with one.
bool ColladaParseDouble(const char* text, double& value);

}  // namespace RE50

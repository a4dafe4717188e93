#pragma once
#include <tinyxml.h>

#include <array>
#include <cstdint>

#include "core/base/engine_string.h"

// What every reader of the game's data files shares: the name tables that
// turn token type and component names into codes, and the way attributes are
// read and written.

// Token type codes: a name's position in kTokenTypeNames.
enum TTokenType : int32_t {
  kTokenHole = 0,
  kTokenBlank = 1,
  kTokenComponent = 2,
  kTokenCharge = 3,
  kTokenWildcard = 4,
  kTokenBrick = 5,
  kTokenTimebomb = 6,
};
inline constexpr std::array<const char*, 7> kTokenTypeNames = {"hole",     "blank", "component", "charge",
                                                               "wildcard", "brick", "timebomb"};

// Component codes: they also index the four component counters of the
// progress and the four costs of a plan part.
inline constexpr int32_t kComponentCount = 4;
inline constexpr std::array<const char*, kComponentCount> kComponentNames = {"chemical", "monster", "mechanical",
                                                                             "coins"};

// The character animation keys of the plan briefing, in the order its
// scripts number them.
inline constexpr std::array<const char*, 8> kBriefingAnimationKeys = {
    "slide", "talkon", "talkoff", "projectionon", "projectionoff", "wrentalkon", "wrentalkoff", "pause"};

// The hot spot of an upgrade's cursor (and of the custom cursor) when the
// data gives none.
inline constexpr int32_t kDefaultCursorHotSpotX = 1;
inline constexpr int32_t kDefaultCursorHotSpotY = 1;

// Loads a data file through the file layer (packs and "ZXML" included). On
// failure, or when the document has no root element of that name, one log
// line names the file and the answer is null.
const TiXmlElement* LoadDataRoot(TiXmlDocument& document, const RE50::TString& fileName, const char* rootName);

// A missing attribute reads as an empty text.
RE50::TString AttributeText(const TiXmlElement& element, const char* name);
// The leading decimal number of the attribute's text with its sign, clamped
// to 32 bits; 0 when missing or not a number.
int32_t AttributeInt(const TiXmlElement& element, const char* name);
// The leading decimal number with fraction and exponent, read the same in
// every locale; 0 when missing, not a number or not finite.
float AttributeFloat(const TiXmlElement& element, const char* name);
float ParseDataFloat(const char* text);
// The same reading; false (value 0) when the text does not begin with a
// finite number.
bool ParseDataFloat(const char* text, float& value);
// The element's text, empty when it has none.
RE50::TString ElementText(const TiXmlElement& element);

// Sets the attribute to the string's characters.
void XmlSetAttribute(TiXmlElement& element, const char* name, const RE50::TString& text);
// Integers are written as decimal text.
void XmlSetAttribute(TiXmlElement& element, const char* name, int32_t value);
// A new last child element of parent, which owns it.
TiXmlElement& AppendChildElement(TiXmlNode& parent, const char* tag);

// Position of the name in the list, compared case-sensitively; -1 for none
// and for an empty name.
template <size_t N>
int32_t CodeOfName(const std::array<const char*, N>& names, const RE50::TString& name) {
  if (name.IsEmpty()) {
    return -1;
  }
  for (size_t code = 0; code < N; ++code) {
    if (name == names[code]) {
      return static_cast<int32_t>(code);
    }
  }
  return -1;
}

/*
 * Saves and restores one plan's progress record as XML attributes and child lists, and keeps the
 * component array and part list well formed. Write puts the scalar values on the element, then a
 * "components" list with one "component" (count and id) per code and a "parts" list of names. Read
 * takes them back through SetComponentCount and AddPart, so ids outside the array are dropped and
 * repeated names collapse to one. Clear zeroes everything except the state.
 */
#include "game/data/plan_progress.h"

#include <algorithm>

using RE50::TString;

namespace {

// Valid codes index components directly, from 0 to kComponentCount - 1; a negative code or one at
// kComponentCount or above is refused.
bool IsComponentCode(int32_t code) { return code >= 0 && code < kComponentCount; }

}  // namespace

void TPlanProgress::Write(TiXmlElement& element) const {
  XmlSetAttribute(element, "state", state);
  XmlSetAttribute(element, "nextlevel", nextlevel);
  XmlSetAttribute(element, "score", score);
  XmlSetAttribute(element, "lives", lives);
  XmlSetAttribute(element, "hasexecuted", hasexecuted ? 1 : 0);
  TiXmlElement& componentList = AppendChildElement(element, "components");
  // Every code is written, zero counts included, so reading this output back sets each entry of
  // the array.
  for (int32_t code = 0; code < kComponentCount; ++code) {
    TiXmlElement& component = AppendChildElement(componentList, "component");
    XmlSetAttribute(component, "count", components[code]);
    XmlSetAttribute(component, "id", code);
  }
  TiXmlElement& partList = AppendChildElement(element, "parts");
  for (const TString& name : parts) {
    XmlSetAttribute(AppendChildElement(partList, "part"), "name", name);
  }
}

// Read overwrites only the component entries it finds and appends to parts, so a caller that wants
// a clean record clears it first, as TPlanTable::ReadProgress does.
void TPlanProgress::Read(const TiXmlElement* element) {
  if (element == nullptr) {
    return;
  }
  state = AttributeInt(*element, "state");
  nextlevel = AttributeInt(*element, "nextlevel");
  score = AttributeInt(*element, "score");
  lives = AttributeInt(*element, "lives");
  hasexecuted = AttributeInt(*element, "hasexecuted") != 0;
  if (const TiXmlElement* componentList = element->FirstChildElement("components")) {
    // Every child element of "components" counts, whatever its tag.
    for (const TiXmlElement* component = componentList->FirstChildElement(); component != nullptr;
         component = component->NextSiblingElement()) {
      // The id comes from a stored text: one outside the array is dropped
      // rather than written past it.
      SetComponentCount(AttributeInt(*component, "id"), AttributeInt(*component, "count"));
    }
  }
  if (const TiXmlElement* partList = element->FirstChildElement("parts")) {
    for (const TiXmlElement* part = partList->FirstChildElement(); part != nullptr;
         part = part->NextSiblingElement()) {
      // AddPart skips a name already present, so a part listed twice yields one entry.
      AddPart(AttributeText(*part, "name"));
    }
  }
}

void TPlanProgress::Clear() {
  score = 0;
  lives = 0;
  nextlevel = 0;
  // The state is left untouched; ClearProgressKeepState depends on that.
  std::fill(std::begin(components), std::end(components), 0);
  hasexecuted = false;
  parts.clear();
}

int32_t TPlanProgress::GetComponentCount(int32_t code) const {
  return IsComponentCode(code) ? components[code] : 0;
}

void TPlanProgress::SetComponentCount(int32_t code, int32_t value) {
  if (IsComponentCode(code)) {
    components[code] = value;
  }
}

bool TPlanProgress::HasPart(const TString& name) const {
  return std::find(parts.begin(), parts.end(), name) != parts.end();
}

void TPlanProgress::AddPart(const TString& name) {
  if (!HasPart(name)) {
    parts.push_back(name);
  }
}

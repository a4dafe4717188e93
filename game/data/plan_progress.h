#pragma once
#include <tinyxml.h>

#include <cstdint>
#include <vector>

#include "core/base/engine_string.h"
#include "game/data/data_file.h"

// The player's progress in one plan, owned by the plan. It travels in the
// player data XML as the attributes and children of a "PLAN" element.
class TPlanProgress {
 public:
  // The values of state.
  static constexpr int32_t kNotReached = 0;
  static constexpr int32_t kCurrent = 1;
  static constexpr int32_t kComplete = 2;

  void Write(TiXmlElement& element) const;
  // Reads what the element holds over this record; nothing without one.
  void Read(const TiXmlElement* element);
  // Everything but the state back to zero, no bought parts.
  void Clear();

  // Codes outside 0 to 3 read as 0 and are not stored.
  int32_t GetComponentCount(int32_t code) const;
  void SetComponentCount(int32_t code, int32_t value);
  bool HasPart(const RE50::TString& name) const;
  // Adds the name unless it is there already.
  void AddPart(const RE50::TString& name);

  int32_t state = kNotReached;
  int32_t nextlevel = 0;
  int32_t components[kComponentCount] = {};
  std::vector<RE50::TString> parts;
  int32_t score = 0;
  int32_t lives = 0;
  bool hasexecuted = false;
};

#pragma once
#include <cstdint>
#include <vector>

#include "core/base/engine_string.h"

// One slide of a plan's briefing, in file order.
struct TPlanSlide {
  // An index into the briefing's commands (kBriefingAnimationKeys): 0
  // "slide" when the slide names none, -1 for a name not among them.
  int32_t command = 0;
  // Milliseconds the slide stays before the next one is applied.
  int32_t delay = 0;
  // The vertical position of the slide's picture.
  int32_t vpos = 0;
  RE50::TString image;
  RE50::TString animation;
  RE50::TString text;
};

// The command's index; -1 for a name that is none of them.
int32_t PlanSlideCommandIndex(const RE50::TString& name);

// The slides of the plan from the slide file ("data/planslides.xml"): every
// show under "slides" whose "id" is the plan, in document order. A missing
// file or one without "slides" gives none (logged).
std::vector<TPlanSlide> ReadPlanSlides(const RE50::TString& fileName, const RE50::TString& plan);

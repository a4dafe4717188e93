/*
 * Reads one plan's briefing slides from an XML data file. ReadPlanSlides loads the "slides" root
 * and walks the shows whose "id" equals the plan. ReadSlide turns each slide element into a
 * TPlanSlide, and the slides are appended in document order.
 */
#include "game/plans/plan_slides.h"

#include <tinyxml.h>

#include "game/data/data_file.h"

using RE50::TString;

int32_t PlanSlideCommandIndex(const TString& name) { return CodeOfName(kBriefingAnimationKeys, name); }

namespace {

TPlanSlide ReadSlide(const TiXmlElement& element) {
  TPlanSlide slide;
  const TString command = AttributeText(element, "cmd");
  // An absent or empty "cmd" gives command 0 without a lookup; any other text goes through the key
  // table.
  slide.command = command.IsEmpty() ? 0 : PlanSlideCommandIndex(command);
  slide.delay = AttributeInt(element, "delay");
  slide.vpos = AttributeInt(element, "vpos");
  slide.image = AttributeText(element, "image");
  slide.animation = AttributeText(element, "animation");
  slide.text = AttributeText(element, "text");
  return slide;
}

}  // namespace

std::vector<TPlanSlide> ReadPlanSlides(const TString& fileName, const TString& plan) {
  std::vector<TPlanSlide> slides;
  TiXmlDocument document;
  // A missing file or root yields an empty list, the same result as a plan with no matching show.
  const TiXmlElement* root = LoadDataRoot(document, fileName, "slides");
  if (root == nullptr) {
    return slides;
  }
  // From the first "slideshow" on, every element on its level is a show,
  // whatever its tag; the same holds for the slides of a show.
  for (const TiXmlElement* show = root->FirstChildElement("slideshow"); show != nullptr;
       show = show->NextSiblingElement()) {
    // Several shows may carry the same id; their slides are then concatenated in the order the
    // shows appear.
    if (AttributeText(*show, "id") != plan) {
      continue;
    }
    for (const TiXmlElement* slide = show->FirstChildElement("slide"); slide != nullptr;
         slide = slide->NextSiblingElement()) {
      slides.push_back(ReadSlide(*slide));
    }
  }
  return slides;
}

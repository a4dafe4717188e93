/*
 * Parses the popup definitions file into TPopupRequests keyed by id. ReadPopupDefinitions loads
 * the "popups" root and reads each child element with ReadRequest. Small helpers turn alignment
 * and arrow words into TPopupAlign bits and arrow codes, and fill defaults for missing text.
 */
#include "game/popup/popup_request.h"

#include <tinyxml.h>

#include "game/data/data_file.h"

using RE50::TString;

namespace {

// Words are matched exactly; any other word, including a missing attribute, adds no bit.
int32_t VerticalBits(const TString& word) {
  if (word == "top") return kPopupAlignTop;
  if (word == "bottom") return kPopupAlignBottom;
  return 0;
}

int32_t HorizontalBits(const TString& word) {
  if (word == "left") return kPopupAlignLeft;
  if (word == "right") return kPopupAlignRight;
  return 0;
}

// The two words are ORed, so an absent "v" with "h" set to "left" gives just kPopupAlignLeft, and
// both absent give 0.
int32_t AlignBits(const TiXmlElement& element, const char* vertical, const char* horizontal) {
  return VerticalBits(AttributeText(element, vertical)) | HorizontalBits(AttributeText(element, horizontal));
}

// Any unmatched word gives kPopupArrowNone, which PlaceArrow treats as no arrow.
int32_t ArrowOf(const TString& word) {
  if (word == "left") return kPopupArrowLeft;
  if (word == "right") return kPopupArrowRight;
  if (word == "up") return kPopupArrowUp;
  if (word == "down") return kPopupArrowDown;
  return kPopupArrowNone;
}

// An empty attribute is treated like a missing one and gets the fallback.
TString TextOr(const TiXmlElement& element, const char* name, const char* fallback) {
  const TString text = AttributeText(element, name);
  return text.IsEmpty() ? TString(fallback) : text;
}

TPopupRequest ReadRequest(const TiXmlElement& element) {
  TPopupRequest request;
  request.msg = AttributeText(element, "msg");
  request.title = AttributeText(element, "title");
  request.image = AttributeText(element, "image");
  request.anim = TextOr(element, "anim", "main");
  request.next = AttributeText(element, "next");
  request.prev = AttributeText(element, "prev");
  request.label1 = AttributeText(element, "label1");
  request.label2 = AttributeText(element, "label2");
  request.label3 = AttributeText(element, "label3");
  request.imageAlign = AlignBits(element, "vimage", "himage");
  // The border is 5 only when the attribute is absent or empty; an explicit 0 is kept.
  request.imageborder = AttributeText(element, "imageborder").IsEmpty() ? 5 : AttributeInt(element, "imageborder");
  request.arrow = ArrowOf(AttributeText(element, "arrow"));
  request.arrowx = AttributeInt(element, "arrowx");
  request.arrowy = AttributeInt(element, "arrowy");
  request.popupAlign = AlignBits(element, "v", "h");
  request.textAlign = AlignBits(element, "vtext", "htext");
  request.size = TextOr(element, "size", "popup");
  // Any nonzero integer turns cancel and shade on.
  request.cancel = AttributeInt(element, "cancel") != 0;
  request.shade = AttributeInt(element, "shade") != 0;
  return request;
}

}  // namespace

std::map<TString, TPopupRequest> ReadPopupDefinitions(const TString& fileName) {
  std::map<TString, TPopupRequest> definitions;
  TiXmlDocument document;
  const TiXmlElement* root = LoadDataRoot(document, fileName, "popups");
  if (root == nullptr) {
    return definitions;
  }
  // Every child element counts, whatever its tag. For a repeated id the last element wins, and
  // elements without an id all land on one shared key.
  for (const TiXmlElement* element = root->FirstChildElement(); element != nullptr;
       element = element->NextSiblingElement()) {
    definitions[AttributeText(*element, "id")] = ReadRequest(*element);
  }
  return definitions;
}

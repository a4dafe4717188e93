#pragma once
#include <cstdint>
#include <map>
#include <memory>

#include "core/base/engine_string.h"

// Alignment bits shared by a popup's placement on the screen, its picture's
// place inside it and its body text: neither vertical bit centres
// vertically, neither horizontal bit centres horizontally.
enum TPopupAlign : int32_t {
  kPopupAlignTop = 1,
  kPopupAlignBottom = 2,
  kPopupAlignLeft = 4,
  kPopupAlignRight = 8,
};

// A placement that leaves the one of the popup's definition.
constexpr int32_t kPopupDefinedPlace = -1;

// Where a popup's arrow points.
enum TPopupArrow : int32_t {
  kPopupArrowNone = 0,
  kPopupArrowLeft = 1,
  kPopupArrowRight = 2,
  kPopupArrowUp = 3,
  kPopupArrowDown = 4,
};

// What a request's result slot holds: queued, on screen, or closed with
// button 1, 2 or 3.
enum TPopupResult : int32_t {
  kPopupQueued = 0,
  kPopupShown = 1,
  kPopupButton1 = 2,
  kPopupButton2 = 3,
  kPopupButton3 = 4,
};

// One popup: its texts, links to the popups before and after it in a chain,
// its placement, picture and arrow. A value copied into and out of the
// manager's queue and definitions.
struct TPopupRequest {
  RE50::TString msg;
  RE50::TString title;
  RE50::TString image;
  RE50::TString anim;
  RE50::TString next;
  RE50::TString prev;
  RE50::TString label1;
  RE50::TString label2;
  RE50::TString label3;
  int32_t imageAlign = 0;
  int32_t imageborder = 5;
  int32_t arrow = kPopupArrowNone;
  int32_t arrowx = 0;
  int32_t arrowy = 0;
  int32_t popupAlign = 0;
  int32_t textAlign = 0;
  // The name of the popup window inside the dialog.
  RE50::TString size = "popup";
  bool cancel = false;
  bool shade = false;
  // The caller's slot for the outcome (TPopupResult). Shared with the
  // request, so that a caller that goes first leaves the manager writing
  // into a slot that still exists rather than into freed memory.
  std::shared_ptr<int32_t> result;
};

// Reads the "popups" element of a definitions file: one child element per
// popup, whatever its tag, keyed by its "id" (a later id replaces an earlier
// one). A missing or broken file gives no definitions.
std::map<RE50::TString, TPopupRequest> ReadPopupDefinitions(const RE50::TString& fileName);

#pragma once
#include <array>
#include <cstdint>
#include <memory>

#include "core/base/engine_string.h"
#include "core/base/math_types.h"
#include "core/ui/window.h"

namespace RE50 {
class TRichText;
}

// The credits window (window type "CreditsWindow"): a plain-text credits
// file laid out in three rich-text columns - left and right for two-part
// lines "role|name", a full-width centre column for the others - scrolled
// upward in an endless, seamless loop. Each column holds the credits, a
// window's height of empty lines and the credits again, so the end of one
// pass joins the start of the next. "[" and "]" in a line mark text shown
// in the header colour.
class TCredits : public RE50::TWindow {
 public:
  RE50_WINDOW_CLASS(TCredits, TWindow)

  enum EColumn : int32_t { kLeft = 0, kRight = 1, kCentre = 2 };
  static constexpr int32_t kDefaultFontSize = 16;
  static constexpr int32_t kFramePeriodMs = 16;
  // Larger credits files are refused: the text is laid out whole.
  static constexpr int32_t kMaxFileBytes = 1 << 20;

  TCredits();
  ~TCredits() override;
  void Init(const RE50::TWindowStyle& style) override;
  void Draw() override;
  bool OnTaskAnimate() override;

  // One part of a credits line as column text: trailing white space and
  // leading blanks and tabs dropped, "[" and "]" turned into the header
  // colour's font markup, a line break at the end.
  static RE50::TString BuildColumnText(const RE50::TString& text, const RE50::TString& headerColor);
  // "%02x%02x%02x%02x" of the colour's parts times 255, truncated.
  static RE50::TString ColorText(const RE50::TColor& color);

  // The scroll position in pixels at the engine time, from the first draw
  // on (0 before it).
  float ScrollAt(uint32_t now) const;
  const RE50::TRichText* Column(int32_t column) const { return columns[static_cast<size_t>(column)].get(); }
  int32_t GetLoopLength() const { return loopLength; }
  int32_t GetFontSize() const { return fontSize; }
  const RE50::TString& GetHeaderColor() const { return headerColor; }

 private:
  // Fills the three column texts from the credits file (empty when it
  // cannot be read).
  void ReadCredits(std::array<RE50::TString, 3>& texts) const;

  std::array<std::unique_ptr<RE50::TRichText>, 3> columns;
  uint32_t startTime = 0;
  bool started = false;
  int32_t loopLength = 0;
  RE50::TString fontName;
  int32_t fontSize = kDefaultFontSize;
  int32_t columnGap = 0;
  int32_t loopTime = 0;
  int32_t introPause = 0;
  int32_t columnWidth = 0;
  RE50::TColor textColor{1, 1, 1, 1};
  RE50::TString headerColor;
  RE50::TString fileName;
};

#pragma once
#include <cstdint>
#include <vector>

#include "core/base/engine_string.h"
#include "core/ui/window.h"
#include "game/plans/plan_slides.h"

class TAnimButton;
class TAnimSprite;
class TVxmCharacter;
namespace RE50 {
class TText;
}

// The briefing before a plan: the plan's slides from "data/planslides.xml"
// shown one after another, each slide's text typed out in "plantext" at
// "textspeed" characters a second, a projection screen switched on and off,
// the host "wren" idling and talking, the villain window told when to talk,
// the plan's narration, and a "continue" button that reads as a skip button
// until the last slide and then blinks. What "continue" does is the
// script's. The screen's children are found by name; a missing one only
// leaves out the steps that use it.
class TPlanMenu : public RE50::TWindow {
 public:
  RE50_WINDOW_CLASS(TPlanMenu, TWindow)

  TPlanMenu();
  ~TPlanMenu() override;
  void Init(const RE50::TWindowStyle& style) override;
  void PostChildrenInit(const RE50::TWindowStyle& style) override;
  // While the game's window is inactive, asks for the show to start again.
  void Draw() override;
  void PostDraw() override {}
  // Consumes no message.
  bool OnMessage(RE50::TMessage*) override { return false; }
  bool OnTaskAnimate() override;
  bool HandlesKeys() override { return true; }
  bool OnKeyDown(int32_t, int32_t) override { return false; }
  // A click on the briefing moves on: a line still being typed shows
  // whole, a whole one gives way to the next slide.
  bool OnMouseDown(const RE50::TPoint& point) override;
  // Forgets a part taken out.
  void RemoveChild(RE50::TWindow* child) override;

  // Applies the current slide's command; nothing past the last slide.
  void ApplySlide();
  // Whether a line is still to be shown, from the current slide on.
  bool LineAhead() const;
  // Stops the narration that was started, if any.
  void StopNarration();

  static constexpr int32_t kTickPeriodMs = 16;
  static constexpr uint32_t kContinueBlinkMs = 30000;
  static constexpr const char* kSlidesFile = "data/planslides.xml";
  // A line stays until its reader has read it: the style number "readms"
  // a character (0, the default: the slide's delay alone), and this much
  // after the last character is typed or read.
  static constexpr uint32_t kLingerMs = 1500;

  // How long the slide stays: its delay, and for a line of text the time
  // to type and read it when that is longer.
  uint32_t HoldMs(const TPlanSlide& slide) const;
  // The time the typing of the text takes.
  uint32_t TypingMs(const RE50::TString& text) const;

  const std::vector<TPlanSlide>& Slides() const { return slides; }
  uint32_t SlideIndex() const { return slideIndex; }
  bool IsFinished() const { return finished; }
  bool IsNarrationStarted() const { return narrationStarted; }
  RE50::TString NarrationAlias() const { return narrationAlias; }
  bool IsWrenTalking() const { return wrenTalking; }
  RE50::TString SlideText() const { return slideText; }
  uint32_t SlideTime() const { return slideTime; }

 private:
  void StartSlides();
  void AnimateWren(uint32_t elapsed);
  void NextSlides();
  void StartNarration();
  void TalkToVillain(int32_t value);

  RE50::TString narrationAlias;
  std::vector<TPlanSlide> slides;
  TVxmCharacter* villain = nullptr;
  bool narrationStarted = false;
  bool wrenTalking = false;
  RE50::TWindow* projection = nullptr;
  TAnimSprite* wren = nullptr;
  RE50::TText* planText = nullptr;
  TAnimSprite* slideSprite = nullptr;
  RE50::TString slideText;
  bool started = false;
  uint32_t lastTick = 0;
  int32_t textSpeed = 10;
  uint32_t readMsPerChar = 0;
  uint32_t slideTime = 0;
  bool restartPending = false;
  uint32_t slideIndex = 0;
  uint32_t idleCountdown = 0;
  TAnimButton* continueButton = nullptr;
  bool finished = false;
  // The last line stays whole while the show winds down after it.
  bool lineKept = false;
};

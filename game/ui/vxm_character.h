#pragma once
#include <cstdint>

#include "core/ui/window.h"

class TAnimSprite;

// The villain who talks to the player on the briefing and menu screens: one
// animated sprite child per body part ("hands", "mouth", "eyes",
// "eyebrows", "face", "glitch"), each playing small random animations on
// its own timer. The mouth shows while the game message "vxm-talk-on" says
// the character talks. A missing part is left out.
class TVxmCharacter : public RE50::TWindow {
 public:
  RE50_WINDOW_CLASS(TVxmCharacter, TWindow)

  void Init(const RE50::TWindowStyle& style) override;
  void PostChildrenInit(const RE50::TWindowStyle& style) override;
  // Never consumes a message: "vxm-talk-on" also reaches other windows.
  bool OnMessage(RE50::TMessage* message) override;
  bool OnTaskAnimate() override;
  bool HandlesKeys() override { return true; }
  bool OnKeyDown(int32_t, int32_t) override { return false; }
  // Forgets a part taken out.
  void RemoveChild(RE50::TWindow* child) override;

  static constexpr int32_t kTickPeriodMs = 50;

 private:
  // Whether the part's timer has run out by this step; else it is counted
  // down.
  bool RunsOut(uint32_t& timer) const;
  void StepFace();
  void StepEyes();

  bool started = false;
  uint32_t lastTick = 0;
  uint32_t elapsed = 0;
  // The time since the previous step, shared by the parts' steps.
  uint32_t delta = 0;
  TAnimSprite* hands = nullptr;
  uint32_t handsTimer = 0;
  TAnimSprite* mouth = nullptr;
  TAnimSprite* eyebrows = nullptr;
  uint32_t eyebrowsTimer = 0;
  TAnimSprite* eyes = nullptr;
  uint32_t eyesTimer = 0;
  TAnimSprite* face = nullptr;
  uint32_t faceTimer = 0;
  TAnimSprite* glitch = nullptr;
  uint32_t glitchTimer = 0;
};

#pragma once
#include <array>
#include <cstdint>
#include <memory>

#include "core/base/engine_string.h"
#include "core/ui/window.h"
#include "game/data/data_file.h"

namespace RE50 {
class TText;
}
class TAnimButton;

// The dialog after a level (window type "LevelEndDialog"): from the level
// result it tells a win from a loss, a quit or a game over through its title,
// texts and the mood of the character "vxm", counts the collected components
// up in the tally window, plays a positive or negative sound half a second
// in, and after every fourth lost level offers relax mode through a popup.
// A yes turns its text and the level's top bar under it to relaxed play.
// Its script handles the continue button and closes it.
class TLevelEndDialog : public RE50::TWindow {
 public:
  RE50_WINDOW_CLASS(TLevelEndDialog, TWindow)

  // Ticks of the tally and the mood.
  static constexpr int32_t kTickMs = 50;
  // The mood and its sound wait this long.
  static constexpr uint32_t kMoodDelayMs = 500;
  // The counters start after this.
  static constexpr uint32_t kTallyDelayMs = 1000;
  // The continue button blinks for attention this long each time.
  static constexpr uint32_t kAttentionMs = 30000;
  // Relax mode is offered after every this many lost levels.
  static constexpr int32_t kLossesPerOffer = 4;

  TLevelEndDialog();
  ~TLevelEndDialog() override;
  void Init(const RE50::TWindowStyle& style) override;
  void PostChildrenInit(const RE50::TWindowStyle& style) override;
  bool OnTaskAnimate() override;
  bool HandlesKeys() override { return true; }
  bool OnKeyDown(int32_t, int32_t) override { return false; }
  // Forgets its pointers to a child taken out.
  void RemoveChild(RE50::TWindow* child) override;

  // Each counter shows "x" and its shown count.
  void UpdateTallyTexts();

  int32_t GetShown(int32_t kind) const { return shown[static_cast<size_t>(kind)]; }
  RE50::TString GetPendingMood() const { return pendingMood; }
  bool IsPositive() const { return positive; }
  // The relax offer's result slot (TPopupResult), shared with its request.
  const std::shared_ptr<int32_t>& GetRelaxAnswer() const { return relaxAnswer; }

 private:
  void ShowLoss(RE50::TText* title);
  // The tally window's counters by component kind (null where missing).
  void FindCounters();
  void AnswerRelaxOffer();

  uint32_t lastTick = 0;
  bool ticked = false;
  uint32_t elapsed = 0;
  RE50::TWindow* tallyWindow = nullptr;
  std::array<int32_t, kComponentCount> shown{};
  std::array<RE50::TText*, kComponentCount> countText{};
  RE50::TText* passedText = nullptr;
  RE50::TText* failedText = nullptr;
  RE50::TString pendingMood;
  bool positive = true;
  // Shared with the popup request, which may outlive the dialog.
  std::shared_ptr<int32_t> relaxAnswer;
  // The failed text's label once relax mode is taken; null without an offer.
  const char* relaxedText = nullptr;
  TAnimButton* continueButton = nullptr;
};

#pragma once
#include <array>
#include <cstdint>

#include "core/base/engine_string.h"
#include "core/ui/window.h"

namespace RE50 {
class TText;
class TZtHiscores;
}  // namespace RE50

// The hiscore screen (window type "HiscoreWindow"): the current game mode's
// local table, or on request the online tables one category at a time, ten
// rows at a time; the game mode's arrows browse the other mode's tables
// without changing the mode scores are filed under. It follows the hiscore client's requests with a small
// state machine polled every 20 ms, shows and hides the named panels of its
// screen table per state, and gives the screen script HSGetState,
// EligibleScoreAvailable, ScoreAvailable, UpdateText, SubmissionDone and
// LaunchPrivacyPolicy. After each change of state it runs the script's
// "UpdateButtons();". Every named child is optional.
class THiscore : public RE50::TWindow {
 public:
  RE50_WINDOW_CLASS(THiscore, TWindow)

  enum EState : int32_t {
    kLocal = 0,
    kWaitingForTables = 1,
    kWaitingForScores = 2,
    kOnline = 4,
    kFailed = 5,
  };
  enum ESubmitResult : int32_t { kNoSubmission = 0, kSubmitted = 1, kNotQualified = 2 };
  static constexpr int32_t kRows = 10;
  static constexpr int32_t kPollPeriodMs = 20;
  // How far "leftpanel" moves right when it stands alone.
  static constexpr int32_t kLocalOnlyShift = 130;
  // The largest size a name too wide for its cell tries.
  static constexpr int32_t kLargestShrunkSize = 19;

  THiscore();
  ~THiscore() override;
  void PostChildrenInit(const RE50::TWindowStyle& style) override;
  bool OnMessage(RE50::TMessage* message) override;
  bool OnTaskAnimate() override;

  // Shows the panels and texts of the current state.
  void UpdateText();
  // The Lua functions.
  int32_t HSGetState() { return state; }
  bool EligibleScoreAvailable();
  bool ScoreAvailable();
  void SubmissionDone(bool ok);
  // Opens the setting "privacypolicyurl" in the browser; without one it
  // says so in the log and answers false (the script then tells the player).
  static bool LaunchPrivacyPolicy();

  int32_t GetState() const { return state; }
  int32_t GetScroll() const { return scroll; }
  int32_t GetCategory() const { return category; }
  int32_t GetSubmitResult() const { return submitResult; }
  int32_t GetGameMode() const { return gameMode; }
  const RE50::TString& GetErrorText() const { return errorText; }

 private:
  void HideAll();
  void FillTable();
  // Sets the name into the cell, at the cell's own font size or, when it
  // does not fit, the largest smaller size that does.
  void FitName(RE50::TText& cell, int32_t row, const RE50::TString& name);
  void RequestScores();
  void ChangeGameMode(int32_t step);
  void ChangeCategory(int32_t step);
  // UpdateText, then the script's UpdateButtons.
  void Refresh();
  void RunLua(const char* text);

  RE50::TWindow* Child(const char* childName);
  RE50::TWindow* Cell(const char* format, int32_t row);
  void Show(const char* childName, bool on);
  void ShowText(const char* childName, const RE50::TString& text);

  int32_t state = kLocal;
  int32_t submitResult = kNoSubmission;
  RE50::TZtHiscores* client = nullptr;
  RE50::TString errorText;
  int32_t category = 0;
  int32_t scroll = 0;
  // The game mode whose tables are shown: browsing them leaves the mode the
  // next score is filed under as it was.
  int32_t gameMode = 0;
  // Each name cell's font size from its style: every fill starts from it,
  // so a long name shrinks its row only while it is shown. 0: no cell.
  std::array<int32_t, kRows> nameSizes{};
};

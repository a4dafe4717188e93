#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "game/board/board_model.h"

// One thing boardsim does to a board after building it.
struct TBoardAction {
  enum TKind { kSwap, kRun, kMessage, kArm, kClick } kind = kRun;
  TSlot first;
  TSlot second;
  int32_t ms = 0;
  std::string message;
  int32_t value = 0;
};

// Reads "--swap X,Y:X,Y", "--ms N", "--message NAME[=VALUE]", "--arm ID" or
// "--click X,Y"; false with a reason when the value cannot be read.
bool ParseBoardAction(const std::string& option, const std::string& value, TBoardAction& action, std::string& error);

// The pointer onto the slot, pressed and released there, as the board
// window hands it to the board.
void ClickBoardSlot(TBoardModel& board, TSlot slot);

// Drives a board as the game does, on a hand-moved clock, and prints what it
// reports: each game message the board does not keep ("message" lines, as
// the level screen would get them), each sound and each tip, stamped with
// the board time of its step.
class TBoardPrinter : public TBoardEvents {
 public:
  static constexpr uint32_t kStepMs = 16;
  static constexpr uint32_t kClockStart = 1000;

  TBoardPrinter(TBoardModel& board, std::FILE* out);
  ~TBoardPrinter() override;

  // A first step settles the board; then the actions in order.
  void Run(const std::vector<TBoardAction>& actions);
  void Step();
  uint32_t Now() const { return m_now; }
  // The pointer onto the slot, pressed and released there, as the board
  // window gets it.
  void Click(TSlot slot);

  // Sees every game message the board passes on, as the level screen would.
  std::function<void(const RE50::TString& text, int32_t value, int32_t value2, const RE50::TString& text2,
                     RE50::TPoint point)>
      onMessage;

  void Post(const RE50::TString& text, int32_t value, int32_t value2, const RE50::TString& text2,
            RE50::TPoint point) override;
  void PlaySound(const RE50::TString& alias) override;
  bool HasSound(const RE50::TString& alias) override;
  void ShowTip(const RE50::TString& id) override;
  void SetTipSeen(const RE50::TString& id) override;

 private:
  void Print(const std::string& line);

  TBoardModel& m_board;
  std::FILE* m_out;
  uint32_t m_now = kClockStart;
};

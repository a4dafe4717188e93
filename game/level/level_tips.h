#pragma once
#include <cstdint>
#include <vector>

#include "core/base/engine_string.h"
#include "game/popup/popup_request.h"

// The tips one level asks for, held to what a player can take in: the
// level's opening tips show while they fit in three popups (a chain counts
// each of its pages) and the rest of them wait for another level; any other
// tip asked for before the first move waits and comes once the player has
// moved. After the first move the tips come one at a time, each after a
// stretch of play with no popup up, in the order asked; a tip about the
// moment shows then or not at all. A tip the player has seen is neither
// shown nor kept. The tips go to the popup manager; without one nothing
// shows. Main thread only.
class TLevelTips {
 public:
  // Popups a new player meets before the first move of a level, at most.
  static constexpr int32_t kOpeningPages = 3;
  // Play between one popup going and the next tip, after the first move.
  static constexpr int32_t kGapMs = 20000;

  // A tip about what the level opens with: shown when its pages still fit
  // before the first move; after it, asked as any tip.
  void Opening(const RE50::TString& id);
  // A tip about something that just happened: kept until the first move and
  // the end of the gap after the last popup, then shown.
  void Ask(const RE50::TString& id);
  // A tip about this moment (the hint's glow, a shuffle, the clock running
  // out): shown at once, placed as asked (TPopupAlign bits), when a tip may
  // show now; else left unseen for another time, since later it would speak
  // of what is gone.
  void AskNow(const RE50::TString& id, int32_t popupAlign = kPopupDefinedPlace);
  // The first move: the kept tips may follow, one at a time.
  void Open();
  // Play time passing: while a popup is up the gap starts again; once it is
  // over, the next kept tip shows.
  void Step(int32_t elapsedMs);
  bool IsOpen() const { return open_; }
  // Whether a tip shown now keeps the pace: after the first move, no popup
  // up or waiting, the gap played.
  bool MayShowNow() const;
  int32_t OpeningPagesShown() const { return pagesShown_; }
  const std::vector<RE50::TString>& Waiting() const { return waiting_; }

  // The popups the definition of the id shows one after the other through
  // its "next" links: 0 for an id without a definition (a silent tip).
  int32_t PagesOf(const RE50::TString& id) const;

 private:
  bool Seen(const RE50::TString& id);
  // Shows the first kept tip the player has not seen, when one may show;
  // tips without a popup go by without taking a turn.
  void ShowNext();

  bool open_ = false;
  int32_t pagesShown_ = 0;
  // Play since the last popup went; a level with none yet owes no gap.
  int32_t sinceLastMs_ = kGapMs;
  std::vector<RE50::TString> waiting_;
};

#pragma once
#include <cstdint>
#include <vector>

#include "core/base/engine_string.h"

// The tips one level asks for, held to what a player can take in before the
// first move: the level's opening tips show while they fit in three popups
// (a chain counts each of its pages) and the rest of them wait for another
// level; any other tip asked for before the first move waits and comes once
// the player has moved (or the level has ended). A tip the player has seen
// is neither shown nor kept. The tips go to the popup manager; without one
// nothing shows. Main thread only.
class TLevelTips {
 public:
  // Popups a new player meets before the first move of a level, at most.
  static constexpr int32_t kOpeningPages = 3;

  // A tip about what the level opens with: shown when its pages still fit
  // before the first move; after it, shown as any tip.
  void Opening(const RE50::TString& id);
  // A tip about something that just happened: shown, or kept until the
  // first move.
  void Ask(const RE50::TString& id);
  // The first move (or the level's end): the kept tips follow, in the order
  // asked.
  void Open();
  bool IsOpen() const { return open_; }
  int32_t OpeningPagesShown() const { return pagesShown_; }
  const std::vector<RE50::TString>& Waiting() const { return waiting_; }

  // The popups the definition of the id shows one after the other through
  // its "next" links: 0 for an id without a definition (a silent tip).
  int32_t PagesOf(const RE50::TString& id) const;

 private:
  bool Seen(const RE50::TString& id);

  bool open_ = false;
  int32_t pagesShown_ = 0;
  std::vector<RE50::TString> waiting_;
};

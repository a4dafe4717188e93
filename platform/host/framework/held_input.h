#pragma once
#include <SDL.h>

#include <cstdint>
#include <map>
#include <set>
#include <vector>

namespace RE50 {

// The keys and mouse buttons the game was told are down, and where it last
// saw the pointer. While the Pause key's pause holds, the player's input is
// held back from the game; a release made meanwhile must still end the
// press the game saw, or the game would take the bare pointer for a drag
// after the pause. The releases are kept here and told when the pause ends.
// A press made during the pause never reaches the game, and so nothing of
// it may reach the game after the pause either: not its key's repeats, nor
// the text they type, nor its release.
class THeldInput {
 public:
  // An event that reached the game.
  void Delivered(const SDL_Event& event);
  // An event the pause held back: a release of something the game holds is
  // kept for later; a press is one the game never sees, even where it
  // follows such a release (the kept release stays: the press the game saw
  // is over).
  void HeldBack(const SDL_Event& event);
  // The kept releases as events for the game, keys first: a button lets go
  // where the game last saw the pointer (it has not moved for the game
  // meanwhile). Forgets them.
  std::vector<SDL_Event> TakeReleases();
  // Outside the pause: true for an event of a press the game never saw,
  // which is dropped with it. Its release ends it; so does a new press of
  // the same button or key, whose release was lost (that press is the
  // game's).
  bool OfUnseenPress(const SDL_Event& event);

 private:
  static uint32_t ButtonBit(uint8_t button) { return button < 32 ? 1u << button : 0u; }

  uint32_t buttons_ = 0;          // bit n: button n is down for the game
  uint32_t releasedButtons_ = 0;  // of those, the ones let go during the pause
  uint32_t unseenButtons_ = 0;    // pressed during the pause, not let go since
  std::map<SDL_Keycode, SDL_Keysym> keys_;
  std::set<SDL_Keycode> releasedKeys_;
  std::set<SDL_Keycode> unseenKeys_;
  // The unseen key whose repeat was dropped last: the text SDL sends after
  // it is that key's (0 once another key's press came).
  SDL_Keycode textOwner_ = 0;
  Uint32 windowId_ = 0;
  int32_t x_ = 0;
  int32_t y_ = 0;
};

}  // namespace RE50

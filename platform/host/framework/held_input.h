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
// the text they type, nor its release. When the window loses the focus the
// game is told at once that all it holds is let go: the window may never
// hear those releases (another window took the pointer), and what it hears
// of them later belongs to presses the game was told are over.
//
// A key is the one that was pressed (its scancode): a layout switched
// while it is held gives its release another key code.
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
  // The focus is lost: every key and button the game holds as a release
  // for the game, keys first, a button where the game last saw the pointer
  // (the releases the pause kept among them). Forgets them; what comes
  // later of them (a release, a key's repeats and their text) is dropped
  // as that of an unseen press.
  std::vector<SDL_Event> LetGoOfAll();
  // The buttons whose press came and whose release has not, as SDL's mask
  // (SDL_BUTTON bits): those down for the game, and after LetGoOfAll those
  // it was just told were let go, and those pressed during the pause.
  uint32_t PressedButtons() const;

 private:
  // A key as the one pressed; an event made without a scancode (by a
  // program, not a keyboard) is known by its key code.
  using TKeyId = int64_t;
  static TKeyId KeyOf(const SDL_Keysym& keysym);
  static uint32_t ButtonBit(uint8_t button) { return button < 32 ? 1u << button : 0u; }
  // The releases of those keys and buttons, which the game no longer holds.
  std::vector<SDL_Event> Release(const std::set<TKeyId>& keys, uint32_t buttons);

  uint32_t buttons_ = 0;          // bit n: button n is down for the game
  uint32_t releasedButtons_ = 0;  // of those, the ones let go during the pause
  uint32_t unseenButtons_ = 0;    // pressed during the pause, not let go since
  std::map<TKeyId, SDL_Keysym> keys_;
  std::set<TKeyId> releasedKeys_;
  std::set<TKeyId> unseenKeys_;
  // The unseen key whose repeat was dropped last: the text SDL sends after
  // it is that key's (none once another key's press came).
  static constexpr TKeyId kNoKey = 0;
  TKeyId textOwner_ = kNoKey;
  Uint32 windowId_ = 0;
  int32_t x_ = 0;
  int32_t y_ = 0;
};

}  // namespace RE50

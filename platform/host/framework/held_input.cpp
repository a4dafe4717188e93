/*
 * Keeps the keys and buttons the game holds so that a pause can hold input back and still end
 * those presses later. Delivered records what the game saw; HeldBack records, during the pause,
 * kept releases of held input and presses the game never saw. TakeReleases and LetGoOfAll turn the
 * kept state into made-up release events through Release, which also forgets what it releases.
 * OfUnseenPress then drops what belongs to an unseen press.
 */
#include "platform/host/framework/held_input.h"

namespace RE50 {

THeldInput::TKeyId THeldInput::KeyOf(const SDL_Keysym& keysym) {
  if (keysym.scancode != SDL_SCANCODE_UNKNOWN) {
    return keysym.scancode;
  }
  // For a non-negative key code this gives a negative id, so it never meets a scancode id or
  // kNoKey; a key code of 97 gives -98.
  return -static_cast<TKeyId>(keysym.sym) - 1;
}

void THeldInput::Delivered(const SDL_Event& event) {
  switch (event.type) {
    case SDL_MOUSEMOTION:
      windowId_ = event.motion.windowID;
      x_ = event.motion.x;
      y_ = event.motion.y;
      return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      windowId_ = event.button.windowID;
      x_ = event.button.x;
      y_ = event.button.y;
      if (event.type == SDL_MOUSEBUTTONDOWN) {
        buttons_ |= ButtonBit(event.button.button);
      } else {
        buttons_ &= ~ButtonBit(event.button.button);
      }
      // A release the game has just had leaves no kept release for that button.
      releasedButtons_ &= buttons_;
      return;
    case SDL_KEYDOWN:
      keys_[KeyOf(event.key.keysym)] = event.key.keysym;
      // A new press the game sees is not ended by an older kept release.
      releasedKeys_.erase(KeyOf(event.key.keysym));
      return;
    case SDL_KEYUP:
      keys_.erase(KeyOf(event.key.keysym));
      releasedKeys_.erase(KeyOf(event.key.keysym));
      return;
    default:
      return;
  }
}

void THeldInput::HeldBack(const SDL_Event& event) {
  switch (event.type) {
    case SDL_MOUSEBUTTONDOWN: {
      const uint32_t bit = ButtonBit(event.button.button);
      // Still down for the game and not let go: nothing new was pressed.
      if ((buttons_ & ~releasedButtons_ & bit) == 0) {
        unseenButtons_ |= bit;
      }
      return;
    }
    case SDL_MOUSEBUTTONUP:
      // Only a button the game holds gets a kept release; this release also ends any unseen press
      // of it.
      releasedButtons_ |= buttons_ & ButtonBit(event.button.button);
      unseenButtons_ &= ~ButtonBit(event.button.button);
      return;
    case SDL_KEYDOWN: {
      // A repeat of a key the game holds, not let go, is that press's.
      const TKeyId key = KeyOf(event.key.keysym);
      if (keys_.count(key) == 0 || releasedKeys_.count(key) != 0) {
        unseenKeys_.insert(key);
      }
      return;
    }
    case SDL_KEYUP:
      if (keys_.count(KeyOf(event.key.keysym)) != 0) {
        releasedKeys_.insert(KeyOf(event.key.keysym));
      }
      unseenKeys_.erase(KeyOf(event.key.keysym));
      return;
    default:
      return;
  }
}

std::vector<SDL_Event> THeldInput::TakeReleases() {
  // Release also erases these keys from keys_ and clears these bits from buttons_.
  std::vector<SDL_Event> releases = Release(releasedKeys_, releasedButtons_);
  releasedKeys_.clear();
  releasedButtons_ = 0;
  return releases;
}

std::vector<SDL_Event> THeldInput::LetGoOfAll() {
  std::set<TKeyId> keys;
  for (const auto& held : keys_) {
    keys.insert(held.first);
    // A key let go during the pause has had its release.
    if (releasedKeys_.count(held.first) == 0) {
      unseenKeys_.insert(held.first);
    }
  }
  // Buttons let go during the pause already had their release; the rest become unseen so that
  // their real release is dropped later.
  unseenButtons_ |= buttons_ & ~releasedButtons_;
  releasedKeys_.clear();
  releasedButtons_ = 0;
  // The kept releases are among all held input, so they are cleared here rather than sent twice.
  return Release(keys, buttons_);
}

uint32_t THeldInput::PressedButtons() const {
  // Bit n here is button n; SDL's mask has it at bit n - 1.
  return (buttons_ | unseenButtons_) >> 1;
}

std::vector<SDL_Event> THeldInput::Release(const std::set<TKeyId>& keys, uint32_t buttons) {
  std::vector<SDL_Event> releases;
  for (const TKeyId key : keys) {
    SDL_Event up{};
    up.type = SDL_KEYUP;
    up.key.state = SDL_RELEASED;
    up.key.windowID = windowId_;
    // The release carries the keysym of the press the game saw, whatever the layout gives now.
    up.key.keysym = keys_[key];
    releases.push_back(up);
    keys_.erase(key);
  }
  // ButtonBit yields no bit from 32 up, so buttons 1 to 31 are all there are.
  for (uint8_t button = 1; button < 32; ++button) {
    if ((buttons & ButtonBit(button)) == 0) {
      continue;
    }
    SDL_Event up{};
    up.type = SDL_MOUSEBUTTONUP;
    up.button.windowID = windowId_;
    up.button.button = button;
    up.button.state = SDL_RELEASED;
    up.button.clicks = 1;
    up.button.x = x_;
    up.button.y = y_;
    releases.push_back(up);
  }
  buttons_ &= ~buttons;
  return releases;
}

bool THeldInput::OfUnseenPress(const SDL_Event& event) {
  switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
      // A fresh press ends the unseen one, whose release was lost; this press is the game's.
      unseenButtons_ &= ~ButtonBit(event.button.button);
      return false;
    case SDL_MOUSEBUTTONUP: {
      const uint32_t bit = ButtonBit(event.button.button);
      const bool unseen = (unseenButtons_ & bit) != 0;
      unseenButtons_ &= ~bit;
      return unseen;
    }
    case SDL_KEYDOWN: {
      const TKeyId key = KeyOf(event.key.keysym);
      // Only repeats belong to the unseen press; a new non-repeat press starts one the game sees.
      if (event.key.repeat != 0 && unseenKeys_.count(key) != 0) {
        textOwner_ = key;
        return true;
      }
      unseenKeys_.erase(key);
      textOwner_ = kNoKey;
      return false;
    }
    case SDL_KEYUP: {
      const TKeyId key = KeyOf(event.key.keysym);
      if (textOwner_ == key) {
        textOwner_ = kNoKey;
      }
      return unseenKeys_.erase(key) != 0;
    }
    case SDL_TEXTINPUT:
      // Text after a dropped repeat is that key's and is dropped too, until another press or the
      // key's release clears textOwner_.
      return textOwner_ != kNoKey;
    default:
      return false;
  }
}

}  // namespace RE50

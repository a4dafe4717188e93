#include "platform/host/framework/held_input.h"

namespace RE50 {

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
      releasedButtons_ &= buttons_;
      return;
    case SDL_KEYDOWN:
      keys_[event.key.keysym.sym] = event.key.keysym;
      releasedKeys_.erase(event.key.keysym.sym);
      return;
    case SDL_KEYUP:
      keys_.erase(event.key.keysym.sym);
      releasedKeys_.erase(event.key.keysym.sym);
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
      releasedButtons_ |= buttons_ & ButtonBit(event.button.button);
      unseenButtons_ &= ~ButtonBit(event.button.button);
      return;
    case SDL_KEYDOWN: {
      // A repeat of a key the game holds, not let go, is that press's.
      const SDL_Keycode key = event.key.keysym.sym;
      if (keys_.count(key) == 0 || releasedKeys_.count(key) != 0) {
        unseenKeys_.insert(key);
      }
      return;
    }
    case SDL_KEYUP:
      if (keys_.count(event.key.keysym.sym) != 0) {
        releasedKeys_.insert(event.key.keysym.sym);
      }
      unseenKeys_.erase(event.key.keysym.sym);
      return;
    default:
      return;
  }
}

std::vector<SDL_Event> THeldInput::TakeReleases() {
  std::vector<SDL_Event> releases;
  for (const SDL_Keycode key : releasedKeys_) {
    SDL_Event up{};
    up.type = SDL_KEYUP;
    up.key.state = SDL_RELEASED;
    up.key.windowID = windowId_;
    up.key.keysym = keys_[key];
    releases.push_back(up);
    keys_.erase(key);
  }
  releasedKeys_.clear();
  for (uint8_t button = 1; button < 32; ++button) {
    if ((releasedButtons_ & ButtonBit(button)) == 0) {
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
  buttons_ &= ~releasedButtons_;
  releasedButtons_ = 0;
  return releases;
}

bool THeldInput::OfUnseenPress(const SDL_Event& event) {
  switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
      unseenButtons_ &= ~ButtonBit(event.button.button);
      return false;
    case SDL_MOUSEBUTTONUP: {
      const uint32_t bit = ButtonBit(event.button.button);
      const bool unseen = (unseenButtons_ & bit) != 0;
      unseenButtons_ &= ~bit;
      return unseen;
    }
    case SDL_KEYDOWN: {
      const SDL_Keycode key = event.key.keysym.sym;
      if (event.key.repeat != 0 && unseenKeys_.count(key) != 0) {
        textOwner_ = key;
        return true;
      }
      unseenKeys_.erase(key);
      textOwner_ = 0;
      return false;
    }
    case SDL_KEYUP: {
      const SDL_Keycode key = event.key.keysym.sym;
      if (textOwner_ == key) {
        textOwner_ = 0;
      }
      return unseenKeys_.erase(key) != 0;
    }
    case SDL_TEXTINPUT:
      return textOwner_ != 0;
    default:
      return false;
  }
}

}  // namespace RE50

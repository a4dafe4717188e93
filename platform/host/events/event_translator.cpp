#include "platform/host/events/event_translator.h"

#include <cstdlib>

#include "core/base/engine_string.h"
#include "platform/host/events/key_map.h"

namespace RE50 {

namespace {

// Bytes of the UTF-8 character that starts with lead, never past the end.
int Utf8StepAt(const char* text) {
  const unsigned char lead = static_cast<unsigned char>(text[0]);
  const int wanted = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  int step = 1;
  while (step < wanted && text[step] != '\0') {
    ++step;
  }
  return step;
}

}  // namespace

void THostEventTranslator::CursorPosition(int32_t& x, int32_t& y) const {
  if (reader_) {
    reader_(x, y);
  } else {
    int mx = 0;
    int my = 0;
    SDL_GetMouseState(&mx, &my);
    x = mx;
    y = my;
  }
  if (mapper_) {
    mapper_(x, y);
  }
}

void THostEventTranslator::Send(THostMessage& message, bool withCursor) {
  if (withCursor) {
    CursorPosition(message.x, message.y);
  }
  if (sink_) {
    sink_(message);
  }
}

void THostEventTranslator::Translate(const SDL_Event& event) {
  THostMessage message;
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      TranslateKey(event.key);
      return;
    case SDL_TEXTINPUT:
      TranslateText(event.text.text);
      return;
    case SDL_MOUSEMOTION:
      message.kind = THostMessageKind::MouseMove;
      message.modifiers = ModifiersFromSdl(SDL_GetModState());
      message.x = event.motion.x;
      message.y = event.motion.y;
      NoteMotion(message.x, message.y, event.motion.timestamp);
      if (mapper_) {
        mapper_(message.x, message.y);
      }
      Send(message, false);
      return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      message.kind = event.type == SDL_MOUSEBUTTONDOWN ? THostMessageKind::ButtonDown
                                                       : THostMessageKind::ButtonUp;
      message.modifiers = ModifiersFromSdl(SDL_GetModState());
      message.button = event.button.button;
      message.clicks = event.button.clicks;
      message.x = event.button.x;
      message.y = event.button.y;
      if (mapper_) {
        mapper_(message.x, message.y);
      }
      Send(message, false);
      return;
    case SDL_MOUSEWHEEL: {
      // Only the vertical wheel speaks to the game; a purely sideways turn
      // says nothing.
      int32_t delta = event.wheel.y;
      if (delta == 0 && event.wheel.x != 0) {
        return;
      }
      if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
        delta = -delta;
      }
      message.kind = THostMessageKind::Wheel;
      message.wheel = delta;
      message.modifiers = ModifiersFromSdl(SDL_GetModState());
      Send(message, true);
      return;
    }
    case SDL_WINDOWEVENT:
      TranslateWindow(event.window);
      return;
    case SDL_QUIT:
      // A quit request of SDL's own is taken as a close request. Closing the
      // window arrives as its window event, and the signals that end the
      // program never get here (the framework handles those itself).
      message.kind = THostMessageKind::Close;
      message.modifiers = ModifiersFromSdl(SDL_GetModState());
      Send(message, true);
      return;
    default:
      break;
  }
  if (event.type == timerEvent_ && timerEvent_ != 0) {
    message.kind = THostMessageKind::Timer;
  } else {
    message.kind = THostMessageKind::Other;
  }
  Send(message, false);
}

void THostEventTranslator::TranslateKey(const SDL_KeyboardEvent& key) {
  THostMessage message;
  if (!KeyCodeFromSdl(key.keysym.sym, message.key, message.extended)) {
    return;
  }
  const bool down = key.type == SDL_KEYDOWN;
  message.kind = down ? THostMessageKind::KeyDown : THostMessageKind::KeyUp;
  message.modifiers = ModifiersFromSdl(key.keysym.mod);
  message.altHeld = (key.keysym.mod & KMOD_ALT) != 0;
  // The text SDL sends after this key belongs to it: with Alt or Ctrl held
  // the key's own character is not typed (Windows gives a system key, or the
  // control character below, in its place). A different character is typed:
  // a layout's AltGr can reach SDL as the right Alt.
  if (down) {
    heldBackKey_ = (key.keysym.mod & (KMOD_ALT | KMOD_CTRL)) != 0 ? key.keysym.sym : 0;
  }
  Send(message, true);
  // SDL sends no text for these keys, but the text fields and the dialogs
  // wait for their characters; with Alt held they are system keys and type
  // nothing.
  const uint32_t control = ControlCharOfKey(key.keysym.sym, key.keysym.mod);
  if (down && control != 0 && !message.altHeld) {
    THostMessage typed;
    typed.kind = THostMessageKind::Char;
    typed.key = static_cast<int32_t>(control);
    typed.modifiers = message.modifiers;
    typed.extended = message.extended;
    Send(typed, true);
  }
}

bool THostEventTranslator::IsHeldBack(const char* text) const {
  if (heldBackKey_ == 0 || text[Utf8StepAt(text)] != '\0') {
    return false;
  }
  const SDL_Keycode typed = static_cast<SDL_Keycode>(Utf8Decode(text));
  return typed == heldBackKey_ ||
         (heldBackKey_ >= SDLK_a && heldBackKey_ <= SDLK_z && typed == heldBackKey_ - 'a' + 'A');
}

void THostEventTranslator::TranslateText(const char* text) {
  if (IsHeldBack(text)) {
    return;
  }
  const int32_t modifiers = ModifiersFromSdl(SDL_GetModState());
  while (*text != '\0') {
    const uint32_t codePoint = Utf8Decode(text);
    text += Utf8StepAt(text);
    // Malformed bytes and lone surrogates type nothing.
    if (codePoint == 0 || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
      continue;
    }
    THostMessage typed;
    typed.kind = THostMessageKind::Char;
    typed.key = static_cast<int32_t>(codePoint);
    typed.modifiers = modifiers;
    Send(typed, true);
  }
}

void THostEventTranslator::TranslateWindow(const SDL_WindowEvent& window) {
  THostMessage message;
  switch (window.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_FOCUS_LOST:
      message.kind = THostMessageKind::Activate;
      message.active = window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
      message.modifiers = ModifiersFromSdl(SDL_GetModState());
      Send(message, true);
      return;
    case SDL_WINDOWEVENT_CLOSE:
      message.kind = THostMessageKind::Close;
      message.modifiers = ModifiersFromSdl(SDL_GetModState());
      Send(message, true);
      return;
    case SDL_WINDOWEVENT_LEAVE:
      hoverArmed_ = false;
      if (leaveArmed_) {
        SendLeave();
      }
      return;
    default:
      message.kind = THostMessageKind::Other;
      Send(message, false);
      return;
  }
}

void THostEventTranslator::SendLeave() {
  hoverArmed_ = false;
  leaveArmed_ = false;
  THostMessage message;
  message.kind = THostMessageKind::MouseLeave;
  Send(message, true);
}

void THostEventTranslator::ArmHover(uint32_t nowMs) {
  hoverArmed_ = true;
  hoverSince_ = nowMs;
  int mx = 0;
  int my = 0;
  SDL_GetMouseState(&mx, &my);
  hoverX_ = mx;
  hoverY_ = my;
}

void THostEventTranslator::NoteMotion(int32_t x, int32_t y, uint32_t nowMs) {
  // Moving out of the small rest square starts the wait again from here.
  if (std::abs(x - hoverX_) > kHoverDrift || std::abs(y - hoverY_) > kHoverDrift) {
    hoverX_ = x;
    hoverY_ = y;
    hoverSince_ = nowMs;
  }
}

void THostEventTranslator::PollHover(uint32_t nowMs) {
  if (!hoverArmed_ || nowMs - hoverSince_ < kHoverTimeMs) {
    return;
  }
  hoverArmed_ = false;
  THostMessage message;
  message.kind = THostMessageKind::MouseHover;
  message.modifiers = ModifiersFromSdl(SDL_GetModState());
  Send(message, true);
}

}  // namespace RE50

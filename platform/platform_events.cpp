// The platform's events: host messages become TEvent records for the game.
#include <SDL.h>

#include "core/platform/display_math.h"
#include "core/platform/key_codes.h"
#include "platform/host/events/key_map.h"
#include "platform/platform_host_parts.h"

namespace RE50 {

bool TPlatform::EngineReady() const {
  return !hooks_.engineReady || hooks_.engineReady();
}

bool TPlatform::DeliverEvent(TEvent& record) {
  return hooks_.callGameEvent && hooks_.callGameEvent(event, &record);
}

TPoint TPlatform::GetLetterboxOffset() const {
  return LetterboxOffset(deviceWidth, deviceHeight, gameWidth, gameHeight);
}

TPoint TPlatform::GamePosition(const THostMessage& message) const {
  const TPoint offset = GetLetterboxOffset();
  return TPoint(message.x - offset.x, message.y - offset.y);
}

void TPlatform::PostEvent(int32_t type, int32_t code, int32_t modifiers, TPoint position,
                          bool queued) {
  TEvent record;
  record.type = type;
  record.code = code;
  record.modifiers = modifiers == -1 ? ModifiersFromSdl(SDL_GetModState()) : modifiers;
  if (position.x == kCursorNow && position.y == kCursorNow) {
    const TPoint cursor = host_->framework.CursorPosition();
    const TPoint offset = GetLetterboxOffset();
    position = TPoint(cursor.x - offset.x, cursor.y - offset.y);
  }
  record.x = position.x;
  record.y = position.y;
  if (queued) {
    events.push_back(std::move(record));
    return;
  }
  // What waits in the queue came first: the focus's return is heard before
  // the click that brought it, which would otherwise close the pause the
  // return closes, or be spent on it.
  DrainEvents();
  if (!DeliverEvent(record)) {
    host_->framework.PostQuit(0);
  }
}

void TPlatform::PostKeyEvent(int32_t keyCode, bool down, int32_t modifiers, bool queued) {
  PostEvent(down ? kEventKeyDown : kEventKeyUp, keyCode, modifiers,
            TPoint(kCursorNow, kCursorNow), queued);
}

void TPlatform::DrainEvents() {
  // Events the game queues while it handles these are delivered in the
  // same pass. The record leaves the queue before the game sees it, since
  // the game may post (and so grow the queue) from its callback.
  while (!events.empty()) {
    TEvent record = std::move(events.front());
    events.pop_front();
    DeliverEvent(record);
  }
}

void TPlatform::UpdateSoundMute() {
  if (hooks_.setSoundMuted) {
    hooks_.setSoundMuted(!(active && !deviceSuspended && !host_->framework.IsPaused()));
  }
}

void TPlatform::SetActive(bool isActive) {
  if (!EngineReady() || isActive == active) {
    return;
  }
  PostEvent(kEventActivate, isActive ? 1 : 0, -1, TPoint(kCursorNow, kCursorNow), true);
  active = isActive;
  host_->framework.SetActive(isActive);
  UpdateSoundMute();
}

bool TPlatform::TrackMouseHover() {
  if (!host_->framework.Window().Exists()) {
    return false;
  }
  host_->framework.Translator().ArmHover(SDL_GetTicks());
  return true;
}

void TPlatform::HandleKey(const THostMessage& message) {
  const bool down = message.kind == THostMessageKind::KeyDown;
  const int32_t extended = message.extended ? kModExtended : 0;
  if (message.altHeld) {
    if (message.key == kKeyEnter) {
      // Alt+Enter switches the display; in a host window (unless a portal
      // hosts the game) it is not the game's to switch.
      if (down && (!embedded || IsPortalHostMode())) {
        SetFullscreen(!IsFullscreen());
        PostEvent(kEventFullscreen, IsFullscreen() ? 1 : 0, -1, TPoint(kCursorNow, kCursorNow),
                  true);
      }
      return;
    }
    if (message.key == kKeyF1) {
      if (down && hooks_.toggleDebugOverlay) {
        hooks_.toggleDebugOverlay();
      }
      return;
    }
    PostKeyEvent(message.key, down, kModAlt | message.modifiers | extended, false);
    return;
  }
  // Insert alone means nothing to the game; Shift+Insert is its paste key.
  if (down && message.key == kKeyPaste && message.modifiers != kModShift) {
    return;
  }
  PostKeyEvent(message.key, down, message.modifiers | extended, false);
}

bool TPlatform::MovieTakesInput() const {
  return hooks_.movieTakesInput && hooks_.movieTakesInput();
}

void TPlatform::HandleButton(const THostMessage& message) {
  const bool down = message.kind == THostMessageKind::ButtonDown;
  const bool leftOrRight = message.button == kHostButtonLeft || message.button == kHostButtonRight;
  if (down && leftOrRight && MovieTakesInput()) {
    return;
  }
  const TPoint position = GamePosition(message);
  // A second click of the middle or an extra button is a double click,
  // which the game was never told of.
  const bool doubleClick = (message.clicks % 2) == 0;
  int32_t type = kEventButton;
  int32_t code = 0;
  int32_t modifiers = message.modifiers;
  switch (message.button) {
    case kHostButtonLeft:
      type = down ? kEventLeftDown : kEventLeftUp;
      break;
    case kHostButtonRight:
      code = down ? kButtonRightDown : kButtonRightUp;
      break;
    case kHostButtonMiddle:
      if (down && doubleClick) {
        return;
      }
      code = down ? kButtonMiddleDown : kButtonMiddleUp;
      break;
    case kHostButtonExtra1:
    case kHostButtonExtra2:
      if (!down || doubleClick) {
        return;
      }
      code = message.button == kHostButtonExtra1 ? kButtonExtra1Down : kButtonExtra2Down;
      modifiers = -1;
      break;
    default:
      return;
  }
  // Holding a button keeps the pointer's messages coming to this window
  // even outside it, so a drag ends where it should.
  SDL_CaptureMouse(down ? SDL_TRUE : SDL_FALSE);
  PostEvent(type, code, modifiers, position, false);
}

void TPlatform::HandleHostMessage(const THostMessage& message) {
  if (!EngineReady()) {
    pointerUnheard_ = true;
    return;
  }
  switch (message.kind) {
    case THostMessageKind::Activate:
      SetActive(message.active);
      return;
    case THostMessageKind::Close:
      if (hooks_.windowClosing) {
        hooks_.windowClosing();
      }
      PostEvent(kEventClose, 0, message.modifiers, GamePosition(message), true);
      return;
    case THostMessageKind::Timer:
      if (host_->instanceGuard.PollRaiseRequest()) {
        host_->framework.Window().Raise();
      }
      return;
    case THostMessageKind::Char:
      PostEvent(kEventChar, message.key, message.modifiers | (message.extended ? kModExtended : 0),
                GamePosition(message), false);
      return;
    case THostMessageKind::KeyDown:
    case THostMessageKind::KeyUp:
      HandleKey(message);
      return;
    case THostMessageKind::MouseMove:
      PostEvent(kEventMouseMove, 0, message.modifiers, GamePosition(message), false);
      if (!hoverTracking) {
        hoverTracking = TrackMouseHover();
      }
      if (!leaveTracking && host_->framework.Window().Exists()) {
        host_->framework.Translator().ArmLeave();
        leaveTracking = true;
      }
      return;
    case THostMessageKind::ButtonDown:
    case THostMessageKind::ButtonUp:
      HandleButton(message);
      return;
    case THostMessageKind::Wheel:
      if (MovieTakesInput()) {
        return;
      }
      PostEvent(kEventButton, message.wheel > 0 ? kButtonWheelForward : kButtonWheelBackward,
                message.modifiers, GamePosition(message), false);
      return;
    case THostMessageKind::MouseHover:
      hoverTracking = TrackMouseHover();
      PostEvent(kEventMouseHover, 0, -1, GamePosition(message), false);
      return;
    case THostMessageKind::MouseLeave:
      PostEvent(kEventMouseLeave, 0, 0, GamePosition(message), false);
      hoverTracking = false;
      leaveTracking = false;
      return;
    case THostMessageKind::HostUser:
      if (hooks_.hostMessage) {
        hooks_.hostMessage(message.key);
      }
      return;
    case THostMessageKind::None:
    case THostMessageKind::Other:
      return;
  }
}

}  // namespace RE50

#include "platform/host/window/pointer_places.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace RE50 {

void TPointerPlaces::Install(SDL_Window* window) {
  Uninstall();
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return;
  }
  xWindow_ = info.info.x11.window;
  sysWmWasOn_ = SDL_EventState(SDL_SYSWMEVENT, SDL_QUERY) == SDL_ENABLE;
  SDL_AddEventWatch(&TPointerPlaces::Watch, this);
  // The window-manager events then reach the queue too; the main loop
  // passes over them.
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  installed_ = true;
}

void TPointerPlaces::Uninstall() {
  if (!installed_) {
    return;
  }
  installed_ = false;
  pending_ = false;
  SDL_DelEventWatch(&TPointerPlaces::Watch, this);
  if (!sysWmWasOn_) {
    SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
  }
}

int TPointerPlaces::Watch(void* self, SDL_Event* event) {
  static_cast<TPointerPlaces*>(self)->Place(*event);
  return 1;
}

void TPointerPlaces::Place(SDL_Event& event) {
  // Other threads push only the program's own events, which never reach
  // what follows: the X events are read on the main thread.
  switch (event.type) {
    case SDL_SYSWMEVENT: {
      pending_ = false;
      const SDL_SysWMmsg* message = event.syswm.msg;
      if (message != nullptr && message->subsystem == SDL_SYSWM_X11) {
        const XEvent& x = message->msg.x11.event;
        if ((x.type == ButtonPress || x.type == ButtonRelease) && x.xbutton.window == xWindow_) {
          pending_ = true;
          pendingTicks_ = event.common.timestamp;
          x_ = x.xbutton.x;
          y_ = x.xbutton.y;
        }
      }
      return;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
    case SDL_MOUSEMOTION: {
      // SDL makes its events of an X event within the same millisecond or
      // the next; a place older than that belongs to an X event that made
      // none (a wheel's release) and is not this one's. A wheel's turn is
      // placed where the pointer is as it is handed on.
      if (!pending_ || event.common.timestamp - pendingTicks_ > 1) {
        pending_ = false;
        return;
      }
      if (event.type == SDL_MOUSEMOTION) {
        // A press that finds the pointer elsewhere than SDL's record moves
        // it there first.
        event.motion.x = x_;
        event.motion.y = y_;
        return;
      }
      if (event.type != SDL_MOUSEWHEEL) {
        event.button.x = x_;
        event.button.y = y_;
      }
      pending_ = false;
      return;
    }
    default:
      return;
  }
}

}  // namespace RE50

#pragma once
#include <SDL.h>

#include <cstdint>

namespace RE50 {

// SDL's X11 driver places a press and a release at its own record of the
// pointer, which only motion renews. After the window moved or changed size
// under a still hand (as it opens, or with a display switch), that record
// still holds the place read against the window's old origin, so a click
// would act where the pointer was before. The X event that makes each of
// them carries its true place, and SDL hands that event over (as its
// window-manager event) just before the events it makes of it: this watch
// takes the place from there and puts it on those events before they are
// queued. Events a program pushes keep their own places.
class TPointerPlaces {
 public:
  TPointerPlaces() = default;
  ~TPointerPlaces() { Uninstall(); }
  TPointerPlaces(const TPointerPlaces&) = delete;
  TPointerPlaces& operator=(const TPointerPlaces&) = delete;

  // Watches SDL's events for the window. Nothing is done off X11. (A watch,
  // not SDL's one filter: setting that drops every event already queued,
  // and tests set their own.)
  void Install(SDL_Window* window);
  void Uninstall();

 private:
  static int Watch(void* self, SDL_Event* event);
  void Place(SDL_Event& event);

  bool installed_ = false;
  unsigned long xWindow_ = 0;
  bool sysWmWasOn_ = false;
  // The place of the last X press or release, for the events SDL makes of
  // it (in the same pump; a stale one is never used).
  bool pending_ = false;
  Uint32 pendingTicks_ = 0;
  int32_t x_ = 0;
  int32_t y_ = 0;
};

}  // namespace RE50

#pragma once
#include <functional>

#include "platform/host/framework/host_framework.h"
#include "platform/host/services/sdl_service_host.h"

namespace RE50 {

// The engine services' way to the window system while the platform exists:
// the SDL clipboard and browser, quitting through the main loop, and the
// place of the input method's window.
class TPlatformServiceHost : public TSdlServiceHost {
 public:
  explicit TPlatformServiceHost(THostFramework& framework) : framework_(framework) {}
  void PostQuit(int exitCode) override { framework_.PostQuit(exitCode); }
  void SetTextInputRect(const TRect& rect) override;

  // Where the game area starts in the back buffer (the letterbox).
  std::function<TPoint()> gameOrigin;

 private:
  THostFramework& framework_;
};

}  // namespace RE50

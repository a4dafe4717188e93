#pragma once
#include "platform/host/framework/host_framework.h"
#include "platform/host/services/sdl_service_host.h"

namespace RE50 {

// The engine services' way to the window system while the platform exists:
// the SDL clipboard and browser, and quitting through the main loop.
class TPlatformServiceHost : public TSdlServiceHost {
 public:
  explicit TPlatformServiceHost(THostFramework& framework) : framework_(framework) {}
  void PostQuit(int exitCode) override { framework_.PostQuit(exitCode); }

 private:
  THostFramework& framework_;
};

}  // namespace RE50

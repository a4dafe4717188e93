#pragma once
#include <functional>
#include <vector>

#include "platform/platform.h"

namespace RE50 {

// One platform hook by name, and whether it is filled.
struct THookCase {
  const char* name;
  std::function<bool(const TPlatformHooks&)> isSet;
};

#define RE50_HOOK_CASE(member) \
  ::RE50::THookCase { \
    #member, [](const ::RE50::TPlatformHooks& hooks) { return bool(hooks.member); } \
  }

// Every hook through which the platform reaches the renderer (the renderer
// wiring fills them all): a hook left filled after the renderer is gone
// would call into a dead renderer, or make a new one on the way down.
inline const std::vector<THookCase>& RendererHookCases() {
  static const std::vector<THookCase> cases = {
      RE50_HOOK_CASE(deviceEvent),         RE50_HOOK_CASE(setTargetSize),
      RE50_HOOK_CASE(resetRenderState),    RE50_HOOK_CASE(lockRenderer),
      RE50_HOOK_CASE(unlockRenderer),      RE50_HOOK_CASE(setRendererOption),
      RE50_HOOK_CASE(setDeviceCursor),     RE50_HOOK_CASE(loadSystemCursor),
      RE50_HOOK_CASE(whyDeviceCannotDraw), RE50_HOOK_CASE(toggleDebugOverlay),
      RE50_HOOK_CASE(resourceQuery),       RE50_HOOK_CASE(reportResourceStats),
      RE50_HOOK_CASE(beginFrame),          RE50_HOOK_CASE(endFrame),
  };
  return cases;
}

} // namespace RE50

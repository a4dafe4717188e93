// The renderer plugged into the platform and unplugged again.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "core/render/renderer.h"
#include "platform/platform.h"
#include "platform/renderer/renderer_platform.h"

namespace RE50 {
namespace {

struct THookCase {
  const char* name;
  std::function<bool(const TPlatformHooks&)> isSet;
};

#define RENDERER_HOOK(member) \
  THookCase { #member, [](const TPlatformHooks& hooks) { return bool(hooks.member); } }

// Every hook through which the platform reaches the renderer: a hook left
// filled after the renderer is gone would call into a dead renderer, or make
// a new one on the way down.
const std::vector<THookCase>& RendererHooks() {
  static const std::vector<THookCase> cases = {
      RENDERER_HOOK(deviceEvent),       RENDERER_HOOK(setTargetSize),
      RENDERER_HOOK(resetRenderState),  RENDERER_HOOK(lockRenderer),
      RENDERER_HOOK(unlockRenderer),    RENDERER_HOOK(setRendererOption),
      RENDERER_HOOK(setDeviceCursor),   RENDERER_HOOK(toggleDebugOverlay),
      RENDERER_HOOK(resourceQuery),     RENDERER_HOOK(reportResourceStats),
  };
  return cases;
}

TEST(RendererPlatformTest, DisconnectEmptiesTheRendererHooksAndKeepsTheOthers) {
  TPlatform platform("", 1, true);
  TPlatformHooks& hooks = platform.Hooks();
  hooks.engineReady = [] { return true; };
  hooks.abortLoads = [] {};

  TRenderer::Instance();
  ConnectRendererToPlatform(platform);
  for (const THookCase& hook : RendererHooks()) {
    EXPECT_TRUE(hook.isSet(hooks)) << hook.name << " after connecting";
  }

  DisconnectRendererFromPlatform(platform);
  for (const THookCase& hook : RendererHooks()) {
    EXPECT_FALSE(hook.isSet(hooks)) << hook.name << " after disconnecting";
  }
  EXPECT_TRUE(hooks.engineReady) << "another party's hook";
  EXPECT_TRUE(hooks.abortLoads) << "another party's hook";
  TRenderer::DestroyInstance();
}

}  // namespace
}  // namespace RE50

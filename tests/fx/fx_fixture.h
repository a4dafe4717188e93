#pragma once
#include <filesystem>
#include <memory>
#include <string>

#include "core/base/engine_string.h"
#include "core/services/manual_timer.h"
#include "tests/ui/widget_harness.h"

namespace RE50 {
class TLuaParticleSystem;
class TSprite;
}  // namespace RE50

namespace RE50 {

// The engine as the window tests start it, on engine time moved by hand
// (the effects' task and the windows' clocks follow it), with the effect
// scripts and pictures the program ships copied into the test's assets.
class FxTest : public WidgetTest {
 protected:
  void BeforeEngine() override;

  // Copies a folder of the staged program assets ("fx") into the test's.
  void CopyShippedAssets(const std::string& folder);
  // Moves engine time on and runs one update pass (the task lists).
  void Advance(uint32_t ms);
  // Draws the sprite tree the way a window draws it: inside a 2D block.
  static void DrawSprite(TSprite& sprite);
  // Draws the windows as a frame does.
  void DrawFrame();
  // A number global of the effect's own script.
  static double ScriptNumber(TLuaParticleSystem& system, const char* name);
  static std::string ScriptText(TLuaParticleSystem& system, const char* name);
  bool Logged(const std::string& part) const;

  TManualTimer timer_{1000};
};

}  // namespace RE50

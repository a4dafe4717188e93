#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/host/framework/host_framework.h"

namespace RE50 {

// Fills the device callbacks so that the renderer's back end draws on an
// OpenGL device made on the framework's context: created, reset (with the
// draw cache and the back buffer's size), lost and destroyed. releaseScene
// runs before the device goes, so the demo can drop its textures. A device
// that cannot start prints "<program>: <reason>" and quits with 1. Closing
// the window quits with 0.
void ConnectDemoRenderer(THostFramework& framework, THostCallbacks& callbacks, const char* program,
                         std::function<void()> releaseScene);

// Saves the back buffer's top-left width x height pixels as an opaque PNG,
// then quits with 0, or with 1 after "<program>: cannot write <path>".
void SaveDemoScreenshotAndQuit(THostFramework& framework, const std::string& path, int32_t width,
                               int32_t height, const char* program);

// Writes 32-bit pixels (bytes blue, green, red, alpha; rows top down) as a
// PNG, replacing the file atomically; opaque sets every alpha to 255 first.
bool WriteDemoPng(const std::string& path, std::vector<uint32_t> pixels, int32_t width, int32_t height,
                  bool opaque);

// The switches every drawing demo takes: --screenshot FILE (made absolute,
// since a demo may change its working folder) and --frames N.
struct TDemoOptions {
  std::string screenshot;
  int frames = 1;

  // Counts a drawn frame; at frame N saves the screenshot and quits, once.
  // Nothing without --screenshot.
  void AfterFrame(THostFramework& framework, int32_t width, int32_t height, const char* program);

 private:
  int drawn = 0;
  bool saved = false;
};
TDemoOptions ParseDemoOptions(int argc, char** argv, int defaultFrames);

// Makes a width x height device and runs the main loop until the demo quits;
// answers the code the demo quit with (or the loop's failure), or 1 after
// "<program>: no graphics device".
int32_t RunDemoLoop(THostFramework& framework, THostCallbacks callbacks, int32_t width, int32_t height,
                    const char* program);

// A temporary working folder for a demo's own assets: made and entered when
// constructed (Ok() false after "<program>: no temporary folder"), left and
// removed when destroyed.
class TDemoWorkFolder {
 public:
  explicit TDemoWorkFolder(const char* program);
  ~TDemoWorkFolder();
  TDemoWorkFolder(const TDemoWorkFolder&) = delete;
  TDemoWorkFolder& operator=(const TDemoWorkFolder&) = delete;

  bool Ok() const { return !path.empty(); }
  const std::filesystem::path& Path() const { return path; }

 private:
  std::filesystem::path path;
  std::filesystem::path previous;
};

}  // namespace RE50

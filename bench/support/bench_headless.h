#pragma once
#include <cstdint>
#include <filesystem>

#include "platform/host/gfx/recording_gfx_device.h"

namespace RE50 {

class TScreen;
class TWindowManager;

// The engine's services without a window, for the length of one benchmark:
// a player folder of its own under /tmp, the renderer started on the
// recording device, and the window manager with a screen of the size.
// Gone with it: the windows, the engine, the file index and the folder.
class TBenchHeadlessEngine {
 public:
  TBenchHeadlessEngine(const char* name, int32_t width, int32_t height);
  ~TBenchHeadlessEngine();
  TBenchHeadlessEngine(const TBenchHeadlessEngine&) = delete;
  TBenchHeadlessEngine& operator=(const TBenchHeadlessEngine&) = delete;

  // Null when the engine or its screen did not start.
  TWindowManager* Manager() const { return manager; }
  TScreen* Screen() const { return screen; }

 private:
  std::filesystem::path root;
  TRecordingGfxDevice device;
  TWindowManager* manager = nullptr;
  TScreen* screen = nullptr;
};

}  // namespace RE50

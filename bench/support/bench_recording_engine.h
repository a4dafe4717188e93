#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>

#include "core/services/manual_timer.h"
#include "core/ui/window_manager.h"
#include "platform/host/gfx/recording_gfx_device.h"

namespace RE50 {

class TScreen;

// The engine without a window: user data in a fresh temporary folder, SDL's
// dummy drivers, the renderer on the recording device of the size, the
// window manager with a screen of that size and the engine's time on a
// manual timer. The current folder is where the engine looks for its
// assets. Gone with it: the windows, the engine, the file index, the
// settings, the folder.
class TRecordingEngine {
 public:
  TRecordingEngine(int32_t width, int32_t height);
  ~TRecordingEngine();
  TRecordingEngine(const TRecordingEngine&) = delete;
  TRecordingEngine& operator=(const TRecordingEngine&) = delete;

  // The engine, its window script and the screen are up.
  bool IsReady() const { return ready; }
  TWindowManager* Manager() { return manager; }
  TScreen* Screen() { return screen; }
  TRecordingGfxDevice& Device() { return device; }
  TManualTimer& Timer() { return *timer; }

 private:
  bool ready = false;
  std::filesystem::path root;
  TRecordingGfxDevice device;
  std::unique_ptr<TManualTimer> timer;
  TWindowManager* manager = nullptr;
  TScreen* screen = nullptr;
};

}  // namespace RE50

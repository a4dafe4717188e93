#include "tests/support/staged_game.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "core/services/engine_services.h"

namespace RE50 {
namespace {

// A run whose game stops drawing frames (its window inactive, waiting on
// something that will never come) moves none of the test's steps, so no
// step's own bound can end it: it is ended from outside after this long
// without a frame, with a failure that says so, and never hangs the test.
constexpr std::chrono::seconds kMostWithoutAFrame{30};

class TFrameWatch {
 public:
  // The test's own update and shutdown, called through the watch's.
  explicit TFrameWatch(const TGameCallbacks& callbacks) : update_(callbacks.update), shutdown_(callbacks.shutdown) {
    current_ = this;
    thread_ = std::thread([this] { Watch(); });
  }
  ~TFrameWatch() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ended_ = true;
    }
    wake_.notify_all();
    thread_.join();
    current_ = nullptr;
  }
  TFrameWatch(const TFrameWatch&) = delete;
  TFrameWatch& operator=(const TFrameWatch&) = delete;

  static void Update(float elapsedSeconds) {
    {
      std::lock_guard<std::mutex> lock(current_->mutex_);
      current_->watching_ = true;
      current_->lastFrame_ = std::chrono::steady_clock::now();
    }
    if (current_->update_ != nullptr) {
      current_->update_(elapsedSeconds);
    }
  }
  // The engine is going: from here on nothing of it may be asked.
  static void Shutdown() {
    {
      std::lock_guard<std::mutex> lock(current_->mutex_);
      current_->watching_ = false;
    }
    if (current_->shutdown_ != nullptr) {
      current_->shutdown_();
    }
  }

 private:
  void Watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!ended_) {
      wake_.wait_for(lock, std::chrono::milliseconds(200));
      if (watching_ && std::chrono::steady_clock::now() - lastFrame_ > kMostWithoutAFrame) {
        watching_ = false;
        ADD_FAILURE() << "the game drew no frame for " << kMostWithoutAFrame.count()
                      << " s (its window inactive?): the run is ended";
        PostQuit(3);
      }
    }
  }

  static inline TFrameWatch* current_ = nullptr;
  TGameUpdateCallback update_;
  TGameShutdownCallback shutdown_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool watching_ = false;  // frames have come, and the engine is not yet going
  bool ended_ = false;
  std::chrono::steady_clock::time_point lastFrame_;
  std::thread thread_;
};

}  // namespace

void StagedGameTest::SetUp() {
  EngineTest::SetUp();
  std::filesystem::copy(RE50_STAGED_ASSETS, AssetsFolder(),
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
}

int32_t StagedGameTest::RunGameIn(const std::filesystem::path& programFolder, const TGameCallbacks& callbacks,
                                  bool allowMultipleInstances) {
  TFrameWatch watch(callbacks);
  TGameCallbacks watched = callbacks;
  watched.update = &TFrameWatch::Update;
  watched.shutdown = &TFrameWatch::Shutdown;
  return ::RunGame({.programFolder = programFolder.c_str(), .allowMultipleInstances = allowMultipleInstances},
                   watched);
}

std::filesystem::path StagedGameTest::GameDataFolder() {
  return std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "Copperline Works" / "Vxm";
}

}  // namespace RE50

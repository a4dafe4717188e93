#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/assets/asset.h"
#include "core/assets/asset_manager.h"

namespace RE50 {

// A door a fake Load can be held at, so a test knows exactly which job the
// loader thread is in the middle of.
class TGate {
 public:
  // Called by the loader thread: says it has arrived, then waits for Open.
  void Pass();
  void WaitArrived();
  void Open();

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_arrived = false;
  bool m_open = false;
};

// The order in which fake assets were loaded, by name.
class TLoadOrder {
 public:
  void Add(const std::string& name);
  std::vector<std::string> Names();

 private:
  std::mutex m_mutex;
  std::vector<std::string> m_names;
};

// An asset whose Load does what the test arranges.
class TFakeAsset : public TAsset {
 public:
  RE50_CLASS_IDENTITY(TFakeAsset, TAsset)
  explicit TFakeAsset(std::string name, bool succeeds = true) : name(std::move(name)), succeeds(succeeds) {}
  ~TFakeAsset() override;

  void OnDeviceLost() override { ++deviceLost; }
  void OnDeviceReset() override { ++deviceReset; }
  bool Load() override;

  const std::string name;
  const bool succeeds;
  std::atomic<int> loads{0};
  std::atomic<int> deviceLost{0};
  std::atomic<int> deviceReset{0};
  // Set before the asset is queued; read on the loader thread.
  TGate* gate = nullptr;
  TLoadOrder* order = nullptr;
  std::function<void()> duringLoad;
  std::atomic<uint32_t>* destroyedOnThread = nullptr;
};

class TFakeTexture : public TFakeAsset {
 public:
  RE50_CLASS_IDENTITY(TFakeTexture, TFakeAsset)
  using TFakeAsset::TFakeAsset;
};

class TFakeSound : public TFakeAsset {
 public:
  RE50_CLASS_IDENTITY(TFakeSound, TFakeAsset)
  using TFakeAsset::TFakeAsset;
};

// A container file holding named parts, as a 3D scene file does.
class TFakeContainer : public TFakeAsset {
 public:
  RE50_CLASS_IDENTITY(TFakeContainer, TFakeAsset)
  using TFakeAsset::TFakeAsset;
  std::map<std::string, std::shared_ptr<TFakeAsset>> parts;
};

// Every asset test runs in a fresh temporary working folder whose "assets"
// folder is indexed by SetUp's caller through IndexAssets, with the log in
// that folder and one asset manager. The fake kinds are registered for
// "png" (TFakeTexture), "ogg" (TFakeSound), "bad" (a texture whose load
// fails) and "l3d" (TFakeContainer with the parts "lid" and "box").
class AssetsTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes an empty file below "assets" and re-indexes the folder.
  void AddAssetFile(const std::string& relative);
  std::string LogText() const;
  int CountInLog(const std::string& text) const;
  // Waits (yielding) until the condition holds; false after 20 s.
  static bool WaitFor(const std::function<bool()>& condition);
  // A fake asset owned by a shared pointer, as every asset is.
  template <typename T = TFakeAsset>
  static std::shared_ptr<T> Make(const std::string& name, bool succeeds = true) {
    return std::make_shared<T>(name, succeeds);
  }

  std::unique_ptr<TAssetManager> m_manager;
  // Names passed to each kind's maker, in order.
  std::vector<std::string> m_made;
  std::string m_root;

 private:
  std::string m_previousFolder;
};

}  // namespace RE50

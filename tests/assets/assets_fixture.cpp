/*
 * Test helpers for the asset tests. A gate holds a loader thread inside a fake Load until the test
 * opens it, and a mutex-guarded list records which fake assets loaded and in what order. The fake
 * asset's Load counts itself, records its name, stops at its gate, runs a test hook and then
 * reports the result chosen at construction. The fixture runs each test inside a scratch working
 * folder with a cleared name map and a log directory. It creates the one asset manager, registers
 * the fake kinds, and destroys the manager before it restores the folder.
 */
#include "tests/assets/assets_fixture.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/assets/asset_names.h"
#include "core/base/thread_index.h"
#include "core/files/asset_index.h"
#include "core/files/name_map.h"
#include "core/log/log.h"
#include "tests/support/scratch_folder.h"

namespace RE50 {

// The one condition variable serves both directions, so arriving notifies before waiting. The wait
// returns at once if Open has already run.
void TGate::Pass() {
  std::unique_lock<std::mutex> lock(m_mutex);
  m_arrived = true;
  m_changed.notify_all();
  m_changed.wait(lock, [this] { return m_open; });
}

// Neither flag is ever cleared, so a gate is passed once per test. Arriving before this call is
// not missed, because m_arrived stays true.
void TGate::WaitArrived() {
  std::unique_lock<std::mutex> lock(m_mutex);
  m_changed.wait(lock, [this] { return m_arrived; });
}

void TGate::Open() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_open = true;
  m_changed.notify_all();
}

void TLoadOrder::Add(const std::string& name) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_names.push_back(name);
}

// Returns a copy taken under the lock, so the test can read the list while the loader thread is
// still adding to it.
std::vector<std::string> TLoadOrder::Names() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_names;
}

// Records the index of the thread that dropped the last reference. Tests use it to check where
// finished loads die.
TFakeAsset::~TFakeAsset() {
  if (destroyedOnThread != nullptr) {
    destroyedOnThread->store(GetCurrentThreadIndex());
  }
}

// The name is recorded before the gate, so a blocker held at its gate is already in the load
// order. The result is whatever was chosen at construction.
bool TFakeAsset::Load() {
  ++loads;
  if (order != nullptr) {
    order->Add(name);
  }
  if (gate != nullptr) {
    gate->Pass();
  }
  if (duringLoad) {
    duringLoad();
  }
  return succeeds;
}

namespace {

// The kind captures made by reference, so the vector must outlive the manager. Here it is m_made,
// and TearDown resets the manager first.
template <typename T>
TAssetKind FakeKind(std::vector<std::string>& made, bool succeeds = true) {
  TAssetKind kind;
  kind.make = [&made, succeeds](const TString& file) -> std::shared_ptr<TAsset> {
    made.push_back(file.CStr());
    return std::make_shared<T>(file.CStr(), succeeds);
  };
  return kind;
}

}  // namespace

void AssetsTest::SetUp() {
  m_root = MakeScratchFolder("re50_assets");
  ASSERT_FALSE(m_root.empty());
  m_previousFolder = std::filesystem::current_path().string();
  // Relative paths such as "assets" and the scanned index resolve inside the scratch folder from
  // here on.
  ASSERT_EQ(::chdir(m_root.c_str()), 0);
  std::filesystem::create_directories("assets");
  ClearNameMap();
  HideNames("-*", true);
  SetLogDirectory(TString((m_root + "/").c_str()));

  m_manager = std::make_unique<TAssetManager>();
  // Constructing the manager must make it the global one returned by GetAssetManager.
  ASSERT_EQ(GetAssetManager(), m_manager.get());
  m_manager->RegisterAssetKind("png", FakeKind<TFakeTexture>(m_made));
  m_manager->RegisterAssetKind("bad", FakeKind<TFakeTexture>(m_made, false));
  m_manager->RegisterAssetKind("ogg", FakeKind<TFakeSound>(m_made));

  TAssetKind container;
  // Like a scene file's factory: a container that is alive already is
  // found under its file name and not made again.
  container.make = [this](const TString& file) -> std::shared_ptr<TAsset> {
    // Both FindAsset and RegisterAsset use the stripped key. A second make for a live container
    // returns the same object and adds nothing to m_made.
    const TString key = StripAssetOptions(file);
    if (std::shared_ptr<TAsset> alive = m_manager->FindAsset(key)) {
      return alive;
    }
    m_made.push_back(key.CStr());
    auto made = std::make_shared<TFakeContainer>(key.CStr());
    for (const char* part : {"lid", "box"}) {
      made->parts[part] = std::make_shared<TFakeTexture>(part);
    }
    m_manager->RegisterAsset(key, made, false);
    return made;
  };
  container.findPart = [](const std::shared_ptr<TAsset>& asset,
                          const TString& subAsset) -> std::shared_ptr<TAsset> {
    auto* made = static_cast<TFakeContainer*>(asset.get());
    // "<lid>" names the part "lid".
    std::string key(subAsset.CStr());
    // For example "<lid>" has size 5 and ends in '>', so substr(1, 3) gives "lid". "<lid" has size
    // 4, so substr(1, 3) also gives "lid".
    key = key.substr(1, key.size() - (key.back() == '>' ? 2 : 1));
    auto found = made->parts.find(key);
    // A part name the container does not hold yields nullptr.
    return found == made->parts.end() ? nullptr : found->second;
  };
  m_manager->RegisterAssetKind("l3d", container);
}

void AssetsTest::TearDown() {
  // The manager and its loader go first, so asset destructors still run with the log directory and
  // working folder in place.
  m_manager.reset();
  EXPECT_EQ(GetAssetManager(), nullptr);
  SetLogDirectory(TString());
  ClearNameMap();
  // Leaves the scratch folder before deleting it. The error_code overload keeps a failed removal
  // from throwing.
  ASSERT_EQ(::chdir(m_previousFolder.c_str()), 0);
  std::error_code error;
  std::filesystem::remove_all(m_root, error);
}

void AssetsTest::AddAssetFile(const std::string& relative) {
  std::filesystem::path path = std::filesystem::path("assets") / relative;
  std::filesystem::create_directories(path.parent_path());
  // Writes a single byte, then rescans the whole folder so the new file is indexed.
  std::ofstream(path).put('x');
  ScanAssetFolder("assets", TString());
}

std::string AssetsTest::LogText() const {
  std::ifstream in(m_root + "/logfile.txt", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

int AssetsTest::CountInLog(const std::string& text) const {
  const std::string log = LogText();
  int count = 0;
  // Counts matches that do not overlap, because the search resumes past each match. For example
  // "aa" counts 2 in "aaaa".
  for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + text.size())) {
    ++count;
  }
  return count;
}

bool AssetsTest::WaitFor(const std::function<bool()>& condition) {
  // Returns false only when the condition is still false after the deadline has passed. The yield
  // lets other threads run between checks.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    std::this_thread::yield();
  }
  return true;
}

}  // namespace RE50

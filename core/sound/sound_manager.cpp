#include "core/sound/sound_manager.h"

#include <mutex>
#include <set>

#include "core/services/engine_services.h"

namespace RE50 {

namespace {

TSoundManager* gSoundManager = nullptr;

// How often the sound thread services the manager.
constexpr uint32_t kServicePeriodMs = 30;

struct TDataSourceBuilders {
  std::mutex lock;
  std::set<TString> extensions;
};

TDataSourceBuilders& DataSourceBuilders() {
  static TDataSourceBuilders builders;
  return builders;
}

}  // namespace

void TSoundThread::Run(const std::atomic<bool>* stopFlag) {
  while (!stopFlag->load()) {
    PlatformSleep(kServicePeriodMs);
    if (stopFlag->load()) {
      break;
    }
    if (TSoundManager* manager = TSoundManager::Instance()) {
      manager->Update();
    }
  }
}

TSoundManager::TSoundManager() : mutex(std::make_unique<TMutex>()), thread(std::make_unique<TSoundThread>()) {
  gSoundManager = this;
  thread->Start(kThreadPriorityNormal);
}

TSoundManager::~TSoundManager() {
  // The thread reaches the manager through Instance, so it goes first.
  thread->Stop();
  thread.reset();
  mutex.reset();
  gSoundManager = nullptr;
}

TSoundManager* TSoundManager::Instance() {
  return gSoundManager;
}

void TSoundManager::Update() {
  TScopedLock lock(*mutex);
  updates.fetch_add(1);
}

void TSoundManager::SetMuted(bool mute) {
  muted.store(mute);
}

void TSoundManager::DeliverNotifications() {
  // No sound instance posts notifications yet.
}

void NotifySoundObjectsOnClose() {
  // No static sound object exists yet.
}

void RegisterOggDataSourceBuilder() {
  TDataSourceBuilders& builders = DataSourceBuilders();
  std::lock_guard<std::mutex> lock(builders.lock);
  builders.extensions.insert("ogg");
}

bool HasDataSourceBuilder(const TString& extension) {
  TDataSourceBuilders& builders = DataSourceBuilders();
  std::lock_guard<std::mutex> lock(builders.lock);
  return builders.extensions.count(extension) != 0;
}

}  // namespace RE50

#include "platform/host/http/http_library.h"

#include <curl/curl.h>

#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace RE50 {
namespace {

struct TWorker {
  std::thread thread;
  std::shared_ptr<std::atomic<bool>> ended = std::make_shared<std::atomic<bool>>(false);
};

struct THttpLibrary {
  std::mutex mutex;
  bool open = false;
  std::list<TWorker> workers;
  THttpLimits limits;
};

THttpLibrary& Library() {
  // Never destroyed: a worker still ending at exit must find it alive.
  static THttpLibrary* library = new THttpLibrary();
  return *library;
}

std::atomic<bool> gShuttingDown{false};

void JoinEndedWorkers(std::list<TWorker>& workers) {
  for (auto it = workers.begin(); it != workers.end();) {
    if (it->ended->load(std::memory_order_acquire)) {
      it->thread.join();
      it = workers.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace

void OpenHttpLibrary() {
  THttpLibrary& library = Library();
  std::lock_guard<std::mutex> lock(library.mutex);
  if (!library.open) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    library.open = true;
  }
  gShuttingDown.store(false, std::memory_order_release);
}

bool HttpLibraryOpensBesideThreads() {
#ifdef CURL_VERSION_THREADSAFE
  const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
  return info != nullptr && (info->features & CURL_VERSION_THREADSAFE) != 0;
#else
  return false;
#endif
}

void CloseHttpLibrary() {
  THttpLibrary& library = Library();
  gShuttingDown.store(true, std::memory_order_release);
  std::list<TWorker> workers;
  {
    std::lock_guard<std::mutex> lock(library.mutex);
    workers.swap(library.workers);
  }
  // Joined outside the lock: an ending worker may still start nothing, but
  // nothing here needs the lock while waiting.
  for (TWorker& worker : workers) {
    worker.thread.join();
  }
  std::lock_guard<std::mutex> lock(library.mutex);
  if (library.open && library.workers.empty()) {
    curl_global_cleanup();
    library.open = false;
  }
}

bool IsHttpShuttingDown() { return gShuttingDown.load(std::memory_order_acquire); }

void StartHttpWorker(std::function<void()> work) {
  THttpLibrary& library = Library();
  std::lock_guard<std::mutex> lock(library.mutex);
  JoinEndedWorkers(library.workers);
  TWorker& worker = library.workers.emplace_back();
  worker.thread = std::thread([work = std::move(work), ended = worker.ended] {
    work();
    ended->store(true, std::memory_order_release);
  });
}

size_t HttpWorkerCount() {
  THttpLibrary& library = Library();
  std::lock_guard<std::mutex> lock(library.mutex);
  return library.workers.size();
}

size_t RunningHttpWorkers() {
  THttpLibrary& library = Library();
  std::lock_guard<std::mutex> lock(library.mutex);
  size_t running = 0;
  for (const TWorker& worker : library.workers) {
    running += worker.ended->load(std::memory_order_acquire) ? 0 : 1;
  }
  return running;
}

THttpLimits GetHttpLimits() {
  THttpLibrary& library = Library();
  std::lock_guard<std::mutex> lock(library.mutex);
  return library.limits;
}

void SetHttpLimitsForTests(const THttpLimits& limits) {
  THttpLibrary& library = Library();
  std::lock_guard<std::mutex> lock(library.mutex);
  library.limits = limits;
}

}  // namespace RE50

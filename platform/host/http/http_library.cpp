#include "platform/host/http/http_library.h"

#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/host/http/curl_api.h"

namespace RE50 {
namespace {

struct TWorker {
  std::thread thread;
  std::shared_ptr<std::atomic<bool>> ended = std::make_shared<std::atomic<bool>>(false);
};

struct THttpLibrary {
  std::mutex mutex;
  std::list<TWorker> workers;
  THttpLimits limits;
  // Held while libcurl is loaded, set up or cleaned up; apart from the
  // mutex above, so that starting a worker or reading the limits never
  // waits for the dynamic linker. Taken after the mutex above, never before.
  std::mutex curlMutex;
  TCurlLibrary curl;
  std::string curlName = kCurlLibraryName;
  bool curlSetUp = false;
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

void OpenHttpLibrary() { gShuttingDown.store(false, std::memory_order_release); }

const TCurlApi* AcquireCurl(std::string& reason) {
  THttpLibrary& library = Library();
  std::lock_guard<std::mutex> lock(library.curlMutex);
  if (!library.curl.Load(library.curlName, reason)) {
    return nullptr;
  }
  const TCurlApi& api = library.curl.Api();
  // Beside the program's other threads: libcurl 7.84 and later, built with
  // CURL_VERSION_THREADSAFE as the system's is, allow that; none of those
  // threads calls libcurl, and every set-up and clean-up is under this lock.
  if (!library.curlSetUp) {
    const CURLcode code = api.global_init(CURL_GLOBAL_DEFAULT);
    if (code != CURLE_OK) {
      reason = "libcurl's global set-up failed with code " + std::to_string(static_cast<int>(code));
      return nullptr;
    }
    library.curlSetUp = true;
  }
  return &api;
}

void SetCurlLibraryForTests(const std::string& nameOrPath) {
  THttpLibrary& library = Library();
  std::lock_guard<std::mutex> lock(library.curlMutex);
  library.curlName = nameOrPath;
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
  std::lock_guard<std::mutex> curlLock(library.curlMutex);
  if (library.curlSetUp && library.workers.empty()) {
    library.curl.Api().global_cleanup();
    library.curlSetUp = false;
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

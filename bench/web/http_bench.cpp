// HTTP: 200 small GETs through TSimpleHttp (a worker thread and an easy
// handle per request, polled as the game polls) against the same 200 GETs
// on one reused curl handle, and on a new handle each, on the same local
// server.
// Hiscores: SaveFile of two 500-row tables (XML, cipher, CRC-32, a synced
// atomic replace) against printing their XML alone.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/files/name_map.h"
#include "core/hiscores/hiscore_impl.h"
#include "core/hiscores/hiscores.h"
#include "core/services/engine_services.h"
#include "core/settings/settings.h"
#include "platform/host/http/http_library.h"
#include "platform/http/simple_http.h"
#include "tests/support/http_test_server.h"
#include "tests/support/scratch_folder.h"

namespace {

using namespace RE50;

constexpr int kRequests = 200;
constexpr const char* kKey = "YmVuY2hrZXkxMg==";

// The server is started on the first call and kept for the rest of the process, so every HTTP
// benchmark talks to the same one; a failed start aborts the run, because no request could
// succeed.
THttpTestServer& Server() {
  static THttpTestServer* server = [] {
    // curl reads no_proxy, so requests to the loopback server skip any proxy set in the
    // environment.
    setenv("no_proxy", "127.0.0.1", 1);
    auto* started = new THttpTestServer();
    if (!started->Start()) {
      std::abort();
    }
    return started;
  }();
  return *server;
}

void BM_SimpleHttpGets(benchmark::State& state) {
  const std::string url = Server().Url("/small");
  OpenHttpLibrary();
  TSimpleHttp http;
  for (auto _ : state) {
    for (int i = 0; i < kRequests; ++i) {
      // Each request is begun, started and then polled, yielding the thread, until its status
      // leaves kHttpRunning; any end other than kHttpComplete stops the benchmark.
      http.Begin(url.c_str(), false, "");
      http.Start(kHttpNoCacheWrite);
      while (http.GetStatus() == kHttpRunning) {
        PlatformSleep(0);
      }
      if (http.GetStatus() != kHttpComplete) {
        state.SkipWithError("request failed");
        return;
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * kRequests);
}
// Real time is measured because the transfer runs on a worker thread and the server, whose time
// the calling thread's CPU clock would not count.
BENCHMARK(BM_SimpleHttpGets)->Unit(benchmark::kMillisecond)->UseRealTime();

// Returning size * count tells curl every byte was taken; returning less would end the transfer
// with a write error.
size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

void BM_ReusedCurlHandleGets(benchmark::State& state) {
  const std::string url = Server().Url("/small");
  OpenHttpLibrary();
  // One easy handle for all requests lets curl keep the connection to the server open between
  // them.
  CURL* easy = curl_easy_init();
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Discard);
  for (auto _ : state) {
    for (int i = 0; i < kRequests; ++i) {
      if (curl_easy_perform(easy) != CURLE_OK) {
        state.SkipWithError("request failed");
        curl_easy_cleanup(easy);
        return;
      }
    }
  }
  curl_easy_cleanup(easy);
  state.SetItemsProcessed(state.iterations() * kRequests);
}
BENCHMARK(BM_ReusedCurlHandleGets)->Unit(benchmark::kMillisecond)->UseRealTime();

// What a new connection costs by itself: a new handle per request, on the
// calling thread, without a worker or polling.
void BM_NewCurlHandleGets(benchmark::State& state) {
  const std::string url = Server().Url("/small");
  OpenHttpLibrary();
  for (auto _ : state) {
    for (int i = 0; i < kRequests; ++i) {
      CURL* easy = curl_easy_init();
      curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
      curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Discard);
      const CURLcode code = curl_easy_perform(easy);
      // The handle is freed before the result is checked, so a failed request does not leave it
      // behind.
      curl_easy_cleanup(easy);
      if (code != CURLE_OK) {
        state.SkipWithError("request failed");
        return;
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * kRequests);
}
BENCHMARK(BM_NewCurlHandleGets)->Unit(benchmark::kMillisecond)->UseRealTime();

// Two game modes with 500 rows each, as a long-played game has them.
void FillTables(THiscoreImpl& impl) {
  // Ranks count up from 1 while scores count down from 100000, so each table is already in order:
  // i = 1 gives rank 2, score 99999.
  for (const char* mode : {"classic", "timed"}) {
    THiscoreTable& table = impl.localTables[mode];
    table.name = mode;
    for (int32_t i = 0; i < kMaxLocalEntries; ++i) {
      THiscoreEntry entry;
      entry.rank = i + 1;
      entry.score = 100000 - i;
      entry.name = "player";
      entry.version = "1.0";
      entry.guid = GuidString();
      table.entries.push_back(entry);
    }
  }
}

// Only the XML text is built here, without the cipher, the checksum or any file write.
void BM_PrintHiscoreXml(benchmark::State& state) {
  THiscoreImpl impl(kKey, false);
  FillTables(impl);
  for (auto _ : state) {
    benchmark::DoNotOptimize(HiscoreFileText(impl));
  }
}
BENCHMARK(BM_PrintHiscoreXml)->Unit(benchmark::kMicrosecond);

void BM_SaveHiscoreFile(benchmark::State& state) {
  namespace fs = std::filesystem;
  // An empty path means no scratch folder could be made.
  const fs::path folder = MakeScratchFolder("re50-hiscore-bench");
  if (folder.empty()) {
    state.SkipWithError("no folder");
    return;
  }
  // All file roots point at the scratch folder, so SaveFile writes there.
  SetFileRoots(folder.c_str(), folder.c_str(), folder.c_str());
  SetConfig("encryptionkey", kKey);
  {
    // The seed file is written with the same key before TZtHiscores is built, so that it has two
    // full tables to load.
    THiscoreImpl impl(kKey, true);
    FillTables(impl);
    const std::vector<char> bytes = EncodeHiscoreFile(impl);
    FILE* file = std::fopen((folder / "hiscore.dat").c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }
  TZtHiscores hiscores(true);
  hiscores.SetOption(TZtHiscores::kOptionGameMode, "classic");
  // The classic table must report kMaxLocalEntries rows after loading.
  if (hiscores.GetScoreTable(true) != kMaxLocalEntries) {
    state.SkipWithError("the tables did not load");
  }
  for (auto _ : state) {
    hiscores.SaveFile();
  }
  // The size is that of the file left by the last save.
  state.counters["bytes"] = static_cast<double>(fs::file_size(folder / "hiscore.dat"));
  ClearNameMap();
  fs::remove_all(folder);
}
BENCHMARK(BM_SaveHiscoreFile)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

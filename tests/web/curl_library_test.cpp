// libcurl loaded at the first request: the loader against libraries that are
// missing or are not libcurl, and a request through the engine's HTTP client
// while the library cannot be loaded. A program of its own: the requests here
// need a process in which no request has loaded libcurl yet.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "core/files/name_map.h"
#include "core/log/log.h"
#include "platform/host/http/curl_api.h"
#include "platform/host/http/http_library.h"
#include "platform/http/simple_http.h"
#include "tests/support/http_test_server.h"
#include "tests/support/log_messages.h"
#include "tests/support/scratch_folder.h"

namespace RE50 {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char kMissingLibrary[] = "/nonexistent/libcurl.so.4";

TEST(CurlLibraryTest, LoadsLibcurlAndRefusesWhatIsMissingOrNotLibcurl) {
  const struct {
    const char* name;
    bool loads;
    const char* reason;  // a part of the reason given
  } cases[] = {
      {kCurlLibraryName, true, ""},
      {kMissingLibrary, false, "/nonexistent/libcurl.so.4: cannot open shared object file"},
      {"libz.so.1", false, "libz.so.1 has no function curl_global_init"},
  };
  for (const auto& c : cases) {
    TCurlLibrary library;
    std::string reason;
    EXPECT_EQ(library.Load(c.name, reason), c.loads) << c.name;
    EXPECT_EQ(library.Loaded(), c.loads) << c.name;
    EXPECT_NE(reason.find(c.reason), std::string::npos) << c.name << ": " << reason;
    if (c.loads) {
      EXPECT_NE(library.Api().easy_init, nullptr);
      EXPECT_NE(library.Api().free, nullptr);
    }
  }
}

int32_t WaitForStatus(const TSimpleHttp& http) {
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while (http.GetStatus() == kHttpRunning && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return http.GetStatus();
}

// Without libcurl a request fails with a log line and the program goes on;
// the next request tries the library again.
TEST(CurlLibraryTest, ARequestWithoutLibcurlFailsWithALogLineAndTheNextOneLoadsIt) {
  const fs::path root = MakeScratchFolder("re50-curl");
  ASSERT_FALSE(root.empty());
  SetFileRoots(root.c_str(), root.c_str(), root.c_str());
  SetLogDirectory(root.c_str());
  setenv("no_proxy", "127.0.0.1", 1);
  THttpTestServer server;
  ASSERT_TRUE(server.Start());
  const std::string logLine =
      "ERROR: the HTTP library libcurl could not be loaded (/nonexistent/libcurl.so.4: cannot open shared object "
      "file: No such file or directory); the request failed";

  SetCurlLibraryForTests(kMissingLibrary);
  for (int attempt = 0; attempt < 2; ++attempt) {
    TSimpleHttp http;
    http.Begin(server.Url("/echo").c_str(), true, "");
    http.AddField("a", "1");
    http.Start(kHttpNoCacheWrite);
    EXPECT_EQ(WaitForStatus(http), kHttpFailed);
    EXPECT_EQ(http.GetResult(), nullptr);
  }
  int lines = 0;
  for (const std::string& message : ReadLogMessages(root.string())) {
    lines += message == logLine ? 1 : 0;
  }
  EXPECT_EQ(lines, 2) << "one line for each failed request";

  SetCurlLibraryForTests(kCurlLibraryName);
  TSimpleHttp http;
  http.Begin(server.Url("/echo").c_str(), false, "");
  http.Start(kHttpNoCacheWrite);
  ASSERT_EQ(WaitForStatus(http), kHttpComplete);
  EXPECT_NE(std::string(http.GetResult()).find("method: GET\n"), std::string::npos) << http.GetResult();

  CloseHttpLibrary();
  SetLogDirectory("");
  ClearNameMap();
  std::error_code ignored;
  fs::remove_all(root, ignored);
}

}  // namespace
}  // namespace RE50

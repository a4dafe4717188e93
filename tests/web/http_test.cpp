#include <gtest/gtest.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/files/name_map.h"
#include "core/log/log.h"
#include "core/settings/settings.h"
#include "platform/host/http/curl_api.h"
#include "platform/host/http/http_library.h"
#include "platform/host/http/http_transfer.h"
#include "platform/http/simple_http.h"
#include "tests/support/http_test_server.h"
#include "tests/support/scratch_folder.h"

namespace RE50 {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Polls as the game does once a frame, here every millisecond.
int32_t WaitForStatus(const TSimpleHttp& http, int seconds = 20) {
  const auto deadline = Clock::now() + std::chrono::seconds(seconds);
  while (http.GetStatus() == kHttpRunning && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return http.GetStatus();
}

bool WaitForNoRunningWorker(std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (RunningHttpWorkers() != 0 && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return RunningHttpWorkers() == 0;
}

// A port on which nothing listens: bound once, then closed.
int ClosedPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

// A listener that never accepts, its queue filled by other connections:
// a new connection's handshake goes unanswered, as with a server that is
// down behind a firewall.
struct TBlackHole {
  int listener = -1;
  std::vector<int> fillers;
  int port = 0;

  TBlackHole() {
    listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    listen(listener, 0);
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    for (int i = 0; i < 4; ++i) {
      const int filler = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof(address));
      fillers.push_back(filler);
    }
  }
  ~TBlackHole() {
    for (int filler : fillers) close(filler);
    close(listener);
  }
};

class HttpTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The environment's proxy is used; the test server is local.
    setenv("no_proxy", "127.0.0.1", 1);
    server_ = new THttpTestServer();
    ASSERT_TRUE(server_->Start());
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  void SetUp() override {
    root_ = MakeScratchFolder("re50-http");
    ASSERT_FALSE(root_.empty());
    fs::create_directories(root_ / "user");
    SetFileRoots((root_ / "user").c_str(), (root_ / "user").c_str(), (root_ / "user").c_str());
    SetLogDirectory(root_.c_str());
    SetHttpLimitsForTests(THttpLimits());
    OpenHttpLibrary();
  }
  void TearDown() override {
    CloseHttpLibrary();
    SetHttpLimitsForTests(THttpLimits());
    SetLogDirectory("");
    // The name map remembers where "user:" names were resolved.
    ClearNameMap();
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  std::string Log() const { return ReadText(root_ / "logfile.txt"); }
  static std::string Url(const std::string& path) { return server_->Url(path); }

  // Runs one request to its end and answers the body (or "<status n>").
  static std::string Fetch(TSimpleHttp& http, int32_t flags = kHttpNoCacheWrite) {
    http.Start(flags);
    const int32_t status = WaitForStatus(http);
    if (status != kHttpComplete) {
      return "<status " + std::to_string(status) + ">";
    }
    return http.GetResult() != nullptr ? http.GetResult() : "<null>";
  }

  // A form with a password field, posted to its end.
  static std::string PostPassword(const std::string& url) {
    TSimpleHttp http;
    http.Begin(url.c_str(), true, "");
    http.AddField("password", "secret");
    return Fetch(http);
  }

  static THttpTestServer* server_;
  fs::path root_;
};

THttpTestServer* HttpTest::server_ = nullptr;

TEST(UrlEncodeTest, ReplacesExactlyTheReservedCharacters) {
  const struct {
    const char* value;
    const char* encoded;
  } cases[] = {
      {"a b&c=d", "a%20b%26c%3Dd"},
      {" \"#$%&+,/:;<=>?@[\\]^`{|}",
       "%20%22%23%24%25%26%2B%2C%2F%3A%3B%3C%3D%3E%3F%40%5B%5C%5D%5E%60%7B%7C%7D"},
      {"AZaz09-_.!~*'()", "AZaz09-_.!~*'()"},
      {"caf\xc3\xa9 \xe2\x82\xac", "caf\xc3\xa9%20\xe2\x82\xac"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(std::string(UrlEncode(c.value).CStr()), c.encoded) << c.value;
  }
}

TEST_F(HttpTest, StatusIsFailedWithoutAStartedRequest) {
  TSimpleHttp http;
  EXPECT_EQ(http.GetStatus(), kHttpFailed);
  http.Begin(Url("/echo").c_str(), false, "");
  EXPECT_EQ(http.GetStatus(), kHttpFailed);
  EXPECT_EQ(http.GetResult(), nullptr);
}

TEST_F(HttpTest, GetPutsTheFieldsIntoTheUrl) {
  TSimpleHttp http;
  http.Begin(Url("/echo").c_str(), false, "");
  http.AddFieldInt("a", 1);
  http.AddField("b", "2");
  http.AddField("n&m", "x y=\xc3\xa9");
  const std::string reply = Fetch(http);
  EXPECT_NE(reply.find("method: GET\n"), std::string::npos) << reply;
  EXPECT_NE(reply.find("target: /echo?a=1&b=2&n&m=x%20y%3D\xc3\xa9\n"), std::string::npos) << reply;
  EXPECT_NE(reply.find("user-agent: ztlib\n"), std::string::npos) << reply;
  EXPECT_NE(reply.find("pragma: \n"), std::string::npos) << "a plain GET asks no cache header: " << reply;
}

// The program leaves libcurl's set-up to the first request where that is
// safe beside its other threads: a request opens the library itself.
TEST_F(HttpTest, TheFirstRequestOpensTheLibraryItself) {
  CloseHttpLibrary();
  TSimpleHttp http;
  http.Begin(Url("/echo").c_str(), false, "");
  const std::string reply = Fetch(http);
  EXPECT_NE(reply.find("method: GET\n"), std::string::npos) << reply;
}

TEST_F(HttpTest, PostSendsTheFormBodyWithItsHeaders) {
  const struct {
    std::vector<std::pair<const char*, const char*>> fields;
    const char* body;
  } cases[] = {
      {{{"a", "1"}, {"b", "x&y"}}, "a=1&b=x%26y"},
      {{}, ""},  // an empty POST still sends its header and a length of 0
  };
  for (const auto& c : cases) {
    TSimpleHttp http;
    http.Begin(Url("/echo").c_str(), true, "");
    for (const auto& [name, value] : c.fields) {
      http.AddField(name, value);
    }
    const std::string reply = Fetch(http);
    EXPECT_NE(reply.find("method: POST\ntarget: /echo\n"), std::string::npos) << reply;
    EXPECT_NE(reply.find("pragma: no-cache\n"), std::string::npos) << reply;
    EXPECT_NE(reply.find("content-type: application/x-www-form-urlencoded\n"), std::string::npos) << reply;
    EXPECT_NE(reply.find("content-length: " + std::to_string(std::strlen(c.body)) + "\nbody:\n" + c.body),
              std::string::npos)
        << reply;
  }
}

TEST_F(HttpTest, AnEmptyReplyCompletesWithAnEmptyResult) {
  TSimpleHttp http;
  http.Begin(Url("/empty").c_str(), false, "");
  http.Start(kHttpNoCacheWrite);
  ASSERT_EQ(WaitForStatus(http), kHttpComplete);
  ASSERT_NE(http.GetResult(), nullptr);
  EXPECT_STREQ(http.GetResult(), "");
}

TEST_F(HttpTest, ALargeReplyArrivesWhole) {
  TSimpleHttp http;
  http.Begin(Url("/large/3000000").c_str(), false, "");
  const std::string reply = Fetch(http);
  ASSERT_EQ(reply.size(), 3000000u);
  EXPECT_EQ(reply.substr(2999984), "0123456789abcdef");
}

TEST_F(HttpTest, FailuresEndInStatusTwoWithTheirLogLine) {
  THttpLimits limits;
  limits.maxBodyBytes = 1000;
  SetHttpLimitsForTests(limits);
  const int refused = ClosedPort();
  const struct {
    std::string url;
    bool post;
    const char* logLine;
  } cases[] = {
      {"http://127.0.0.1:" + std::to_string(refused) + "/echo", false, "Error creating connection (InternetOpenUrl) 7"},
      {"http://127.0.0.1:" + std::to_string(refused) + "/echo", true, "Error creating connection (POST) 7"},
      {Url("/status/404"), false, "ERROR: the server answered HTTP status 404; the request failed"},
      {Url("/status/500"), true, "ERROR: the server answered HTTP status 500; the request failed"},
      {Url("/large/5000"), false, "ERROR: the server's reply is larger than 1000 bytes; the request failed"},
      {Url("/redirect/6"), false, nullptr},  // more than 5 redirects
      {"ftp://127.0.0.1/file", false, "Error creating connection (InternetOpenUrl) 1"},
  };
  for (const auto& c : cases) {
    TSimpleHttp http;
    http.Begin(c.url.c_str(), c.post, "");
    EXPECT_EQ(Fetch(http), "<status 2>") << c.url;
    EXPECT_EQ(http.GetResult(), nullptr);
    if (c.logLine != nullptr) {
      EXPECT_NE(Log().find(c.logLine), std::string::npos) << c.url << "\n" << Log();
    }
  }
  EXPECT_EQ(Log().find("error page"), std::string::npos) << "an error page is never kept";
}

// A request that failed because the server answered with an error status
// keeps that status for its owner, and the body when the reply announced a
// short one; a page without an end, a refused connection and a good reply
// have none.
TEST_F(HttpTest, AnErrorReplyKeepsItsStatusAndAShortBody) {
  const struct {
    std::string url;
    int32_t status;
    const char* body;
  } cases[] = {
      {Url("/status/503"), 503, "<html>error page</html>"},
      {Url("/status/404"), 404, "<html>error page</html>"},
      {Url("/endless/500"), 500, ""},
      {"http://127.0.0.1:" + std::to_string(ClosedPort()) + "/echo", 0, ""},
      {Url("/small"), 0, ""},
  };
  for (const auto& c : cases) {
    TSimpleHttp http;
    http.Begin(c.url.c_str(), true, "");
    http.Start(kHttpNoCacheWrite);
    WaitForStatus(http);
    TString body;
    EXPECT_EQ(http.GetErrorStatus(&body), c.status) << c.url;
    EXPECT_STREQ(body.CStr(), c.body) << c.url;
  }
}

TEST_F(HttpTest, RedirectsAreFollowedUpToFive) {
  TSimpleHttp http;
  http.Begin(Url("/redirect/5").c_str(), false, "");
  EXPECT_NE(Fetch(http).find("target: /redirect/0\n"), std::string::npos);
}

// The target as one path segment of the test server's /goto.
std::string Goto(int code, const std::string& target) {
  std::string encoded;
  for (unsigned char c : target) {
    if (std::isalnum(c) || c == '.' || c == '-' || c == '_') {
      encoded += static_cast<char>(c);
    } else {
      char escape[4];
      std::snprintf(escape, sizeof escape, "%%%02X", c);
      encoded += escape;
    }
  }
  return "/goto/" + std::to_string(code) + "/" + encoded;
}

// A form with a password must not leave this computer in clear through a
// redirect: each hop is checked, 307 repeats the POST, 302 fetches.
TEST_F(HttpTest, RedirectsAreCheckedOnEveryHop) {
  const struct {
    std::string path;
    std::string expected;  // a line of the echo, or "<status n>"
  } cases[] = {
      {Goto(307, "http://192.0.2.1/echo"), "<status 2>"},
      {Goto(308, "http://example.invalid/echo"), "<status 2>"},
      {Goto(307, "ftp://127.0.0.1/file"), "<status 2>"},
      {Goto(307, Url("/echo")), "method: POST\n"},
      {Goto(307, "http://localhost:" + std::to_string(server_->Port()) + "/echo"), "body:\npassword=secret"},
      {Goto(302, Url("/echo")), "method: GET\n"},
      {Goto(303, "/echo"), "method: GET\n"},
  };
  for (const auto& c : cases) {
    const std::string reply = PostPassword(Url(c.path));
    EXPECT_NE(reply.find(c.expected), std::string::npos) << c.path << ": " << reply;
  }
  EXPECT_NE(Log().find("ERROR: the server sent the request on to http://192.0.2.1, which is neither https nor this "
                       "computer, or leaves https; the request failed"),
            std::string::npos)
      << Log();
  EXPECT_EQ(Log().find("secret"), std::string::npos);
}

// An error reply whose body comes short of its stated length is the
// server's answer all the same: its status stands and what came of the body
// is kept, at once when the server closes or resets the connection, and
// within a few seconds of the status line when it holds the connection open
// (also with its headers unfinished, and at the end of a redirect). The
// request's own time and the stall limit (a minute each here) never come
// into it.
TEST_F(HttpTest, AnErrorReplyCutShortKeepsItsStatusAndWhatCame) {
  THttpLimits limits;
  limits.stallSeconds = 60;
  SetHttpLimitsForTests(limits);
  SetConfig("httptimeout", "60");
  const std::string sent = "<hiscore><message>Down for repairs</message></hiscore>";
  const std::string held = Url("/cut/503/200/held");
  const struct {
    std::string url;
    bool post;
    // Null: a reset may overtake the bytes before it, so that less came.
    const char* body;
  } cases[] = {
      {Url("/cut/503/200/closed"), true, sent.c_str()},
      {Url("/cut/503/200/reset"), true, nullptr},
      {held, true, sent.c_str()},
      {held, false, sent.c_str()},
      {Url(Goto(307, held)), true, sent.c_str()},
      {Url(Goto(302, held)), true, sent.c_str()},
      {Url("/status-line/503"), true, ""},
  };
  for (const auto& c : cases) {
    TSimpleHttp http;
    http.Begin(c.url.c_str(), c.post, "");
    const auto started = Clock::now();
    http.Start(kHttpNoCacheWrite);
    EXPECT_EQ(WaitForStatus(http, 45), kHttpFailed) << c.url;
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(30)) << c.url;
    TString body;
    EXPECT_EQ(http.GetErrorStatus(&body), 503) << c.url;
    if (c.body != nullptr) {
      EXPECT_STREQ(body.CStr(), c.body) << c.url;
    } else {
      EXPECT_EQ(sent.rfind(body.CStr(), 0), 0u) << c.url << ": " << body.CStr();
    }
  }
  SetConfig("httptimeout", "");
  EXPECT_NE(Log().find("ERROR: the server answered HTTP status 503; the request failed"), std::string::npos) << Log();
  EXPECT_NE(Log().find("HTTP: the server's error reply came with 54 of the 200 bytes it announced; its status stands"),
            std::string::npos)
      << Log();
}

// Whether a failed request was answered by a server, for every way it
// fails: a reply whose content came short of its stated length (closed,
// reset), an error status, a reply that runs past the request's time (also
// one whose headers never end), one too large, a redirect the request may not
// follow; against no server at all, or none that answers in time. A content cut short is never the result, nor
// an error status, and the log says how much of it came.
TEST_F(HttpTest, AFailedRequestSaysWhetherTheServerAnswered) {
  THttpLimits limits;
  limits.maxBodyBytes = 1000;
  limits.connectTimeoutSeconds = 1;
  SetHttpLimitsForTests(limits);
  // Room for the status line to come on a loaded machine.
  SetConfig("httptimeout", "5");
  TBlackHole hole;
  const struct {
    std::string url;
    bool answered;
    int32_t errorStatus;
  } cases[] = {
      {Url("/cut/200/300/closed"), true, 0},
      {Url("/cut/200/300/reset"), true, 0},
      {Url(Goto(307, Url("/cut/200/300/closed"))), true, 0},
      {Url("/trickle"), true, 0},
      {Url("/status-line/200"), true, 0},
      {Url("/large/5000"), true, 0},
      {Url(Goto(307, "http://192.0.2.1/echo")), true, 0},
      {Url("/status/503"), true, 503},
      {"http://127.0.0.1:" + std::to_string(ClosedPort()) + "/echo", false, 0},
      {"http://127.0.0.1:" + std::to_string(hole.port) + "/echo", false, 0},
      {Url("/small"), false, 0},
  };
  for (const auto& c : cases) {
    TSimpleHttp http;
    http.Begin(c.url.c_str(), true, "");
    const std::string result = Fetch(http);
    EXPECT_EQ(result, c.url == Url("/small") ? "ok" : "<status 2>") << c.url;
    EXPECT_EQ(http.ServerAnswered(), c.answered) << c.url;
    EXPECT_EQ(http.GetErrorStatus(), c.errorStatus) << c.url;
  }
  SetConfig("httptimeout", "");
  EXPECT_NE(Log().find("HTTP: the server's reply came with 54 of the 300 bytes it announced; the request failed"),
            std::string::npos)
      << Log();
}

// A proxy from the environment never sees plain http, which only goes to
// this computer.
TEST_F(HttpTest, PlainHttpToThisComputerNeverGoesThroughAProxy) {
  const std::string proxy = Url("");
  setenv("http_proxy", proxy.c_str(), 1);
  unsetenv("no_proxy");
  for (const std::string& url : {Url("/echo"), "http://localhost:" + std::to_string(server_->Port()) + "/echo"}) {
    const std::string reply = PostPassword(url);
    EXPECT_EQ(reply.rfind("method: POST", 0), 0u) << url << ": " << reply;
  }
  unsetenv("http_proxy");
  setenv("no_proxy", "127.0.0.1", 1);
}

// An error page that never ends, and a reply of one byte a second, end the
// request: the first as its first bytes come, refused since it announces no
// length the client would take (not read on until the bound of an error
// reply's body), the second at the request's time limit. What the transfer
// ends with tells which: a clock could not, on a loaded machine.
TEST_F(HttpTest, NeverEndingRepliesEndTheRequest) {
  const std::atomic<bool> going{false};
  THttpTransfer endless;
  endless.url = Url("/endless/500");
  const THttpTransferResult refused = RunHttpTransfer(endless, going);
  EXPECT_EQ(refused.outcome, EHttpOutcome::HttpError);
  EXPECT_EQ(refused.httpCode, 500);
  EXPECT_EQ(refused.curlCode, CURLE_WRITE_ERROR) << "its body was not refused but waited for";
  EXPECT_EQ(refused.body, "") << "a body of no stated length is never kept";
  EXPECT_EQ(refused.shortBodyAnnounced, -1);

  TSimpleHttp http;
  http.Begin(Url("/endless/500").c_str(), false, "");
  EXPECT_EQ(Fetch(http), "<status 2>");
  TString body("unread");
  EXPECT_EQ(http.GetErrorStatus(&body), 500);
  EXPECT_STREQ(body.CStr(), "");
  EXPECT_NE(Log().find("ERROR: the server answered HTTP status 500; the request failed"), std::string::npos);

  THttpTransfer trickle;
  trickle.url = Url("/trickle");
  trickle.requestSeconds = 2;
  const THttpTransferResult late = RunHttpTransfer(trickle, going);
  EXPECT_EQ(late.outcome, EHttpOutcome::TransferFailed);
  EXPECT_EQ(late.httpCode, 200);
  EXPECT_EQ(late.curlCode, CURLE_OPERATION_TIMEDOUT);
  EXPECT_TRUE(late.timedOut) << "ended by the request's time, not by a stall";
  EXPECT_EQ(late.body, "") << "what came of a content that did not end is not kept";

  SetConfig("httptimeout", "2");
  http.Begin(Url("/trickle").c_str(), false, "");
  EXPECT_EQ(Fetch(http), "<status 2>");
  SetConfig("httptimeout", "");
  EXPECT_EQ(http.GetErrorStatus(), 0);
  EXPECT_NE(Log().find("ERROR: the server's reply took longer than 2 seconds; the request failed"), std::string::npos)
      << Log();
}

TEST_F(HttpTest, TheOutputFileGetsTheBodyAndAnErrorPageNothing) {
  TSimpleHttp http;
  http.Begin(Url("/large/100").c_str(), false, "user:downloads/body.bin");
  http.Start(kHttpNoCacheWrite);
  ASSERT_EQ(WaitForStatus(http), kHttpComplete);
  EXPECT_EQ(http.GetResult(), nullptr) << "the body went to the file";
  EXPECT_EQ(ReadText(root_ / "user" / "downloads" / "body.bin").size(), 100u);

  http.Begin(Url("/status/404").c_str(), false, "user:missing.bin");
  http.Start(kHttpNoCacheWrite);
  EXPECT_EQ(WaitForStatus(http), kHttpFailed);
  EXPECT_FALSE(fs::exists(root_ / "user" / "missing.bin"));

  fs::create_directories(root_ / "user" / "taken");
  http.Begin(Url("/small").c_str(), false, "user:taken");
  http.Start(kHttpNoCacheWrite);
  EXPECT_EQ(WaitForStatus(http), kHttpOutputFileFailed) << "a folder cannot be written as a file";
}

// A server that sends a few bytes and then nothing: letting go of the
// request (a new Begin, the owner's end, the engine's shutdown) stops it at
// once, without the 30 s stall timeout.
TEST_F(HttpTest, AStalledReplyEndsAtOnceWhenReleased) {
  {
    TSimpleHttp http;
    http.Begin(Url("/stall").c_str(), false, "");
    http.Start(kHttpNoCacheWrite);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_EQ(http.GetStatus(), kHttpRunning);
    const auto released = Clock::now();
    http.Begin(Url("/echo").c_str(), false, "");
    EXPECT_TRUE(WaitForNoRunningWorker(std::chrono::milliseconds(1000)));
    EXPECT_LT(Clock::now() - released, std::chrono::milliseconds(1000));
  }
  auto* owner = new TSimpleHttp();
  owner->Begin(Url("/stall").c_str(), false, "");
  owner->Start(kHttpNoCacheWrite);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // Shutdown while the owner still holds its request.
  const auto closing = Clock::now();
  CloseHttpLibrary();
  EXPECT_LT(Clock::now() - closing, std::chrono::milliseconds(1000));
  EXPECT_EQ(HttpWorkerCount(), 0u);
  EXPECT_EQ(owner->GetStatus(), kHttpFailed);
  delete owner;
}

TEST_F(HttpTest, AStalledReplyTimesOut) {
  THttpLimits limits;
  limits.stallSeconds = 1;
  SetHttpLimitsForTests(limits);
  TSimpleHttp http;
  http.Begin(Url("/stall").c_str(), false, "");
  http.Start(kHttpNoCacheWrite);
  EXPECT_EQ(WaitForStatus(http, 10), kHttpFailed);
}

TEST_F(HttpTest, AServerThatNeverAnswersTheConnectionTimesOut) {
  THttpLimits limits;
  limits.connectTimeoutSeconds = 1;
  SetHttpLimitsForTests(limits);
  TBlackHole hole;
  TSimpleHttp http;
  http.Begin(("http://127.0.0.1:" + std::to_string(hole.port) + "/echo").c_str(), true, "");
  const auto started = Clock::now();
  EXPECT_EQ(Fetch(http), "<status 2>");
  EXPECT_LT(Clock::now() - started, std::chrono::seconds(5));
  EXPECT_NE(Log().find("Error creating connection (POST) 28"), std::string::npos) << Log();
}

TEST_F(HttpTest, ANewStartDoesNotWaitForTheOldRequest) {
  TSimpleHttp http;
  http.Begin(Url("/stall").c_str(), false, "");
  http.Start(kHttpNoCacheWrite);
  http.Begin(Url("/small").c_str(), false, "");
  EXPECT_EQ(Fetch(http), "ok");
}

class HttpsTest : public HttpTest {
 protected:
  static void SetUpTestSuite() {
    setenv("no_proxy", "127.0.0.1", 1);
    certificates_ = MakeScratchFolder("re50-cert");
    ASSERT_FALSE(certificates_.empty());
    ASSERT_TRUE(MakeSelfSignedCertificate(certificates_));
    server_ = new THttpTestServer();
    ASSERT_TRUE(server_->Start(certificates_ + "/cert.pem", certificates_ + "/key.pem"));
  }
  static void TearDownTestSuite() {
    HttpTest::TearDownTestSuite();
    std::error_code ignored;
    fs::remove_all(certificates_, ignored);
  }
  static void TrustTheTestCertificate() {
    THttpLimits limits;
    limits.certificateAuthorityFile = certificates_ + "/cert.pem";
    SetHttpLimitsForTests(limits);
  }
  static std::string certificates_;
};

std::string HttpsTest::certificates_;

TEST_F(HttpsTest, ASelfSignedCertificateIsRefused) {
  for (int32_t flags : {int32_t{kHttpNoCacheWrite}, kHttpNoCacheWrite | kHttpIgnoreCertificateName}) {
    TSimpleHttp http;
    http.Begin(Url("/echo").c_str(), true, "");
    EXPECT_EQ(Fetch(http, flags), "<status 2>");
  }
  EXPECT_NE(Log().find("Error creating connection (HTTPS) 60"), std::string::npos) << Log();
  EXPECT_NE(Log().find("HTTP: a request asked to accept a certificate made for another name"), std::string::npos);
}

// A request sent over TLS never goes on in clear, not even to this computer.
TEST_F(HttpsTest, ARedirectNeverLeavesTls) {
  TrustTheTestCertificate();
  THttpTestServer plain;
  ASSERT_TRUE(plain.Start());
  const struct {
    std::string path;
    std::string expected;
  } cases[] = {
      {Goto(307, plain.Url("/echo")), "<status 2>"},
      {Goto(302, plain.Url("/echo")), "<status 2>"},
      {Goto(307, Url("/echo")), "method: POST\n"},
  };
  for (const auto& c : cases) {
    const std::string reply = PostPassword(Url(c.path));
    EXPECT_NE(reply.find(c.expected), std::string::npos) << c.path << ": " << reply;
  }
  EXPECT_NE(Log().find("ERROR: the server sent the request on to http://127.0.0.1"), std::string::npos) << Log();
}

TEST_F(HttpsTest, ATrustedCertificateIsAcceptedAlsoWithAnUpperCaseScheme) {
  TrustTheTestCertificate();
  std::string url = Url("/echo");
  url.replace(0, 5, "HTTPS");
  for (const std::string& address : {Url("/echo"), url}) {
    TSimpleHttp http;
    http.Begin(address.c_str(), false, "");
    http.AddField("a", "1");
    const std::string reply = Fetch(http);
    EXPECT_NE(reply.find("target: /echo?a=1\n"), std::string::npos) << address << reply;
    EXPECT_NE(reply.find("pragma: no-cache\n"), std::string::npos) << "a secure request: " << reply;
  }
}

}  // namespace
}  // namespace RE50

/*
 * Tests the free service functions against a recording host that stores clipboard text, opened
 * addresses and the quit code instead of reaching a platform. The fixture installs that host in
 * SetUp and restores the previous one in TearDown, so each test sees only its own calls. The cases
 * fix which addresses LaunchBrowser hands on and require IsBrowsableUrl to agree with it. The last
 * test shows that with no host installed every call returns without effect.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/services/engine_services.h"
#include "core/services/service_host.h"

namespace RE50 {
namespace {

// Records what the services ask of the platform.
class TRecordingHost : public TServiceHost {
 public:
  bool SetClipboardText(const TString& text) override {
    clipboard = text.CStr();
    return true;
  }
  bool GetClipboardText(TString& text) override {
    text = clipboard.c_str();
    // readable lets a test make the read fail while text is still stored, to show that a failed
    // read yields an empty string rather than the stored text.
    return readable;
  }
  bool OpenUrl(const TString& url) override {
    opened.push_back(url.CStr());
    return true;
  }
  void PostQuit(int exitCode) override { quitCode = exitCode; }

  std::string clipboard;
  bool readable = true;
  std::vector<std::string> opened;
  // -1 marks that PostQuit never reached the host.
  int quitCode = -1;
};

class ServiceHost : public testing::Test {
 protected:
  void SetUp() override { previous_ = SetServiceHost(&host); }
  void TearDown() override { SetServiceHost(previous_); }
  TRecordingHost host;

 private:
  TServiceHost* previous_ = nullptr;
};

TEST_F(ServiceHost, LaunchBrowserOpensOnlyHttpAndHttpsAddresses) {
  struct Case {
    const char* url;
    bool opened;
  };
  // The scheme is matched without regard to case but must be followed by "//" and a host. Other
  // schemes, a missing scheme, leading or inner spaces, a line break and the empty string are all
  // refused.
  const Case cases[] = {
      {"http://example.com/", true},
      {"https://example.com/path?q=1&r=%20", true},
      {"HTTPS://Example.com", true},
      {"https://", false},
      {"http:/example.com", false},
      {"httpx://example.com", false},
      {"ftp://example.com", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"example.com", false},
      {" https://example.com", false},
      {"https://example.com/ a", false},
      {"https://example.com/\n--help", false},
      {"", false},
  };
  // opened is cleared per case so a count of 1 proves this case alone was launched, and the
  // IsBrowsableUrl check keeps the predicate and the launch in agreement.
  for (const Case& c : cases) {
    host.opened.clear();
    LaunchBrowser(c.url);
    EXPECT_EQ(host.opened.size(), c.opened ? 1u : 0u) << c.url;
    EXPECT_EQ(IsBrowsableUrl(c.url), c.opened) << c.url;
  }
}

TEST_F(ServiceHost, ClipboardAndQuitGoThroughTheHost) {
  EXPECT_TRUE(StringToClipboard("Grüße"));
  EXPECT_EQ(host.clipboard, "Grüße");
  EXPECT_STREQ(ClipboardToString().CStr(), "Grüße");
  host.readable = false;
  EXPECT_TRUE(ClipboardToString().IsEmpty());
  PostQuit(3);
  EXPECT_EQ(host.quitCode, 3);
}

TEST(NoServiceHost, OperationsFailQuietlyWithoutAPlatform) {
  TServiceHost* previous = SetServiceHost(nullptr);
  EXPECT_FALSE(StringToClipboard("text"));
  EXPECT_TRUE(ClipboardToString().IsEmpty());
  LaunchBrowser("https://example.com");
  PostQuit(0);
  OnOutOfVideoMemory();
  SetServiceHost(previous);
}

}  // namespace
}  // namespace RE50

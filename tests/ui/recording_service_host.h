#pragma once
#include <string>
#include <vector>

#include "core/services/service_host.h"

namespace RE50 {

// A service host that keeps the clipboard in memory and writes down the
// addresses it is asked to open and where typed text was placed. Installed
// for its lifetime in place of the platform's.
class TRecordingServiceHost : public TServiceHost {
 public:
  TRecordingServiceHost() : previous_(SetServiceHost(this)) {}
  ~TRecordingServiceHost() override { SetServiceHost(previous_); }
  TRecordingServiceHost(const TRecordingServiceHost&) = delete;
  TRecordingServiceHost& operator=(const TRecordingServiceHost&) = delete;

  bool SetClipboardText(const TString& text) override {
    clipboard = text;
    return true;
  }
  bool GetClipboardText(TString& text) override {
    text = clipboard;
    return true;
  }
  bool OpenUrl(const TString& url) override {
    opened.emplace_back(url.CStr());
    return true;
  }
  void SetTextInputRect(const TRect& rect) override { inputRects.push_back(rect); }

  TString clipboard;
  std::vector<std::string> opened;
  std::vector<TRect> inputRects;

 private:
  TServiceHost* previous_;
};

}  // namespace RE50

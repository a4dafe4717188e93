/*
 * Sends the engine's platform services (clipboard, browser, quit, text input placement) to
 * whichever TServiceHost is installed, or to a built-in default host whose methods log, do nothing
 * or answer failure. SetServiceHost swaps the pointer atomically, and every service call loads it
 * again through Host(), so a host installed, replaced or removed takes effect at the next call.
 * LaunchBrowser filters addresses with IsBrowsableUrl before any host sees them.
 */
#include "core/services/service_host.h"

#include <atomic>

#include "core/log/log.h"
#include "core/services/engine_services.h"

namespace RE50 {

namespace {

// Answers for every operation while no platform has installed its host.
TServiceHost gNoHost;
// Null means the default host; an installed host is not owned here.
std::atomic<TServiceHost*> gHost{nullptr};

TServiceHost& Host() {
  TServiceHost* host = gHost.load(std::memory_order_acquire);
  return host ? *host : gNoHost;
}

bool StartsWithNoCase(const char* text, const char* prefix) {
  for (; *prefix; ++text, ++prefix) {
    char c = *text;
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
    if (c != *prefix) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool TServiceHost::SetClipboardText(const TString&) {
  LogWrite("StringToClipboard: no platform clipboard is available yet");
  return false;
}

bool TServiceHost::GetClipboardText(TString& text) {
  LogWrite("ClipboardToString: no platform clipboard is available yet");
  text = TString();
  return false;
}

bool TServiceHost::OpenUrl(const TString& url) {
  LogFormat("LaunchBrowser: no platform browser is available yet for %s", url);
  return false;
}

void TServiceHost::PostQuit(int exitCode) {
  LogFormat("PostQuit(%d): no platform main loop is running yet", exitCode);
}

TServiceHost* SetServiceHost(TServiceHost* host) {
  return gHost.exchange(host, std::memory_order_acq_rel);
}

bool IsBrowsableUrl(const TString& url) {
  const char* text = url.CStr();
  size_t schemeLength;
  if (StartsWithNoCase(text, "https://")) {
    schemeLength = 8;
  } else if (StartsWithNoCase(text, "http://")) {
    schemeLength = 7;
  } else {
    return false;
  }
  if (text[schemeLength] == '\0') {
    return false;
  }
  // The address goes to another program as one argument: a space or a
  // control character has no place in it.
  for (const char* c = text; *c; ++c) {
    const unsigned char byte = static_cast<unsigned char>(*c);
    // Covers space, tab, newline and DEL; bytes above 0x7F pass, so UTF-8 text is allowed.
    if (byte <= ' ' || byte == 0x7F) {
      return false;
    }
  }
  return true;
}

void PostQuit(int exitCode) {
  Host().PostQuit(exitCode);
}

void OnOutOfVideoMemory() {}

bool StringToClipboard(const TString& text) {
  return Host().SetClipboardText(text);
}

TString ClipboardToString() {
  TString text;
  // On failure a fresh empty string is returned, whatever the host left in text.
  if (!Host().GetClipboardText(text)) {
    return TString();
  }
  return text;
}

void SetTextInputRect(const TRect& rect) {
  Host().SetTextInputRect(rect);
}

void LaunchBrowser(const TString& url) {
  if (!IsBrowsableUrl(url)) {
    LogFormat("ERROR: LaunchBrowser opens only http and https addresses, not %s", url);
    return;
  }
  Host().OpenUrl(url);
}

}  // namespace RE50

#include "platform/host/http/http_transfer.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "platform/host/http/curl_api.h"
#include "platform/host/http/http_library.h"

namespace RE50 {
namespace {

constexpr long kMaxRedirects = 5;
// How long the transfer loop sleeps at most while nothing happens: the
// longest a released or shut-down request goes on.
constexpr int kPollMilliseconds = 50;

// Hosts that never go through a proxy: this computer.
constexpr const char* kNoProxyHosts = "localhost,127.0.0.0/8,::1";

using TClock = std::chrono::steady_clock;

struct TTransferState {
  const TCurlApi* api = nullptr;
  const std::atomic<bool>* abort = nullptr;
  CURL* easy = nullptr;
  size_t maxBodyBytes = 0;
  bool tooLarge = false;
  TClock::time_point deadline;
  // Set when the status of a reply that is not the content has come: its
  // body is waited for until then and no longer.
  std::optional<TClock::time_point> bodyDeadline;
  bool bodyBoundReached = false;
  std::string body;
};

bool ShouldStop(const TTransferState& state) {
  return state.abort->load(std::memory_order_acquire) || IsHttpShuttingDown();
}

bool IsSuccessCode(long code) { return code >= 200 && code < 300; }
bool IsRedirectCode(long code) { return code == 301 || code == 302 || code == 303 || code == 307 || code == 308; }
// A final reply that is not the content: a redirect or an error. (1xx
// replies are interim; libcurl reads on past them.)
bool IsOtherThanContent(long code) { return code >= 300; }
bool IsErrorCode(long code) { return code >= 400; }

// The length an error reply announced when its body may be taken, that is
// when it fits the error limit; -1 otherwise: a body of no stated length
// could run for ever.
curl_off_t TakenErrorBodyLength(const TTransferState& state) {
  curl_off_t announced = -1;
  state.api->easy_getinfo(state.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
  const bool fits =
      announced >= 0 && static_cast<size_t>(announced) <= std::min(kMaxErrorBodyBytes, state.maxBodyBytes);
  return fits ? announced : -1;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* state = static_cast<TTransferState*>(user);
  const size_t bytes = size * count;
  long code = 0;
  state->api->easy_getinfo(state->easy, CURLINFO_RESPONSE_CODE, &code);
  // A redirect's page is never taken for the body, nor an error page that
  // could run for ever: neither is read on.
  if (IsRedirectCode(code)) {
    return CURL_WRITEFUNC_ERROR;
  }
  if (!IsSuccessCode(code)) {
    if (TakenErrorBodyLength(*state) < 0 || bytes > kMaxErrorBodyBytes - state->body.size()) {
      state->body.clear();
      return CURL_WRITEFUNC_ERROR;
    }
    state->body.append(data, bytes);
    return bytes;
  }
  if (bytes > state->maxBodyBytes - state->body.size()) {
    state->tooLarge = true;
    return CURL_WRITEFUNC_ERROR;
  }
  state->body.append(data, bytes);
  return bytes;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return ShouldStop(*static_cast<TTransferState*>(user)) ? 1 : 0;
}

// Each handle goes back through the library that made it.
struct TEasyDeleter {
  const TCurlApi* api;
  void operator()(CURL* easy) const { api->easy_cleanup(easy); }
};
struct TMultiDeleter {
  const TCurlApi* api;
  void operator()(CURLM* multi) const { api->multi_cleanup(multi); }
};
struct TListDeleter {
  const TCurlApi* api;
  void operator()(curl_slist* list) const { api->slist_free_all(list); }
};
struct TUrlDeleter {
  const TCurlApi* api;
  void operator()(CURLU* url) const { api->url_cleanup(url); }
};
struct TCurlTextDeleter {
  const TCurlApi* api;
  void operator()(char* text) const { api->free(text); }
};

// The URL's scheme and host as libcurl itself reads them (lower case, an
// IPv6 host in brackets); false when it cannot be read.
bool SchemeAndHost(const TCurlApi& api, const std::string& url, std::string& scheme, std::string& host) {
  std::unique_ptr<CURLU, TUrlDeleter> parsed(api.url(), TUrlDeleter{&api});
  if (!parsed || api.url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
    return false;
  }
  char* part = nullptr;
  if (api.url_get(parsed.get(), CURLUPART_SCHEME, &part, 0) != CURLUE_OK) return false;
  std::unique_ptr<char, TCurlTextDeleter> schemeText(part, TCurlTextDeleter{&api});
  if (api.url_get(parsed.get(), CURLUPART_HOST, &part, 0) != CURLUE_OK) return false;
  std::unique_ptr<char, TCurlTextDeleter> hostText(part, TCurlTextDeleter{&api});
  scheme = schemeText.get();
  host = hostText.get();
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return std::tolower(c); });
  return true;
}

bool IsLoopbackName(const std::string& host) {
  if (host == "localhost" || host == "[::1]") return true;
  // libcurl has already brought an IPv4 address to four decimal parts.
  unsigned parts[4];
  char end = 0;
  return std::sscanf(host.c_str(), "%3u.%3u.%3u.%3u%c", &parts[0], &parts[1], &parts[2], &parts[3], &end) == 4 &&
         parts[0] == 127 && parts[1] <= 255 && parts[2] <= 255 && parts[3] <= 255;
}

// Whether a redirect from one URL to the next may be followed: https, or
// plain http to this computer; never from https down to http.
bool IsRedirectAllowed(const TCurlApi& api, const std::string& from, const std::string& to, std::string& target) {
  std::string fromScheme;
  std::string fromHost;
  std::string scheme;
  std::string host;
  if (!SchemeAndHost(api, to, scheme, host)) {
    target = "an unreadable URL";
    return false;
  }
  target = scheme + "://" + host;
  const bool fromSecure = SchemeAndHost(api, from, fromScheme, fromHost) && fromScheme == "https";
  if (scheme == "https") return true;
  return scheme == "http" && !fromSecure && IsLoopbackName(host);
}

// The proxy list of the environment's no_proxy with this computer added.
std::string NoProxyList() {
  std::string list = kNoProxyHosts;
  for (const char* name : {"no_proxy", "NO_PROXY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') {
      list += ',';
      list += value;
      break;
    }
  }
  return list;
}

void SetHopOptions(const TCurlApi& api, CURL* easy, const std::string& url, bool post, const std::string& body) {
  api.easy_setopt(easy, CURLOPT_URL, url.c_str());
  std::string scheme;
  std::string host;
  // Plain http is for this computer alone: no proxy may see it.
  const bool plain = SchemeAndHost(api, url, scheme, host) && scheme == "http";
  api.easy_setopt(easy, CURLOPT_PROXY, plain ? "" : nullptr);
  if (post) {
    api.easy_setopt(easy, CURLOPT_POST, 1L);
    api.easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    api.easy_setopt(easy, CURLOPT_POSTFIELDS, body.c_str());
  } else {
    api.easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  }
}

void SetOptions(const TCurlApi& api, CURL* easy, const THttpLimits& limits, curl_slist* headers, TTransferState* state,
                const std::string& noProxy) {
  api.easy_setopt(easy, CURLOPT_USERAGENT, "ztlib");
  api.easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  api.easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  // Redirects are followed here, one checked hop at a time.
  api.easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  api.easy_setopt(easy, CURLOPT_NOPROXY, noProxy.c_str());
  api.easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  api.easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!limits.certificateAuthorityFile.empty()) {
    api.easy_setopt(easy, CURLOPT_CAINFO, limits.certificateAuthorityFile.c_str());
  }
  api.easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, static_cast<long>(limits.connectTimeoutSeconds));
  api.easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
  api.easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.stallSeconds));
  api.easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(state->maxBodyBytes));
  if (headers != nullptr) {
    api.easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  }
  api.easy_setopt(easy, CURLOPT_WRITEFUNCTION, &OnBody);
  api.easy_setopt(easy, CURLOPT_WRITEDATA, state);
  api.easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  api.easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &OnProgress);
  api.easy_setopt(easy, CURLOPT_XFERINFODATA, state);
}

// Whether the body of a reply that is not the content has been waited for
// long enough: kReplyBodySeconds from the moment its status was seen.
bool IsPastBodyBound(const TCurlApi& api, CURL* easy, TTransferState& state) {
  if (!state.bodyDeadline) {
    long code = 0;
    api.easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
    if (!IsOtherThanContent(code)) {
      return false;
    }
    state.bodyDeadline = TClock::now() + std::chrono::seconds(kReplyBodySeconds);
  }
  return TClock::now() >= *state.bodyDeadline;
}

// Notes a body that came short of the length its reply announced (-1: none).
void NoteShortBody(THttpTransferResult& result, curl_off_t announced, size_t came) {
  if (announced >= 0 && came < static_cast<size_t>(announced)) {
    result.shortBodyAnnounced = announced;
    result.shortBodyCame = came;
  }
}

// Drives the one transfer through a multi handle, so that the abort flag is
// seen within kPollMilliseconds even while the server sends nothing (the
// progress callback alone may wait a second between calls).
CURLcode Drive(const TCurlApi& api, CURL* easy, TTransferState& state, bool& aborted) {
  std::unique_ptr<CURLM, TMultiDeleter> multi(api.multi_init(), TMultiDeleter{&api});
  if (!multi || api.multi_add_handle(multi.get(), easy) != CURLM_OK) {
    return CURLE_OUT_OF_MEMORY;
  }
  state.bodyDeadline.reset();
  state.bodyBoundReached = false;
  CURLcode result = CURLE_OK;
  for (;;) {
    int running = 0;
    if (api.multi_perform(multi.get(), &running) != CURLM_OK) {
      result = CURLE_RECV_ERROR;
      break;
    }
    int queued = 0;
    if (CURLMsg* message = api.multi_info_read(multi.get(), &queued)) {
      if (message->msg == CURLMSG_DONE) {
        result = message->data.result;
        break;
      }
    }
    if (ShouldStop(state)) {
      aborted = true;
      result = CURLE_ABORTED_BY_CALLBACK;
      break;
    }
    if (TClock::now() >= state.deadline) {
      result = CURLE_OPERATION_TIMEDOUT;
      break;
    }
    if (IsPastBodyBound(api, easy, state)) {
      state.bodyBoundReached = true;
      result = CURLE_OPERATION_TIMEDOUT;
      break;
    }
    if (api.multi_poll(multi.get(), nullptr, 0, kPollMilliseconds, nullptr) != CURLM_OK) {
      result = CURLE_RECV_ERROR;
      break;
    }
  }
  api.multi_remove_handle(multi.get(), easy);
  return result;
}

}  // namespace

THttpTransferResult RunHttpTransfer(const THttpTransfer& transfer, const std::atomic<bool>& abort) {
  THttpTransferResult result;
  const TCurlApi* loaded = AcquireCurl(result.libraryError);
  if (loaded == nullptr) {
    result.outcome = EHttpOutcome::NoLibrary;
    result.curlCode = CURLE_FAILED_INIT;
    return result;
  }
  const TCurlApi& api = *loaded;
  const THttpLimits limits = GetHttpLimits();
  std::unique_ptr<CURL, TEasyDeleter> easy(api.easy_init(), TEasyDeleter{&api});
  if (!easy) {
    result.curlCode = CURLE_FAILED_INIT;
    return result;
  }
  std::unique_ptr<curl_slist, TListDeleter> headers(nullptr, TListDeleter{&api});
  for (const std::string& line : transfer.headers) {
    curl_slist* longer = api.slist_append(headers.get(), line.c_str());
    if (longer == nullptr) {
      result.curlCode = CURLE_OUT_OF_MEMORY;
      return result;
    }
    (void)headers.release();
    headers.reset(longer);
  }
  TTransferState state;
  state.api = &api;
  state.abort = &abort;
  state.easy = easy.get();
  state.maxBodyBytes = transfer.maxBodyBytes > 0 ? std::min(transfer.maxBodyBytes, limits.maxBodyBytes)
                                                 : limits.maxBodyBytes;
  result.maxBodyBytes = state.maxBodyBytes;
  const int32_t seconds = transfer.requestSeconds > 0 ? transfer.requestSeconds : limits.requestSeconds;
  state.deadline = TClock::now() + std::chrono::seconds(seconds);
  const std::string noProxy = NoProxyList();
  SetOptions(api, easy.get(), limits, headers.get(), &state, noProxy);

  std::string url = transfer.url;
  bool post = transfer.post;
  bool aborted = false;
  CURLcode code = CURLE_OK;
  for (long hop = 0;; ++hop) {
    SetHopOptions(api, easy.get(), url, post, transfer.body);
    state.body.clear();
    code = Drive(api, easy.get(), state, aborted);
    result.httpCode = 0;
    api.easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &result.httpCode);
    // A redirect whose page was refused, or not waited for, still names
    // where it leads.
    const bool headersRead = code == CURLE_OK || code == CURLE_WRITE_ERROR || state.bodyBoundReached;
    if (aborted || !IsRedirectCode(result.httpCode) || !headersRead) {
      break;
    }
    char* location = nullptr;
    api.easy_getinfo(easy.get(), CURLINFO_REDIRECT_URL, &location);
    if (location == nullptr) {
      break;
    }
    if (hop >= kMaxRedirects) {
      code = CURLE_TOO_MANY_REDIRECTS;
      break;
    }
    std::string next = location;
    if (!IsRedirectAllowed(api, url, next, result.refusedTarget)) {
      result.redirectRefused = true;
      break;
    }
    result.refusedTarget.clear();
    // As browsers do: 307 and 308 repeat the request, the others fetch.
    if (result.httpCode != 307 && result.httpCode != 308) {
      post = false;
    }
    url = std::move(next);
  }
  result.curlCode = code;
  result.tooLarge = state.tooLarge || code == CURLE_FILESIZE_EXCEEDED;
  result.timedOut = code == CURLE_OPERATION_TIMEDOUT && TClock::now() >= state.deadline;
  // A reply outside 2xx not read to its end (its body refused, announced
  // larger than the body limit, or not waited for) is still the server's
  // answer, and an error status is whatever came after it.
  const bool stoppedReading =
      IsOtherThanContent(result.httpCode) &&
      (code == CURLE_WRITE_ERROR || code == CURLE_FILESIZE_EXCEEDED || state.bodyBoundReached);
  if (aborted || code == CURLE_ABORTED_BY_CALLBACK) {
    result.outcome = EHttpOutcome::Aborted;
  } else if (code == CURLE_OK && IsSuccessCode(result.httpCode)) {
    result.outcome = EHttpOutcome::Complete;
    result.body = std::move(state.body);
  } else if (code == CURLE_OK || IsErrorCode(result.httpCode) || stoppedReading || result.redirectRefused) {
    result.outcome = EHttpOutcome::HttpError;
    if (!result.redirectRefused) {
      // A redirect's page is never taken, so it cannot come short.
      const curl_off_t announced = IsRedirectCode(result.httpCode) ? -1 : TakenErrorBodyLength(state);
      NoteShortBody(result, announced, state.body.size());
      result.body = std::move(state.body);
    }
  } else if (result.httpCode == 0) {
    result.outcome = EHttpOutcome::ConnectionFailed;
  } else {
    result.outcome = EHttpOutcome::TransferFailed;
    // What came of a content that broke off is not kept: only how much.
    if (IsSuccessCode(result.httpCode) && !result.tooLarge) {
      curl_off_t announced = -1;
      api.easy_getinfo(easy.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
      NoteShortBody(result, announced, state.body.size());
    }
  }
  return result;
}

}  // namespace RE50

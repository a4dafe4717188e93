#include "platform/host/http/http_transfer.h"

#include <curl/curl.h>

#include <memory>

#include "platform/host/http/http_library.h"

namespace RE50 {
namespace {

constexpr long kMaxRedirects = 5;
// How long the transfer loop sleeps at most while nothing happens: the
// longest a released or shut-down request goes on.
constexpr int kPollMilliseconds = 50;

struct TTransferState {
  const std::atomic<bool>* abort = nullptr;
  CURL* easy = nullptr;
  size_t maxBodyBytes = 0;
  bool tooLarge = false;
  std::string body;
};

bool ShouldStop(const TTransferState& state) {
  return state.abort->load(std::memory_order_acquire) || IsHttpShuttingDown();
}

bool IsSuccessCode(long code) { return code >= 200 && code < 300; }

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* state = static_cast<TTransferState*>(user);
  const size_t bytes = size * count;
  long code = 0;
  curl_easy_getinfo(state->easy, CURLINFO_RESPONSE_CODE, &code);
  // An error page is read and dropped, so that the connection stays usable;
  // it is never taken for the body.
  if (!IsSuccessCode(code)) {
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

struct TEasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct TMultiDeleter {
  void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct TListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

void SetOptions(CURL* easy, const THttpTransfer& transfer, const THttpLimits& limits, curl_slist* headers,
                TTransferState* state) {
  curl_easy_setopt(easy, CURLOPT_URL, transfer.url.c_str());
  curl_easy_setopt(easy, CURLOPT_USERAGENT, "ztlib");
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!limits.certificateAuthorityFile.empty()) {
    curl_easy_setopt(easy, CURLOPT_CAINFO, limits.certificateAuthorityFile.c_str());
  }
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, static_cast<long>(limits.connectTimeoutSeconds));
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.stallSeconds));
  curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBodyBytes));
  if (transfer.post) {
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(transfer.body.size()));
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, transfer.body.c_str());
  }
  if (headers != nullptr) {
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  }
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &OnBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, state);
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &OnProgress);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, state);
}

// Drives the one transfer through a multi handle, so that the abort flag is
// seen within kPollMilliseconds even while the server sends nothing (the
// progress callback alone may wait a second between calls).
CURLcode Drive(CURL* easy, const TTransferState& state, bool& aborted) {
  std::unique_ptr<CURLM, TMultiDeleter> multi(curl_multi_init());
  if (!multi || curl_multi_add_handle(multi.get(), easy) != CURLM_OK) {
    return CURLE_OUT_OF_MEMORY;
  }
  CURLcode result = CURLE_OK;
  for (;;) {
    int running = 0;
    if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
      result = CURLE_RECV_ERROR;
      break;
    }
    int queued = 0;
    if (CURLMsg* message = curl_multi_info_read(multi.get(), &queued)) {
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
    if (curl_multi_poll(multi.get(), nullptr, 0, kPollMilliseconds, nullptr) != CURLM_OK) {
      result = CURLE_RECV_ERROR;
      break;
    }
  }
  curl_multi_remove_handle(multi.get(), easy);
  return result;
}

}  // namespace

THttpTransferResult RunHttpTransfer(const THttpTransfer& transfer, const std::atomic<bool>& abort) {
  THttpTransferResult result;
  const THttpLimits limits = GetHttpLimits();
  std::unique_ptr<CURL, TEasyDeleter> easy(curl_easy_init());
  if (!easy) {
    result.curlCode = CURLE_FAILED_INIT;
    return result;
  }
  std::unique_ptr<curl_slist, TListDeleter> headers;
  for (const std::string& line : transfer.headers) {
    curl_slist* longer = curl_slist_append(headers.get(), line.c_str());
    if (longer == nullptr) {
      result.curlCode = CURLE_OUT_OF_MEMORY;
      return result;
    }
    (void)headers.release();
    headers.reset(longer);
  }
  TTransferState state;
  state.abort = &abort;
  state.easy = easy.get();
  state.maxBodyBytes = limits.maxBodyBytes;
  SetOptions(easy.get(), transfer, limits, headers.get(), &state);

  bool aborted = false;
  const CURLcode code = Drive(easy.get(), state, aborted);
  result.curlCode = code;
  curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &result.httpCode);
  result.tooLarge = state.tooLarge || code == CURLE_FILESIZE_EXCEEDED;
  if (aborted || code == CURLE_ABORTED_BY_CALLBACK) {
    result.outcome = EHttpOutcome::Aborted;
  } else if (code == CURLE_OK && IsSuccessCode(result.httpCode)) {
    result.outcome = EHttpOutcome::Complete;
    result.body = std::move(state.body);
  } else if (code == CURLE_OK) {
    result.outcome = EHttpOutcome::HttpError;
  } else if (result.httpCode == 0) {
    result.outcome = EHttpOutcome::ConnectionFailed;
  } else {
    result.outcome = EHttpOutcome::TransferFailed;
  }
  return result;
}

}  // namespace RE50

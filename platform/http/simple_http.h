#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "core/base/engine_string.h"

namespace RE50 {

// Request status, as TSimpleHttp::GetStatus answers it.
enum EHttpStatus : int32_t {
  kHttpRunning = 0,
  kHttpComplete = 1,
  kHttpFailed = 2,
  kHttpOutputFileFailed = 3,
};

// Start flags.
enum EHttpStartFlags : int32_t {
  // A plain GET does not go into a local cache (there is none here).
  kHttpNoCacheWrite = 1,
  // Asked to accept a certificate for another name: never honoured.
  kHttpIgnoreCertificateName = 2,
};

// One started request: the worker thread's record. The owner and the worker
// share it; the last of the two to let go frees it, so the result stays
// readable for the owner as long as it keeps the request, and a worker never
// has to wait for its owner.
class THttpRequest {
 public:
  std::string url;
  std::string outputFile;
  std::string headerText;
  std::string body;
  int32_t flags = 0;
  bool post = false;
  // The largest reply body taken; 0: the transport's limit.
  size_t maxBodyBytes = 0;

  // The body received; only read by the owner after it has seen status 1.
  std::string result;
  // When the server answered with an error status: that status and the
  // body it kept (see THttpTransfer); read by the owner after it has seen
  // status 2.
  int32_t errorStatus = 0;
  std::string errorBody;
  // The request failed after a server had answered it: with an error
  // status, or with a reply that did not come whole (see
  // TSimpleHttp::ServerAnswered); read by the owner after it has seen
  // status 2.
  bool serverAnswered = false;
  // Set by the owner when it no longer needs the request: the transfer
  // stops at once.
  std::atomic<bool> released{false};
  // Written last by the worker, with release order.
  std::atomic<int32_t> status{kHttpRunning};

  // The worker's whole job: the transfer, then the result into memory or
  // the output file, then the status.
  void RunRequest();
};

// A one-request-at-a-time HTTP/HTTPS form client whose transfer runs on a
// worker thread; the owner starts a request and polls its status each frame.
// Calling order: Begin, AddField/AddFieldInt, Start, GetStatus until it is
// not 0, then GetResult. Main thread only.
class TSimpleHttp {
 public:
  TSimpleHttp();
  virtual ~TSimpleHttp();
  TSimpleHttp(const TSimpleHttp&) = delete;
  TSimpleHttp& operator=(const TSimpleHttp&) = delete;

  // Lets the current request go and prepares a new one. An empty output
  // file name keeps the body in memory.
  void Begin(const TString& url, bool post, const TString& outputFile);
  // The value is encoded (UrlEncode); the name is sent as it is.
  void AddField(const TString& name, const TString& value);
  void AddFieldInt(const TString& name, int32_t value);
  void Start(int32_t flags);
  // The largest reply body this owner's requests take, for a protocol whose
  // replies are known to be small; 0 (the start): the transport's limit,
  // which no owner can widen. A larger reply fails as a too large one does.
  void SetMaxBodyBytes(size_t bytes) { m_maxBodyBytes = bytes; }

  // The current request's status; 2 when there is none.
  int32_t GetStatus() const;
  // The body received, NUL-terminated, when the status is 1 and the body was
  // kept in memory; null otherwise. Valid until the next Begin, Start or the
  // destruction.
  const char* GetResult() const;
  // When the current request failed because the server answered with an
  // HTTP error status: that status (404, 503, ...), and in body, when given,
  // what came of the reply's body (empty unless it announced a length of at
  // most kMaxErrorBodyBytes; possibly less than that length when the reply
  // was cut short or held open). 0 when the request did not fail so, is
  // running or there is none: no server answered, or it answered well.
  int32_t GetErrorStatus(TString* body = nullptr) const;
  // Whether the current request failed after a server had answered it (its
  // status line came): with an error status (GetErrorStatus), or with a
  // reply that could not be taken whole (its body cut short, reset, stalled
  // or out of time, larger than taken, or sent on where the request may not
  // go). Nothing of such a reply is the result. False while the request
  // runs, when it completed, when there is none, and when no server
  // answered.
  bool ServerAnswered() const;

 private:
  void Release();

  TString m_url;
  TString m_outputFile;
  TString m_formBody;
  // Nothing sets it in this system: every POST carries the form header.
  TString m_headerText;
  bool m_firstField = true;
  bool m_post = false;
  size_t m_maxBodyBytes = 0;
  std::shared_ptr<THttpRequest> m_request;
};

// Replaces exactly the 24 characters of a form value that a server could
// read as syntax (blank " # $ % & + , / : ; < = > ? @ [ \ ] ^ ` { | }) by
// "%XX" with upper-case digits; every other character, non-ASCII ones as
// their UTF-8 bytes, stays as it is.
TString UrlEncode(const TString& value);

}  // namespace RE50

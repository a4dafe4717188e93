#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace RE50 {

// One HTTP or HTTPS request as libcurl runs it on the calling thread; the
// first one loads libcurl.
//
// Every transfer: agent "ztlib"; the proxy the environment names
// (http_proxy, https_proxy, no_proxy) in place of the system's
// preconfigured one, but never for this computer (localhost, 127.0.0.0/8,
// ::1) and never for plain http; http and https only; peers verified
// against the system's certificate store (VERIFYPEER 1, VERIFYHOST 2); the
// limits of GetHttpLimits.
//
// At most 5 redirects are followed, each checked before it is: the new URL
// must be https, or plain http to this computer, and a request that went
// over https never goes on over plain http. 307 and 308 repeat the request
// with its body; 301, 302 and 303 turn a POST into a GET. A redirect's page
// is not read further than its first bytes, nor is an error reply's (outside
// 2xx) unless it announces a length of at most kMaxErrorBodyBytes: the
// server's own words on why it refused are kept, a page that could run for
// ever is not.
//
// Once a status of 400 or more has come, the request's result is that
// error, whatever the body then does (cut short, reset, held open, too
// large): the server has answered. The body of a reply that is not the
// content (3xx and up) is waited for kReplyBodySeconds from its status at
// most, apart from the request's own time; of an error reply's body, what
// came by then is kept.
// The most of an error reply's body that is kept: a server's message and its
// markup, never a whole site's error page.
constexpr size_t kMaxErrorBodyBytes = 16 * 1024;
// How long the body of a redirect or an error reply is waited for after its
// status line: a server's few words come at once, and one that announces a
// body and holds the connection must not keep the player waiting for the
// request's whole time to learn that it refused.
constexpr int32_t kReplyBodySeconds = 3;

struct THttpTransfer {
  std::string url;
  bool post = false;
  // The body of a POST, sent as it is (also when empty: a POST always sends
  // its length and headers).
  std::string body;
  // Whole header lines, "Name: value".
  std::vector<std::string> headers;
  // The whole request's time limit in seconds; 0: the limits' default.
  int32_t requestSeconds = 0;
  // The largest reply body taken; 0, or more than the limits allow: the
  // limits' own.
  size_t maxBodyBytes = 0;
};

enum class EHttpOutcome {
  Complete,          // a 2xx reply, its whole body received
  ConnectionFailed,  // no reply came: refused, unresolved, TLS refused, timed out
  HttpError,         // the server answered with a code outside 2xx
  TransferFailed,    // a reply without an error status broke off, stalled or
                     // was too large, or redirected too often
  Aborted,           // the caller let go of the request, or the library closes
  NoLibrary,         // libcurl could not be loaded or set up
};

struct THttpTransferResult {
  EHttpOutcome outcome = EHttpOutcome::ConnectionFailed;
  // libcurl's code (CURLcode) and the reply's status code (0 without one).
  int curlCode = 0;
  long httpCode = 0;
  bool tooLarge = false;
  // The body size the transfer was held to.
  size_t maxBodyBytes = 0;
  // The request ran out of its whole time.
  bool timedOut = false;
  // A redirect was refused; the scheme and host it pointed to (the rest of
  // the URL may carry form fields and is not kept).
  bool redirectRefused = false;
  std::string refusedTarget;
  // Why libcurl could not be loaded or set up (NoLibrary).
  std::string libraryError;
  // The body of a 2xx reply, or what came of the body of an error reply
  // (HttpError with the server's status) that announced a length within
  // kMaxErrorBodyBytes; else empty.
  std::string body;
  // The length a reply announced when less of its body came: an error reply
  // taken as above (cut short, or held past kReplyBodySeconds), or a 2xx
  // reply that broke off, stalled or ran out of time (TransferFailed, its
  // body not kept); -1 otherwise. With it, how many bytes of the body came.
  int64_t shortBodyAnnounced = -1;
  size_t shortBodyCame = 0;
};

// Runs the transfer to its end. abort is read between every step of the
// transfer (at least every 50 ms, also while a server stalls); when it is
// set, or the library is closing, the transfer stops at once.
THttpTransferResult RunHttpTransfer(const THttpTransfer& transfer, const std::atomic<bool>& abort);

}  // namespace RE50

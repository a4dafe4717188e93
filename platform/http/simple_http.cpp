#include "platform/http/simple_http.h"

#include <strings.h>

#include <cstring>
#include <utility>
#include <vector>

#include "core/files/file.h"
#include "core/log/log.h"
#include "core/settings/settings.h"
#include "platform/host/http/http_library.h"
#include "platform/host/http/http_transfer.h"

namespace RE50 {
namespace {

constexpr const char* kFormContentType = "Content-Type: application/x-www-form-urlencoded";
constexpr const char* kNoCache = "Pragma: no-cache";
constexpr const char* kReservedCharacters = " \"#$%&+,/:;<=>?@[\\]^`{|}";

// The scheme is read without regard to case: "HTTPS:" is TLS too.
bool IsSecureUrl(const std::string& url) { return strncasecmp(url.c_str(), "https:", 6) == 0; }

// The kind of request as the connection error lines name it.
const char* ConnectionKind(bool secure, bool post) {
  if (secure) {
    return "HTTPS";
  }
  return post ? "POST" : "InternetOpenUrl";
}

std::vector<std::string> RequestHeaders(const THttpRequest& request, bool secure) {
  std::vector<std::string> headers;
  if (secure || request.post) {
    headers.emplace_back(kNoCache);
  }
  if (request.post) {
    headers.emplace_back(request.headerText.empty() ? kFormContentType : request.headerText);
  }
  return headers;
}

// Writes the whole body to the output file; false when the file cannot be
// opened or takes fewer bytes.
bool WriteOutputFile(const std::string& name, const std::string& body) {
  TFile* file = OpenFile(name.c_str(), 1);
  if (file == nullptr) {
    return false;
  }
  const int32_t size = static_cast<int32_t>(body.size());
  const bool written = file->Write(body.data(), size) == size;
  FileClose(file);
  return written;
}

// The whole request's time limit: the setting "httptimeout" in seconds
// when it holds a positive number, else the transfer layer's default.
int32_t RequestSeconds() {
  const int32_t configured = GetConfig("httptimeout", "0").ToInt();
  return configured > 0 ? configured : GetHttpLimits().requestSeconds;
}

// The request's status once the transfer has ended. Connection failures,
// error replies, oversized replies and replies that came short of their
// stated length say so in the log; a reply that broke off without one does
// not, and a released request is nobody's concern any more.
int32_t StatusOf(const THttpTransferResult& result, const THttpRequest& request) {
  switch (result.outcome) {
    case EHttpOutcome::Complete:
      break;
    case EHttpOutcome::ConnectionFailed:
      LogFormat("Error creating connection (%s) %d", ConnectionKind(IsSecureUrl(request.url), request.post),
                result.curlCode);
      return kHttpFailed;
    case EHttpOutcome::HttpError:
      if (result.redirectRefused) {
        // Only the scheme and host: the rest may carry form fields.
        LogWrite(TString::Format("ERROR: the server sent the request on to %s, which is neither https nor this "
                                 "computer, or leaves https; the request failed",
                                 result.refusedTarget.c_str()));
        return kHttpFailed;
      }
      LogFormat("ERROR: the server answered HTTP status %d; the request failed", static_cast<int32_t>(result.httpCode));
      if (result.shortBodyAnnounced >= 0) {
        LogFormat("HTTP: the server's error reply came with %d of the %d bytes it announced; its status stands",
                  static_cast<int32_t>(result.shortBodyCame), static_cast<int32_t>(result.shortBodyAnnounced));
      }
      return kHttpFailed;
    case EHttpOutcome::TransferFailed:
      if (result.timedOut) {
        LogFormat("ERROR: the server's reply took longer than %d seconds; the request failed", RequestSeconds());
        return kHttpFailed;
      }
      if (result.tooLarge) {
        LogFormat("ERROR: the server's reply is larger than %d bytes; the request failed",
                  static_cast<int32_t>(result.maxBodyBytes));
      } else if (result.shortBodyAnnounced >= 0) {
        LogFormat("HTTP: the server's reply came with %d of the %d bytes it announced; the request failed",
                  static_cast<int32_t>(result.shortBodyCame), static_cast<int32_t>(result.shortBodyAnnounced));
      }
      return kHttpFailed;
    case EHttpOutcome::Aborted:
      return kHttpFailed;
    case EHttpOutcome::NoLibrary:
      LogWrite(TString::Format("ERROR: the HTTP library libcurl could not be loaded (%s); the request failed",
                               result.libraryError.c_str()));
      return kHttpFailed;
  }
  return kHttpComplete;
}

}  // namespace

void THttpRequest::RunRequest() {
  const bool secure = IsSecureUrl(url);
  if (secure && (flags & kHttpIgnoreCertificateName) != 0) {
    LogWrite("HTTP: a request asked to accept a certificate made for another name; the name is checked all the same");
  }
  THttpTransfer transfer;
  transfer.url = url;
  transfer.post = post;
  transfer.body = body;
  transfer.headers = RequestHeaders(*this, secure);
  transfer.requestSeconds = RequestSeconds();
  transfer.maxBodyBytes = maxBodyBytes;
  THttpTransferResult outcome = RunHttpTransfer(transfer, released);

  int32_t finalStatus = StatusOf(outcome, *this);
  serverAnswered = outcome.outcome == EHttpOutcome::HttpError || outcome.outcome == EHttpOutcome::TransferFailed;
  if (outcome.outcome == EHttpOutcome::HttpError && !outcome.redirectRefused) {
    errorStatus = static_cast<int32_t>(outcome.httpCode);
    errorBody = std::move(outcome.body);
  }
  if (finalStatus == kHttpComplete) {
    if (outputFile.empty()) {
      result = std::move(outcome.body);
    } else if (!WriteOutputFile(outputFile, outcome.body)) {
      finalStatus = kHttpOutputFileFailed;
    }
  }
  // Last: the owner reads the result only once it sees status 1.
  status.store(finalStatus, std::memory_order_release);
}

TSimpleHttp::TSimpleHttp() = default;

TSimpleHttp::~TSimpleHttp() { Release(); }

void TSimpleHttp::Release() {
  if (m_request) {
    m_request->released.store(true, std::memory_order_release);
    m_request.reset();
  }
}

void TSimpleHttp::Begin(const TString& url, bool post, const TString& outputFile) {
  OpenHttpLibrary();
  Release();
  m_url = url;
  m_post = post;
  m_outputFile = outputFile;
  m_formBody = TString();
  m_headerText = TString();
  m_firstField = true;
}

void TSimpleHttp::AddField(const TString& name, const TString& value) {
  TString& target = m_post ? m_formBody : m_url;
  if (m_post) {
    if (!m_firstField) {
      target.AppendChar('&');
    }
  } else {
    target.AppendChar(m_firstField ? '?' : '&');
  }
  target.Append(name);
  target.AppendChar('=');
  target.Append(UrlEncode(value));
  m_firstField = false;
}

void TSimpleHttp::AddFieldInt(const TString& name, int32_t value) { AddField(name, TString::Format("%d", value)); }

void TSimpleHttp::Start(int32_t flags) {
  OpenHttpLibrary();
  Release();
  auto request = std::make_shared<THttpRequest>();
  request->url = m_url.CStr();
  request->outputFile = m_outputFile.CStr();
  request->headerText = m_headerText.CStr();
  request->body.assign(m_formBody.CStr(), static_cast<size_t>(m_formBody.ByteLength()));
  request->flags = flags;
  request->post = m_post;
  request->maxBodyBytes = m_maxBodyBytes;
  StartHttpWorker([request] { request->RunRequest(); });
  m_request = std::move(request);
}

int32_t TSimpleHttp::GetStatus() const {
  return m_request ? m_request->status.load(std::memory_order_acquire) : kHttpFailed;
}

const char* TSimpleHttp::GetResult() const {
  if (!m_request || m_request->status.load(std::memory_order_acquire) != kHttpComplete ||
      !m_request->outputFile.empty()) {
    return nullptr;
  }
  return m_request->result.c_str();
}

int32_t TSimpleHttp::GetErrorStatus(TString* body) const {
  if (!m_request || m_request->status.load(std::memory_order_acquire) != kHttpFailed) {
    return 0;
  }
  if (body != nullptr) {
    *body = TString::FromBytes(m_request->errorBody.data(), m_request->errorBody.size());
  }
  return m_request->errorStatus;
}

bool TSimpleHttp::ServerAnswered() const {
  return m_request && m_request->status.load(std::memory_order_acquire) == kHttpFailed &&
         m_request->serverAnswered;
}

TString UrlEncode(const TString& value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  // Built as bytes: a character of several bytes is copied one byte at a
  // time, which a TString would take for broken UTF-8.
  std::string encoded;
  encoded.reserve(static_cast<size_t>(value.ByteLength()));
  for (const char* at = value.CStr(); *at != '\0'; ++at) {
    const unsigned char byte = static_cast<unsigned char>(*at);
    if (std::strchr(kReservedCharacters, byte) != nullptr) {
      encoded += '%';
      encoded += kDigits[byte >> 4];
      encoded += kDigits[byte & 15];
    } else {
      encoded += *at;
    }
  }
  return TString::FromBytes(encoded.data(), encoded.size());
}

}  // namespace RE50

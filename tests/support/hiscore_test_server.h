#pragma once
#include <map>
#include <string>
#include <vector>

#include "tests/support/http_test_server.h"

namespace RE50 {

// One request as the test server's hiscore endpoint logged it: "action",
// "document" (the deciphered score or medals document) and "field.<name>"
// texts, and the lists "fields" (names in order) and "errors".
struct THiscoreRequest {
  std::map<std::string, std::string> texts;
  std::map<std::string, std::vector<std::string>> lists;

  std::string Text(const std::string& name) const;
  bool Has(const std::string& name) const { return texts.count(name) != 0; }
  std::vector<std::string> List(const std::string& name) const;
};

// The HTTP test server with its "/go/hiscore" endpoint, deciphering with the
// key text given (the cipher's normalized 12-character form).
class THiscoreTestServer {
 public:
  bool Start(const std::string& folder, const std::string& keyText, const std::string& certificateFile = "",
             const std::string& keyFile = "");
  void Stop() { server_.Stop(); }
  std::string Url() const { return server_.Url("/go/hiscore"); }
  int Port() const { return server_.Port(); }

  // The reply to the next request (in the order queued), with its HTTP
  // status.
  void Queue(const std::string& reply, int status = 200);
  // How a reply cut short ends: the server closes the connection, resets
  // it, or holds it open until the client goes.
  enum class ECutEnd { kClosed, kReset, kHeld };
  // The same, announcing a body of the given length of which only the reply
  // comes; then the connection ends as given.
  void QueueCut(const std::string& reply, int status, size_t announced, ECutEnd end);
  // Every request logged so far.
  std::vector<THiscoreRequest> Requests() const;

 private:
  THttpTestServer server_;
  std::string folder_;
  int queued_ = 0;
};

}  // namespace RE50

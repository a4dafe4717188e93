#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

namespace RE50 {

// Runs tests/support/http_test_server.py on Debian's python3 for the length
// of one test or benchmark: 127.0.0.1 only, on a port the system picks. The
// server ends when this object closes its input (or after 900 s on its own).
class THttpTestServer {
 public:
  THttpTestServer() = default;
  ~THttpTestServer();
  THttpTestServer(const THttpTestServer&) = delete;
  THttpTestServer& operator=(const THttpTestServer&) = delete;

  // Plain HTTP, or HTTPS with the certificate and key files given; extra
  // arguments go to the server as they are.
  bool Start(const std::string& certificateFile = "", const std::string& keyFile = "",
             const std::vector<std::string>& extraArguments = {});
  void Stop();

  int Port() const { return port_; }
  // "http://127.0.0.1:<port><path>" (or "https://...").
  std::string Url(const std::string& path) const;

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  int port_ = 0;
  bool tls_ = false;
};

// Makes a self-signed certificate for 127.0.0.1 with the openssl tool: the
// files "cert.pem" and "key.pem" in the folder. False when openssl failed.
bool MakeSelfSignedCertificate(const std::string& folder);

}  // namespace RE50

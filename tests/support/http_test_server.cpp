/*
 * Starts helper programs with posix_spawn and talks to them over pipes. THttpTestServer runs the
 * Python server script, learns its port from the first line it prints, and keeps the write end of
 * the server's input pipe open. Stop closes that end and waits for the process to exit.
 * MakeSelfSignedCertificate runs openssl the same way and judges it by its exit status.
 */
#include "tests/support/http_test_server.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

extern char** environ;

namespace RE50 {
namespace {

// Starts the program with the arguments (no shell); the child's input,
// output and error output are the given descriptors (-1 keeps ours). Answers
// the child's id.
pid_t Spawn(const std::vector<std::string>& arguments, int input, int output, int errors = -1) {
  // The casts only satisfy posix_spawn's char* array; the strings live until the call returns.
  std::vector<char*> argv;
  for (const std::string& argument : arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (input >= 0) {
    posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
  }
  if (output >= 0) {
    posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
  }
  if (errors >= 0) {
    posix_spawn_file_actions_adddup2(&actions, errors, STDERR_FILENO);
  }
  pid_t pid = -1;
  // posix_spawn does no PATH search, so callers pass full paths such as /usr/bin/python3.
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
    pid = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

int WaitFor(pid_t pid) {
  int status = 0;
  // Retries while waitpid fails, as when a signal interrupts it with EINTR.
  while (waitpid(pid, &status, 0) < 0) {
  }
  return status;
}

}  // namespace

THttpTestServer::~THttpTestServer() { Stop(); }

bool THttpTestServer::Start(const std::string& certificateFile, const std::string& keyFile) {
  Stop();
  int toServer[2];
  int fromServer[2];
  // O_CLOEXEC keeps the pipe ends out of the child except where dup2 places them on its standard
  // descriptors, so the child holds no stray copy of the input's write end.
  if (pipe2(toServer, O_CLOEXEC) != 0) {
    return false;
  }
  if (pipe2(fromServer, O_CLOEXEC) != 0) {
    close(toServer[0]);
    close(toServer[1]);
    return false;
  }
  std::vector<std::string> arguments = {"/usr/bin/python3", RE50_HTTP_TEST_SERVER};
  tls_ = !certificateFile.empty();
  if (tls_) {
    arguments.insert(arguments.end(), {"--cert", certificateFile, "--key", keyFile});
  }
  pid_ = Spawn(arguments, toServer[0], fromServer[1]);
  // The child owns these ends now; if the parent kept fromServer[1], a server that died before
  // printing would leave the read below waiting forever.
  close(toServer[0]);
  close(fromServer[1]);
  input_ = toServer[1];
  // The first line is "port <n>".
  std::string line;
  char byte = 0;
  // Reads one byte at a time up to the newline, at most 64 bytes, so nothing after the first line
  // is consumed. If the spawn failed, the pipe has no writer and the read ends at once.
  while (line.size() < 64 && read(fromServer[0], &byte, 1) == 1 && byte != '\n') {
    line.push_back(byte);
  }
  close(fromServer[0]);
  if (pid_ < 0 || std::sscanf(line.c_str(), "port %d", &port_) != 1) {
    Stop();
    return false;
  }
  return true;
}

void THttpTestServer::Stop() {
  if (input_ >= 0) {
    close(input_);
    input_ = -1;
  }
  if (pid_ > 0) {
    // No signal is sent; closing input_ above is what ends the server.
    WaitFor(pid_);
    pid_ = -1;
  }
  port_ = 0;
}

std::string THttpTestServer::Url(const std::string& path) const {
  return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + path;
}

bool MakeSelfSignedCertificate(const std::string& folder) {
  const std::vector<std::string> arguments = {
      "/usr/bin/openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
      "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
      "-keyout", folder + "/key.pem", "-out", folder + "/cert.pem"};
  int quiet[2];
  if (pipe2(quiet, O_CLOEXEC) != 0) {
    return false;
  }
  // openssl's progress dots go to a pipe we drain and drop.
  const pid_t pid = Spawn(arguments, -1, quiet[1], quiet[1]);
  close(quiet[1]);
  char buffer[256];
  // Draining until every writer is gone keeps openssl from blocking on a full pipe.
  while (read(quiet[0], buffer, sizeof(buffer)) > 0) {
  }
  close(quiet[0]);
  if (pid < 0) {
    return false;
  }
  const int status = WaitFor(pid);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace RE50

#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace RE50 {

struct TCurlApi;

// libcurl's process-wide state and the HTTP worker threads.
//
// libcurl is loaded and set up (curl_global_init) by the first transfer
// that needs it, on its worker thread, and set down (curl_global_cleanup)
// at shutdown: running transfers are told to stop, every worker is joined,
// and only then is the library cleaned up. OpenHttpLibrary lets requests
// run again after a close; a program without the engine (a tool, a test)
// may call it itself, and calling it again is harmless.
void OpenHttpLibrary();
void CloseHttpLibrary();
// libcurl's functions, the library loaded and set up at the first call;
// nullptr and the reason when it cannot be loaded or set up (the next call
// tries again).
const TCurlApi* AcquireCurl(std::string& reason);
// The test seam: the library name or path the next load takes, while no
// libcurl has been loaded yet.
void SetCurlLibraryForTests(const std::string& nameOrPath);
// True from the start of CloseHttpLibrary until the next OpenHttpLibrary:
// transfers check it and stop at once.
bool IsHttpShuttingDown();

// Runs the work on a new thread that CloseHttpLibrary joins. Threads that
// have ended are joined here, so they do not pile up.
void StartHttpWorker(std::function<void()> work);
// Workers started and not yet joined (those still running, and those ended
// since the last start).
size_t HttpWorkerCount();
// Workers whose work has not ended yet.
size_t RunningHttpWorkers();

// The limits every transfer runs under. A caller cannot widen them; tests
// shorten the timeouts and name a certificate authority of their own.
struct THttpLimits {
  // Giving up on a server that does not answer the connection.
  int32_t connectTimeoutSeconds = 15;
  // A transfer slower than 1 byte per second for this long is cut.
  int32_t stallSeconds = 30;
  // The whole request, redirects included, ends after this long however
  // the server trickles its bytes, unless the caller gives its own time.
  int32_t requestSeconds = 60;
  // A reply body larger than this fails instead of filling memory.
  size_t maxBodyBytes = 16u << 20;
  // Empty: the system's certificate store. Set only by tests.
  std::string certificateAuthorityFile;
};
THttpLimits GetHttpLimits();
// The test seam: replaces the limits for the transfers started afterwards.
void SetHttpLimitsForTests(const THttpLimits& limits);

}  // namespace RE50

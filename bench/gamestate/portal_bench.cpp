// The portal link's costs over a socketpair, each against the bare socket
// work it rests on:
//  - posting the 33-byte "GameEnd" call (five 12-byte records through the
//    platform's host socket) against one send of the call's bytes;
//  - a number from the host to the game's "windowmessage" state (the
//    socket's reader thread, the main loop's wake and the portal handler)
//    against a bare socketpair round trip.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "core/engine/engine.h"
#include "core/engine/engine_main.h"
#include "core/gamestate/builtin_handlers.h"
#include "core/gamestate/game_state.h"
#include "core/gamestate/portal_link.h"
#include "core/settings/settings.h"
#include "platform/host/framework/host_framework.h"
#include "platform/platform.h"
#include "tests/support/scratch_folder.h"

namespace RE50 {
namespace {

int gWindowMessages = 0;

// Ahead of the portal handler, which takes the host's numbers.
class TCounter : public TGameStateHandler {
 public:
  bool HandleEvent(const char* key, const char*) override {
    if (std::strcmp(key, "windowmessage") == 0) {
      ++gWindowMessages;
    }
    return false;
  }
};

const char kGameEnd[] = "GameEnd(\"<gamedata></gamedata>\")";

// The engine with a Qwix portal handler, its platform on the game's end of a
// pair; answers the host's end. Made once for the whole program.
int HostEnd() {
  static const int host = [] {
    const std::string folder = MakeScratchFolder("re50-portal-bench");
    if (!folder.empty()) {
      setenv("XDG_DATA_HOME", folder.c_str(), 1);
    }
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    SetConfig("gamename", "PortalBench");
    TPlatform* platform = CreatePlatform("", 1, true);
    platform->SetupDirectories(platform->gameName);
    new TEngine(platform);
    platform->RegisterFrameworkCallbacks();
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET, 0, pair) != 0 || !platform->SetHostWindow(pair[1])) {
      std::abort();
    }
    ResetPortalLink();
    TGameState::Instance();
    AddGameStateHandler(new TCounter());
    CreateQwixHandler();
    return pair[0];
  }();
  return host;
}

void Drain(int descriptor, int records) {
  unsigned char buffer[64];
  for (int i = 0; i < records; ++i) {
    recv(descriptor, buffer, sizeof(buffer), 0);
  }
}

void BM_PostGameEndCall(benchmark::State& state) {
  const int host = HostEnd();
  const TString call(kGameEnd);
  for (auto _ : state) {
    PostPortalCall(call, false);
    Drain(host, 5);
  }
}
BENCHMARK(BM_PostGameEndCall);

void BM_SendCallBytes(benchmark::State& state) {
  int pair[2];
  socketpair(AF_UNIX, SOCK_SEQPACKET, 0, pair);
  for (auto _ : state) {
    send(pair[1], kGameEnd, sizeof(kGameEnd), MSG_DONTWAIT | MSG_NOSIGNAL);
    Drain(pair[0], 1);
  }
  close(pair[0]);
  close(pair[1]);
}
BENCHMARK(BM_SendCallBytes);

void BM_HostNumberToWindowMessage(benchmark::State& state) {
  const int host = HostEnd();
  THostFramework& framework = GetEngine()->GetPlatform()->Framework();
  unsigned char record[12] = {0x00, 0x04, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0};  // message 2: host busy
  for (auto _ : state) {
    const int before = gWindowMessages;
    send(host, record, sizeof(record), 0);
    // A pass on an empty queue would sleep as an idle frame does: the loop
    // is run only once the reader's wake is there.
    while (gWindowMessages == before) {
      if (framework.HasPendingEvents()) {
        framework.RunPass();
      }
    }
  }
}
BENCHMARK(BM_HostNumberToWindowMessage);

void BM_SocketpairRoundTrip(benchmark::State& state) {
  int pair[2];
  socketpair(AF_UNIX, SOCK_SEQPACKET, 0, pair);
  unsigned char record[12] = {0x00, 0x04, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0};
  for (auto _ : state) {
    send(pair[0], record, sizeof(record), 0);
    recv(pair[1], record, sizeof(record), 0);
    send(pair[1], record, sizeof(record), 0);
    recv(pair[0], record, sizeof(record), 0);
  }
  close(pair[0]);
  close(pair[1]);
}
BENCHMARK(BM_SocketpairRoundTrip);

}  // namespace
}  // namespace RE50

// fake_portal_host [--run MS] [NUMBER@MS ...] -- PROGRAM [ARGUMENT ...]
//
// Makes an AF_UNIX SOCK_SEQPACKET pair, starts the program with its end
// given as "-wnd=<number in hex>" (after the program's own arguments, which
// should hold a portal switch such as -qwix), and prints every call the
// program posts, reassembled from its 8-byte pieces. Like a host that waits
// for the game to speak, it counts time from the program's first call: it
// sends each NUMBER at MS milliseconds after it, and asks the program to end
// with SIGTERM after --run milliseconds (default 10000). A program that
// posts nothing in 30 s is asked to end then. The host ends when the program
// has gone and prints its exit status.
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/tool_usage/tool_usage.h"

namespace {

constexpr uint32_t kMessage = 0x0400;

struct TScheduled {
  uint32_t number;
  int64_t at;
};

int64_t NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

uint32_t GetWord(const unsigned char* bytes) {
  return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

void PutWord(unsigned char* bytes, uint32_t word) {
  for (int i = 0; i < 4; ++i) {
    bytes[i] = static_cast<unsigned char>(word >> (8 * i));
  }
}

int Usage(bool asked = false) {
  return RE50::PrintUsage(
      "usage: fake_portal_host [--run MS] [NUMBER@MS ...] -- PROGRAM [ARGUMENT ...]\n"
      "Plays a game portal's host for the program started after \"--\": prints every command the\n"
      "program sends over the portal link and sends it each NUMBER at MS milliseconds after the\n"
      "start. --run MS ends the program after that long (default 10000).\n",
      asked);
}

}  // namespace

int main(int argc, char** argv) {
  int64_t runMs = 10000;
  std::vector<TScheduled> schedule;
  int first = 1;
  for (; first < argc && std::strcmp(argv[first], "--") != 0; ++first) {
    // Only our own switches: a --help after "--" belongs to the program.
    if (std::strcmp(argv[first], "--help") == 0 || std::strcmp(argv[first], "-h") == 0) {
      return Usage(true);
    }
    if (std::strcmp(argv[first], "--run") == 0 && first + 1 < argc) {
      runMs = std::atoll(argv[++first]);
      continue;
    }
    unsigned number = 0;
    long long at = 0;
    if (std::sscanf(argv[first], "%u@%lld", &number, &at) != 2) {
      return Usage();
    }
    schedule.push_back({number, at});
  }
  if (first + 1 >= argc) {
    return Usage();
  }
  std::sort(schedule.begin(), schedule.end(), [](const TScheduled& a, const TScheduled& b) { return a.at < b.at; });

  int pair[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) {
    std::perror("socketpair");
    return 1;
  }
  const int host = pair[0];
  // Only the game's end goes down to the program (dup clears close-on-exec).
  const int game = dup(pair[1]);
  close(pair[1]);
  char wnd[32];
  std::snprintf(wnd, sizeof(wnd), "-wnd=%x", game);
  std::vector<char*> arguments(argv + first + 1, argv + argc);
  arguments.push_back(wnd);
  arguments.push_back(nullptr);

  const pid_t child = fork();
  if (child < 0) {
    std::perror("fork");
    return 1;
  }
  if (child == 0) {
    execv(arguments[0], arguments.data());
    std::perror("execv");
    _exit(127);
  }
  close(game);
  std::printf("host: started %s %s\n", arguments[0], wnd);
  std::fflush(stdout);

  constexpr int64_t kFirstCallLimitMs = 30000;
  const int64_t launched = NowMs();
  int64_t start = -1;  // the first call's time
  size_t next = 0;
  bool termSent = false;
  bool killSent = false;
  std::string call;
  for (;;) {
    const int64_t now = NowMs();
    if (start < 0 && now - launched >= kFirstCallLimitMs) {
      std::printf("host: no call from the program\n");
      start = now - runMs;
    }
    const int64_t elapsed = start < 0 ? -1 : now - start;
    while (start >= 0 && next < schedule.size() && schedule[next].at <= elapsed) {
      unsigned char record[12];
      PutWord(record, kMessage);
      PutWord(record + 4, schedule[next].number);
      PutWord(record + 8, 0);
      const bool sent = send(host, record, sizeof(record), MSG_NOSIGNAL) == 12;
      std::printf("host: sent %u%s\n", schedule[next].number, sent ? "" : " (failed)");
      std::fflush(stdout);
      ++next;
    }
    if (start >= 0 && !termSent && elapsed >= runMs) {
      std::printf("host: asking the program to end\n");
      std::fflush(stdout);
      kill(child, SIGTERM);
      termSent = true;
    }
    // A program that does not end when asked is ended.
    if (termSent && !killSent && elapsed >= runMs + 20000) {
      kill(child, SIGKILL);
      killSent = true;
    }
    int64_t wait = termSent ? 100 : start < 0 ? 100 : runMs - elapsed;
    if (start >= 0 && next < schedule.size()) {
      wait = std::min(wait, schedule[next].at - elapsed);
    }
    pollfd poller{host, POLLIN, 0};
    const int ready = poll(&poller, 1, static_cast<int>(std::max<int64_t>(wait, 0)));
    if (ready > 0) {
      unsigned char record[64];
      const ssize_t received = recv(host, record, sizeof(record), 0);
      if (received == 0) {
        break;  // the program has gone
      }
      if (received == 12 && GetWord(record) == kMessage) {
        for (int i = 4; i < 12; ++i) {
          if (record[i] == 0) {
            if (start < 0) {
              start = NowMs();
            }
            std::printf("call: %s\n", call.c_str());
            std::fflush(stdout);
            call.clear();
            break;
          }
          call.push_back(static_cast<char>(record[i]));
        }
      } else if (received > 0) {
        std::printf("host: a record of %zd bytes that is no call\n", received);
      }
    }
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status)) {
    std::printf("host: the program exited with %d\n", WEXITSTATUS(status));
  } else if (WIFSIGNALED(status)) {
    std::printf("host: the program died of signal %d\n", WTERMSIG(status));
  }
  close(host);
  return 0;
}

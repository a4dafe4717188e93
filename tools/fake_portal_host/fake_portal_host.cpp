// fake_portal_host [--run MS[:TEXT]] [NUMBER@MS[:TEXT] ...] -- PROGRAM [ARGUMENT ...]
//
// Makes an AF_UNIX SOCK_SEQPACKET pair, starts the program with its end
// given as "-wnd=<number in hex>" (after the program's own arguments, which
// should hold a portal switch such as -qwix), and prints every call the
// program posts, reassembled from its 8-byte pieces, together with the lines
// the program writes to its standard output, in the order the host hears
// them. Like a host that waits for the game to speak, it counts time from
// the program's first call: it sends each NUMBER at MS milliseconds after it,
// and asks the program to end with SIGTERM after --run milliseconds (default
// 10000). With ":TEXT" a step also waits until a line holding TEXT (a call
// as printed, or a line of the program's) has come since the step before it,
// so that it never overtakes what the program has still to do on a busy
// machine; a step whose text has not come 60 s after its time asks the
// program to end. A program that posts nothing in 30 s is asked to end then.
// The host ends when the program has gone and prints its exit status.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/tool_usage/tool_usage.h"

namespace {

constexpr uint32_t kMessage = 0x0400;
constexpr int64_t kFirstCallLimitMs = 30000;
constexpr int64_t kTextLimitMs = 60000;
// The tail of a line kept while its end has not come; a program's longer
// lines are printed in pieces of this size.
constexpr size_t kLongestLine = 4096;

// A number to send, or the end of the run (no number).
struct TStep {
  bool end = false;
  uint32_t number = 0;
  int64_t at = 0;
  std::string after;  // empty: the time alone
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
      "usage: fake_portal_host [--run MS[:TEXT]] [NUMBER@MS[:TEXT] ...] -- PROGRAM [ARGUMENT ...]\n"
      "Plays a game portal's host for the program started after \"--\": prints every command the\n"
      "program sends over the portal link and the lines it prints, and sends it each NUMBER at MS\n"
      "milliseconds after its first command. --run MS ends the program after that long (default\n"
      "10000). With :TEXT a step also waits for a line holding TEXT since the step before it.\n",
      asked);
}

// "MS" or "MS:TEXT" into the step.
bool ParseTime(const char* text, TStep& step) {
  char* rest = nullptr;
  errno = 0;
  const long long at = std::strtoll(text, &rest, 10);
  if (rest == text || errno != 0 || at < 0) {
    return false;
  }
  step.at = at;
  if (*rest == ':') {
    step.after = rest + 1;
    return !step.after.empty();
  }
  return *rest == '\0';
}

// Prints one line the host heard and notes whether the step it waits for
// has heard its text.
class TTranscript {
 public:
  void Print(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    if (!m_awaited.empty() && line.find(m_awaited) != std::string::npos) {
      m_heard = true;
    }
  }
  // The next step's text; what was heard before it does not count.
  void Await(const std::string& text) {
    m_awaited = text;
    m_heard = text.empty();
  }
  bool Heard() const { return m_heard; }

 private:
  std::string m_awaited;
  bool m_heard = true;
};

// The program's standard output, cut into lines.
class TOutputReader {
 public:
  explicit TOutputReader(int fd) : m_fd(fd) {}
  int Fd() const { return m_fd; }
  // Reads what is there: the number of bytes, 0 at the end of the output
  // (or a failed read), -1 when there was nothing after all.
  ssize_t Read(TTranscript& transcript) {
    char bytes[4096];
    const ssize_t count = read(m_fd, bytes, sizeof(bytes));
    if (count < 0) {
      return errno == EINTR || errno == EAGAIN ? -1 : 0;
    }
    if (count == 0) {
      Finish(transcript);
    }
    for (ssize_t i = 0; i < count; ++i) {
      if (bytes[i] == '\n') {
        transcript.Print(m_line);
        m_line.clear();
        continue;
      }
      m_line.push_back(bytes[i]);
      if (m_line.size() >= kLongestLine) {
        transcript.Print(m_line);
        m_line.clear();
      }
    }
    return count;
  }
  // What is left once the program has gone (a child it left behind may
  // still hold the pipe: only what is there now is read).
  void Drain(TTranscript& transcript) {
    fcntl(m_fd, F_SETFL, fcntl(m_fd, F_GETFL) | O_NONBLOCK);
    while (Read(transcript) > 0) {
    }
    Finish(transcript);
  }

 private:
  void Finish(TTranscript& transcript) {
    if (!m_line.empty()) {
      transcript.Print(m_line);
      m_line.clear();
    }
  }

  int m_fd;
  std::string m_line;
};

}  // namespace

int main(int argc, char** argv) {
  TStep end{true, 0, 10000, ""};
  std::vector<TStep> steps;
  int first = 1;
  for (; first < argc && std::strcmp(argv[first], "--") != 0; ++first) {
    // Only our own switches: a --help after "--" belongs to the program.
    if (std::strcmp(argv[first], "--help") == 0 || std::strcmp(argv[first], "-h") == 0) {
      return Usage(true);
    }
    if (std::strcmp(argv[first], "--run") == 0 && first + 1 < argc) {
      if (!ParseTime(argv[++first], end)) {
        return Usage();
      }
      continue;
    }
    TStep step;
    const char* at = std::strchr(argv[first], '@');
    char* rest = nullptr;
    const unsigned long number = std::strtoul(argv[first], &rest, 10);
    if (at == nullptr || rest != at || at == argv[first] || number > UINT32_MAX || !ParseTime(at + 1, step)) {
      return Usage();
    }
    step.number = static_cast<uint32_t>(number);
    steps.push_back(step);
  }
  if (first + 1 >= argc) {
    return Usage();
  }
  // The end goes after the numbers of its own time.
  steps.push_back(end);
  std::stable_sort(steps.begin(), steps.end(), [](const TStep& a, const TStep& b) { return a.at < b.at; });

  int pair[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) {
    std::perror("socketpair");
    return 1;
  }
  int output[2];
  if (pipe2(output, O_CLOEXEC) != 0) {
    std::perror("pipe");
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

  std::fflush(stdout);
  const pid_t child = fork();
  if (child < 0) {
    std::perror("fork");
    return 1;
  }
  if (child == 0) {
    if (dup2(output[1], STDOUT_FILENO) < 0) {
      std::perror("dup2");
      _exit(127);
    }
    execv(arguments[0], arguments.data());
    std::perror("execv");
    _exit(127);
  }
  close(game);
  close(output[1]);
  TOutputReader reader(output[0]);
  bool outputOpen = true;
  TTranscript transcript;
  std::printf("host: started %s %s\n", arguments[0], wnd);
  std::fflush(stdout);

  const int64_t launched = NowMs();
  int64_t start = -1;  // the first call's time
  size_t next = 0;
  bool termSent = false;
  bool killSent = false;
  const auto askToEnd = [&](int64_t now, const char* why) {
    if (why != nullptr) {
      std::printf("host: %s\n", why);
    }
    std::printf("host: asking the program to end\n");
    std::fflush(stdout);
    kill(child, SIGTERM);
    termSent = true;
    // The kill below counts from here.
    start = now - end.at;
    next = steps.size();
  };
  if (!steps.empty()) {
    transcript.Await(steps.front().after);
  }
  std::string call;
  for (;;) {
    const int64_t now = NowMs();
    if (start < 0 && now - launched >= kFirstCallLimitMs) {
      start = now;
      askToEnd(now, "no call from the program");
    }
    const int64_t elapsed = start < 0 ? -1 : now - start;
    while (!termSent && start >= 0 && next < steps.size() && steps[next].at <= elapsed) {
      const TStep& step = steps[next];
      if (!transcript.Heard()) {
        if (elapsed - step.at >= kTextLimitMs) {
          const std::string why = "no \"" + step.after + "\" from the program";
          askToEnd(now, why.c_str());
        }
        break;
      }
      ++next;
      if (next < steps.size()) {
        transcript.Await(steps[next].after);
      }
      if (step.end) {
        askToEnd(now, nullptr);
        break;
      }
      unsigned char record[12];
      PutWord(record, kMessage);
      PutWord(record + 4, step.number);
      PutWord(record + 8, 0);
      const bool sent = send(host, record, sizeof(record), MSG_NOSIGNAL) == 12;
      std::printf("host: sent %u%s\n", step.number, sent ? "" : " (failed)");
      std::fflush(stdout);
    }
    // A program that does not end when asked is ended.
    if (termSent && !killSent && elapsed >= end.at + 20000) {
      kill(child, SIGKILL);
      killSent = true;
    }
    int64_t wait = 100;
    if (!termSent && start >= 0 && next < steps.size()) {
      const TStep& step = steps[next];
      wait = step.at > elapsed ? step.at - elapsed : step.at + kTextLimitMs - elapsed;
    }
    pollfd pollers[2] = {{outputOpen ? reader.Fd() : -1, POLLIN, 0}, {host, POLLIN, 0}};
    if (poll(pollers, 2, static_cast<int>(std::max<int64_t>(wait, 0))) <= 0) {
      continue;
    }
    // The output first: a line written before a call is printed before it.
    if (pollers[0].revents != 0) {
      outputOpen = reader.Read(transcript) != 0;
      continue;
    }
    if (pollers[1].revents == 0) {
      continue;
    }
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
          transcript.Print("call: " + call);
          call.clear();
          break;
        }
        call.push_back(static_cast<char>(record[i]));
      }
    } else if (received > 0) {
      std::printf("host: a record of %zd bytes that is no call\n", received);
    }
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (outputOpen) {
    reader.Drain(transcript);
  }
  if (WIFEXITED(status)) {
    std::printf("host: the program exited with %d\n", WEXITSTATUS(status));
  } else if (WIFSIGNALED(status)) {
    std::printf("host: the program died of signal %d\n", WTERMSIG(status));
  }
  close(host);
  close(output[0]);
  return 0;
}

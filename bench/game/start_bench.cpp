// The game's program started as a player starts it (a fresh home folder,
// the program from its build folder, the display of the run: under xvfb-run
// without one): the time from the start to the title's first picture in its
// window, then the title at rest (nothing touched), its CPU share of one core
// and its resident memory. Beside it the peer engine's first frame (LÖVE's
// empty scene, from its start to its exit) when RE50_PEERS names the peer
// scenes and love is installed.
#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "bench/support/peer_run.h"

namespace {

using Clock = std::chrono::steady_clock;

// The picture is looked for this often.
constexpr auto kPoll = std::chrono::milliseconds(5);
constexpr auto kGiveUp = std::chrono::seconds(60);
// The title is left this long before its rest is measured (its music starts,
// its first animations end, the loader thread finishes), then measured for
// this long.
constexpr auto kSettle = std::chrono::seconds(5);
constexpr auto kRest = std::chrono::seconds(4);

// Windows come and go while they are looked at: an error about one that went
// is no failure of the run.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// The program's shown window with anything but black in it (the device
// clears to black before the first picture).
bool ShowsAPicture(Display* display) {
  Window root = DefaultRootWindow(display);
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, root, &root, &parent, &children, &count) == 0) {
    return false;
  }
  bool shown = false;
  for (unsigned int i = 0; i < count && !shown; ++i) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, children[i], &attributes) == 0 ||
        attributes.map_state != IsViewable || attributes.width < 64 || attributes.height < 64) {
      continue;
    }
    XImage* image = XGetImage(display, children[i], 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr) {
      continue;
    }
    for (int y = 0; y < image->height && !shown; y += 4) {
      for (int x = 0; x < image->width && !shown; x += 4) {
        shown = (XGetPixel(image, x, y) & 0xFFFFFFu) != 0;
      }
    }
    XDestroyImage(image);
  }
  if (children != nullptr) {
    XFree(children);
  }
  return shown;
}

// User and system time of a process in seconds (from /proc).
double CpuSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const size_t end = text.rfind(')');
  if (end == std::string::npos) {
    return 0.0;
  }
  // After the name: state, then fields 4..13, then utime and stime.
  unsigned long long utime = 0, stime = 0;
  char state = 0;
  if (std::sscanf(text.c_str() + end + 1,
                  " %c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &state, &utime,
                  &stime) != 3) {
    return 0.0;
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double ResidentMb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) {
      return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    }
  }
  return 0.0;
}

// The program in a new home folder of its own, as a first start.
pid_t StartProgram(const std::string& home) {
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("HOME", home.c_str(), 1);
    unsetenv("XDG_DATA_HOME");
    execl(RE50_GAME_PROGRAM, RE50_GAME_PROGRAM, static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

void StopProgram(pid_t pid) {
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
}

void BM_StartToTitlePicture(benchmark::State& state) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    state.SkipWithError("no display (run under xvfb-run)");
    return;
  }
  XSetErrorHandler(&IgnoreXError);
  double cpuShare = 0.0;
  double residentMb = 0.0;
  int run = 0;
  for (auto _ : state) {
    const std::filesystem::path home =
        std::filesystem::temp_directory_path() /
        ("re50_start_bench_" + std::to_string(getpid()) + "_" + std::to_string(run++));
    std::filesystem::create_directories(home);
    const Clock::time_point start = Clock::now();
    const pid_t pid = StartProgram(home.string());
    bool shown = false;
    while (!shown && Clock::now() - start < kGiveUp) {
      shown = ShowsAPicture(display);
      if (!shown) {
        std::this_thread::sleep_for(kPoll);
      }
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!shown) {
      StopProgram(pid);
      std::filesystem::remove_all(home);
      state.SkipWithError("the program showed no picture within a minute");
      break;
    }
    state.SetIterationTime(seconds);
    std::this_thread::sleep_for(kSettle);
    const double before = CpuSeconds(pid);
    const Clock::time_point restStart = Clock::now();
    std::this_thread::sleep_for(kRest);
    const double used = CpuSeconds(pid) - before;
    cpuShare = used / std::chrono::duration<double>(Clock::now() - restStart).count();
    residentMb = ResidentMb(pid);
    StopProgram(pid);
    std::filesystem::remove_all(home);
  }
  XCloseDisplay(display);
  // Of the last run: the share of one core (1 = a whole core) and megabytes.
  state.counters["title_cpu_share"] = cpuShare;
  state.counters["title_rss_mb"] = residentMb;
}
BENCHMARK(BM_StartToTitlePicture)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// LÖVE's empty scene from its start to its exit after the first frame.
void BM_LoveStartToFirstFrame(benchmark::State& state) {
  const char* peers = std::getenv("RE50_PEERS");
  std::string output;
  if (peers == nullptr || *peers == '\0' || !RE50::RunCommand("command -v love", output)) {
    state.SkipWithError("RE50_PEERS names no peer scenes, or love is not installed");
    return;
  }
  const std::string command = "love '" + std::string(peers) + "/love-firstframe' 2>/dev/null";
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    RE50::RunCommand(command, output);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
}
BENCHMARK(BM_LoveStartToFirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace

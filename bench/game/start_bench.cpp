// The game's program started as a player starts it (a fresh home folder,
// the program from its build folder, the display of the run: under xvfb-run
// without one): the time from the start to the title's first picture in its
// window, then the title at rest (nothing touched), its CPU share of one core
// and its resident memory; then the resident memory in the first level, as
// a new player reaches it by clicks. Each start is taken beside the peer
// engine's first frame (LÖVE's empty scene, from its start to its exit, and
// the most memory it held) when RE50_PEERS names the peer scenes and love is
// installed: the label gives both figures of the same run, their ratio and
// the goal.
#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>

#include "bench/support/peer_run.h"
#include "core/platform/display_math.h"

namespace {

using RE50::FitPicture;
using RE50::TPoint;
using RE50::TRect;
using Clock = std::chrono::steady_clock;

// The goals: our start at most this many times LÖVE's first frame, the
// title's memory at most this many times LÖVE's at its first frame, the first
// level's memory under this many megabytes.
constexpr double kStartGoal = 1.25;
constexpr double kTitleMemoryGoal = 1.15;
constexpr double kLevelMemoryGoalMb = 140.0;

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
// clears to black before the first picture), looked for on three rows
// across it (at a quarter, half and three quarters of its height): a whole
// window taken every 5 ms kept the X server copying megabytes while the
// program it measures waited on it for its own first picture.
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
    for (int quarter = 1; quarter <= 3 && !shown; ++quarter) {
      XImage* row = XGetImage(display, children[i], 0, attributes.height * quarter / 4,
                              static_cast<unsigned>(attributes.width), 1, AllPlanes, ZPixmap);
      if (row == nullptr) {
        continue;
      }
      for (int x = 0; x < row->width && !shown; x += 4) {
        shown = (XGetPixel(row, x, 0) & 0xFFFFFFu) != 0;
      }
      XDestroyImage(row);
    }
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

// The program in a new home folder of its own, as a first start: the one
// built beside the benchmark, or another build's (beside its assets) that
// RE50_GAME_PROGRAM names, to set two builds side by side.
pid_t StartProgram(const std::string& home) {
  const char* other = std::getenv("RE50_GAME_PROGRAM");
  const char* program = other != nullptr && *other != '\0' ? other : RE50_GAME_PROGRAM;
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("HOME", home.c_str(), 1);
    unsetenv("XDG_DATA_HOME");
    execl(program, program, static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

void StopProgram(pid_t pid) {
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
}

// Whether the program showed its first picture within a minute of the start.
bool AwaitFirstPicture(Display* display, Clock::time_point start) {
  while (!ShowsAPicture(display)) {
    if (Clock::now() - start >= kGiveUp) {
      return false;
    }
    std::this_thread::sleep_for(kPoll);
  }
  return true;
}

// The display of the run; null, with the benchmark skipped, without one.
Display* OpenDisplay(benchmark::State& state) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    state.SkipWithError("no display (run under xvfb-run)");
    return nullptr;
  }
  XSetErrorHandler(&IgnoreXError);
  return display;
}

// A new, empty home folder for one run of the program.
std::filesystem::path NewHome(const char* benchmark, int run) {
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() /
      (std::string(benchmark) + "_" + std::to_string(getpid()) + "_" + std::to_string(run));
  std::filesystem::create_directories(home);
  return home;
}

// LÖVE's empty scene from its start to its exit after the first frame: its
// time and the most memory it held (its first frame is its last).
struct TPeerStart {
  double seconds;
  double residentMb;
};

// The folder of the peer's first-frame scene; empty, with the reason, when
// RE50_PEERS names none or love is not installed.
std::string PeerFirstFrameScene(std::string& reason) {
  const char* peers = std::getenv("RE50_PEERS");
  std::string output;
  if (peers == nullptr || *peers == '\0') {
    reason = "RE50_PEERS names no peer scenes";
    return std::string();
  }
  if (!RE50::RunCommand("command -v love", output)) {
    reason = "love is not installed";
    return std::string();
  }
  return std::string(peers) + "/love-firstframe";
}

// Started directly (no shell between), so that its own peak resident set
// comes back with its exit.
std::optional<TPeerStart> RunPeerFirstFrame(const std::string& scene) {
  const Clock::time_point start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    execlp("love", "love", scene.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  if (pid < 0) {
    return std::nullopt;
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return std::nullopt;
  }
  return TPeerStart{std::chrono::duration<double>(Clock::now() - start).count(),
                    static_cast<double>(usage.ru_maxrss) / 1024.0};
}

// "name 0.52 s / LÖVE 0.45 s = 1.16 (goal at most 1.25)".
std::string Beside(const char* name, double ours, double peer, const char* unit, double goal) {
  char text[160];
  std::snprintf(text, sizeof text, "%s %.3g %s / LÖVE %.3g %s = %.2f (goal at most %.2f)", name, ours, unit, peer,
                unit, ours / peer, goal);
  return text;
}

void BM_StartToTitlePicture(benchmark::State& state) {
  Display* display = OpenDisplay(state);
  if (display == nullptr) {
    return;
  }
  std::string peerReason;
  const std::string peerScene = PeerFirstFrameScene(peerReason);
  double cpuShare = 0.0;
  double residentMb = 0.0;
  double oursSeconds = 0.0;
  double peerSeconds = 0.0;
  double peerMb = 0.0;
  int run = 0;
  for (auto _ : state) {
    // The peer first, then ours, on the same display in the same moment of
    // the machine's load.
    if (!peerScene.empty()) {
      const std::optional<TPeerStart> peer = RunPeerFirstFrame(peerScene);
      if (!peer) {
        state.SkipWithError("the peer's first-frame scene failed");
        break;
      }
      peerSeconds += peer->seconds;
      peerMb = std::max(peerMb, peer->residentMb);
    }
    const std::filesystem::path home = NewHome("re50_start_bench", run++);
    const Clock::time_point start = Clock::now();
    const pid_t pid = StartProgram(home.string());
    const bool shown = AwaitFirstPicture(display, start);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!shown) {
      StopProgram(pid);
      std::filesystem::remove_all(home);
      state.SkipWithError("the program showed no picture within a minute");
      break;
    }
    state.SetIterationTime(seconds);
    oursSeconds += seconds;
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
  if (run == 0) {
    return;
  }
  if (peerScene.empty()) {
    state.SetLabel("no peer figures: " + peerReason);
    return;
  }
  // The means of the same runs, and LÖVE's largest memory.
  state.counters["love_s"] = peerSeconds / run;
  state.counters["love_rss_mb"] = peerMb;
  state.counters["start_ratio"] = oursSeconds / peerSeconds;
  state.counters["title_rss_ratio"] = residentMb / peerMb;
  state.SetLabel(Beside("start", oursSeconds / run, peerSeconds / run, "s", kStartGoal) + "; " +
                 Beside("title", residentMb, peerMb, "MB", kTitleMemoryGoal));
}
BENCHMARK(BM_StartToTitlePicture)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// The first level as a new player reaches it, each step a click (or the
// typed name) once the point shows the colour it waits for, on the game's
// 800x600 picture wherever the display shows it: the title's tip, Play, a new
// player named, the opening comic's two pages, the map's tip and Start, the
// briefing's tip and Skip, the plan screen's tip and Play level, the level's
// first tip; the last step waits for the board's frame. The points lie on
// plain parts of the buttons and panels, away from texts.
struct TPlayerStep {
  int x;
  int y;
  uint32_t colour;  // 0xRRGGBB
  bool shows;       // wait until the point shows the colour (else: until it does not)
  int clickX;       // negative: no click
  int clickY;
  const char* type;  // typed instead of the click when not null
};
// A tip's paper, looked at away from the game's own pointer (drawn in the
// picture, first in its middle) and from the tips' texts.
constexpr uint32_t kTipPaper = 0xF3E6C4;
constexpr TPlayerStep kToTheFirstLevel[] = {
    {270, 240, kTipPaper, true, 400, 385, nullptr},   // the title's tip, OK
    {270, 240, kTipPaper, false, 180, 257, nullptr},  // Play
    {170, 440, 0x553085, true, 270, 427, nullptr},    // the chooser: New player
    {170, 440, 0x2F1A49, true, -1, -1, "Bench"},      // the name dialog over it
    {200, 370, 0x6A419F, true, 280, 372, nullptr},    // OK, once a name is typed
    {430, 510, 0x553085, true, 530, 497, nullptr},    // the chooser: Done
    {270, 427, 0xECCFB1, true, 400, 300, nullptr},    // the comic's first page
    {270, 427, 0x3B8AD7, true, 400, 300, nullptr},    // its second page
    {270, 240, kTipPaper, true, 400, 385, nullptr},   // the map's tip, OK
    {270, 240, kTipPaper, false, 680, 544, nullptr},  // Start
    {270, 240, kTipPaper, true, 400, 350, nullptr},   // the briefing's tip, OK
    {270, 240, kTipPaper, false, 690, 555, nullptr},  // Skip
    {270, 240, kTipPaper, true, 400, 385, nullptr},   // the plan screen's tip, OK
    {630, 565, 0xD8C9A0, true, 690, 555, nullptr},    // Play level
    {265, 395, 0x6A4A9C, true, 305, 385, nullptr},    // the level's first tip, Done
    {270, 427, 0x8E7CC3, true, -1, -1, nullptr},      // the board's frame
};
constexpr auto kStepGiveUp = std::chrono::seconds(60);
// The level is left this long after its first tip before it is measured
// (its pictures load, its music starts, the board comes in).
constexpr auto kLevelSettle = std::chrono::seconds(6);

// Where the game's 800x600 picture shows a point on the display.
TPoint OnDisplay(Display* display, int x, int y) {
  const int screen = DefaultScreen(display);
  const TRect shown = FitPicture(800, 600, DisplayWidth(display, screen), DisplayHeight(display, screen));
  return TPoint(shown.left + x * shown.Width() / 800, shown.top + y * shown.Height() / 600);
}

bool ShowsColour(Display* display, int x, int y, uint32_t colour) {
  const TPoint at = OnDisplay(display, x, y);
  XImage* image = XGetImage(display, DefaultRootWindow(display), at.x, at.y, 1, 1, AllPlanes, ZPixmap);
  if (image == nullptr) {
    return false;
  }
  const uint32_t pixel = static_cast<uint32_t>(XGetPixel(image, 0, 0));
  XDestroyImage(image);
  for (int shift : {0, 8, 16}) {
    if (std::abs(static_cast<int>((pixel >> shift) & 0xFF) - static_cast<int>((colour >> shift) & 0xFF)) > 12) {
      return false;
    }
  }
  return true;
}

// A press and a release a moment apart, as a hand clicks.
bool Click(Display* display, int x, int y) {
  const TPoint at = OnDisplay(display, x, y);
  const std::string command = "xdotool mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) +
                              " sleep 0.2 mousedown 1 sleep 0.15 mouseup 1";
  std::string output;
  return RE50::RunCommand(command, output);
}

// Waits until the step's point shows (or stops showing) its colour.
bool AwaitStep(Display* display, const TPlayerStep& step, std::chrono::seconds limit) {
  const Clock::time_point start = Clock::now();
  while (ShowsColour(display, step.x, step.y, step.colour) != step.shows) {
    if (Clock::now() - start > limit) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return true;
}

bool ActOn(Display* display, const TPlayerStep& step) {
  // The screen's fade has ended before the hand moves.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  std::string output;
  if (step.type != nullptr) {
    return RE50::RunCommand(std::string("xdotool type --delay 100 ") + step.type, output);
  }
  return step.clickX < 0 || Click(display, step.clickX, step.clickY);
}

// False, with the step's number in `failed`, when a step's colour never came.
// A click or a name that a busy program missed (the next step does not come
// within a few seconds) is given again, at most twice.
bool PlayToTheFirstLevel(Display* display, std::string& failed) {
  constexpr size_t kSteps = std::size(kToTheFirstLevel);
  for (size_t i = 0; i < kSteps; ++i) {
    const TPlayerStep& step = kToTheFirstLevel[i];
    if (!AwaitStep(display, step, kStepGiveUp)) {
      failed = "step " + std::to_string(i + 1) + " never came";
      return false;
    }
    for (int tries = 0; tries < 3; ++tries) {
      if (!ActOn(display, step)) {
        failed = "xdotool failed at step " + std::to_string(i + 1) + " (is it installed?)";
        return false;
      }
      if (i + 1 == kSteps || AwaitStep(display, kToTheFirstLevel[i + 1], std::chrono::seconds(15))) {
        break;
      }
    }
  }
  return true;
}

// The program as a new player starts it, played to the first level; its
// resident memory there. The time is the whole run (clicks and waits
// included) and means little.
void BM_FirstLevelResidentMemory(benchmark::State& state) {
  Display* display = OpenDisplay(state);
  if (display == nullptr) {
    return;
  }
  double residentMb = 0.0;
  double titleMb = 0.0;
  int run = 0;
  for (auto _ : state) {
    const std::filesystem::path home = NewHome("re50_level_bench", run++);
    const pid_t pid = StartProgram(home.string());
    std::string failed;
    AwaitFirstPicture(display, Clock::now());
    std::this_thread::sleep_for(kSettle);
    titleMb = ResidentMb(pid);
    const bool reached = PlayToTheFirstLevel(display, failed);
    if (reached) {
      std::this_thread::sleep_for(kLevelSettle);
      residentMb = ResidentMb(pid);
    }
    StopProgram(pid);
    std::filesystem::remove_all(home);
    if (!reached) {
      state.SkipWithError(("the first level was not reached: " + failed).c_str());
      break;
    }
  }
  XCloseDisplay(display);
  // Of the last run, in megabytes.
  state.counters["title_rss_mb"] = titleMb;
  state.counters["level_rss_mb"] = residentMb;
  char label[96];
  std::snprintf(label, sizeof label, "level %.1f MB (goal under %.0f MB)", residentMb, kLevelMemoryGoalMb);
  state.SetLabel(label);
}
BENCHMARK(BM_FirstLevelResidentMemory)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

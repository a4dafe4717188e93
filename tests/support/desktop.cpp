#include "tests/support/desktop.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "platform/host/window/host_window.h"

// Last: Xlib defines short macro names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace RE50 {
namespace {

// Asks until the condition holds or the time is up; the pause between two
// asks keeps a loaded machine's other work going.
template <typename Condition>
bool WaitFor(unsigned limitMs, Condition condition) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= end) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

bool Viewable(Display* display, Window window) {
  XWindowAttributes attributes{};
  return XGetWindowAttributes(display, window, &attributes) != 0 && attributes.map_state == IsViewable;
}

// Maps the window and waits until it is shown. A window manager drops a map
// request that comes while it is still starting up (after it has named
// itself on the root window), so the request is made again now and then.
bool MapAndWait(Display* display, Window window, unsigned limitMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  while (std::chrono::steady_clock::now() < end) {
    XMapWindow(display, window);
    XFlush(display);
    if (WaitFor(250, [&] { return Viewable(display, window); })) {
      return true;
    }
  }
  return false;
}

}  // namespace

TDesktopWindowManager::~TDesktopWindowManager() { Stop(); }

bool TDesktopWindowManager::Start(unsigned limitMs) {
  Stop();
  error_.clear();
  char folder[] = "/tmp/re50-desktop-XXXXXX";
  if (mkdtemp(folder) == nullptr) {
    error_ = std::string("no folder for the window manager: ") + std::strerror(errno);
    return false;
  }
  home_ = folder;
  // Debian's own settings and themes, not a user's, nor the folders a test
  // gives the game: its own home, and the system's data folders.
  std::vector<std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string variable = *entry;
    const std::string name = variable.substr(0, variable.find('='));
    if (name != "HOME" && name.rfind("XDG_", 0) != 0) {
      variables.push_back(variable);
    }
  }
  variables.push_back("HOME=" + home_.string());
  std::vector<char*> environment;
  for (std::string& variable : variables) {
    environment.push_back(variable.data());
  }
  environment.push_back(nullptr);
  const std::string log = (home_ / "openbox.log").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  char program[] = "openbox";
  char noSession[] = "--sm-disable";
  char* arguments[] = {program, noSession, nullptr};
  const int spawned = posix_spawnp(&pid_, program, &actions, nullptr, arguments, environment.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    pid_ = -1;
    error_ = std::string("openbox did not start: ") + std::strerror(spawned) + " (scripts/setup installs it)";
    return false;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    error_ = "no X display for the window manager";
    return false;
  }
  bool ended = false;
  const bool managing = WaitFor(limitMs, [&] {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      ended = true;
      pid_ = -1;
      return true;
    }
    return XWindowManagerRuns(display);
  });
  XCloseDisplay(display);
  // One that cannot start (no theme) takes the screen, then ends.
  int status = 0;
  if (!ended && waitpid(pid_, &status, WNOHANG) == pid_) {
    ended = true;
    pid_ = -1;
  }
  if (ended || !managing) {
    std::ifstream said(log);
    const std::string output((std::istreambuf_iterator<char>(said)), std::istreambuf_iterator<char>());
    error_ = std::string(ended ? "openbox ended at once" : "openbox did not take the screen in time") +
             "; it said: " + output;
    return false;
  }
  return true;
}

void TDesktopWindowManager::Stop() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  if (!home_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(home_, ignored);
    home_.clear();
  }
}

TOtherXWindow::~TOtherXWindow() {
  if (display_ != nullptr) {
    if (window_ != 0) {
      XDestroyWindow(display_, window_);
    }
    XCloseDisplay(display_);
  }
}

bool TOtherXWindow::Open(const TRect& place, unsigned limitMs) {
  display_ = XOpenDisplay(nullptr);
  if (display_ == nullptr) {
    return false;
  }
  const int screen = DefaultScreen(display_);
  const int width = place.right - place.left;
  const int height = place.bottom - place.top;
  window_ = XCreateSimpleWindow(display_, RootWindow(display_, screen), place.left, place.top, width, height, 0,
                                BlackPixel(display_, screen), WhitePixel(display_, screen));
  XStoreName(display_, window_, "another program");
  // Placed where asked, as a program that remembers its place asks.
  XSizeHints hints{};
  hints.flags = USPosition | USSize;
  hints.x = place.left;
  hints.y = place.top;
  hints.width = width;
  hints.height = height;
  XSetWMNormalHints(display_, window_, &hints);
  return MapAndWait(display_, window_, limitMs);
}

TRect TOtherXWindow::Place() const {
  if (display_ == nullptr || window_ == 0) {
    return TRect();
  }
  XWindowAttributes attributes{};
  int x = 0;
  int y = 0;
  Window child = 0;
  if (XGetWindowAttributes(display_, window_, &attributes) == 0 ||
      !XTranslateCoordinates(display_, window_, DefaultRootWindow(display_), 0, 0, &x, &y, &child)) {
    return TRect();
  }
  return TRect(x, y, x + attributes.width, y + attributes.height);
}

void TOtherXWindow::TakeFocus() {
  if (display_ != nullptr && window_ != 0) {
    XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
    XFlush(display_);
  }
}

void TOtherXWindow::FocusToThePointer() {
  if (display_ != nullptr) {
    XSetInputFocus(display_, PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(display_, False);
  }
}

}  // namespace RE50

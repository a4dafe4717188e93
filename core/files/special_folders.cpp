#include "core/files/special_folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>

#include "core/base/engine_string.h"
#include "core/files/name_map.h"
#include "core/files/path_rules.h"
#include "core/settings/settings.h"

namespace RE50 {
namespace {

constexpr const char* kDefaultPublisher = "Zanthic";
constexpr const char* kDefaultGameName = "Lumeris Application";
// Stands for "no such setting": GetConfig cannot tell absent from empty.
constexpr const char* kAbsent = "\x01";

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

std::string HomeFolder() {
  std::string home = Environment("HOME");
  if (home.empty()) {
    if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr) {
      home = entry->pw_dir;
    }
  }
  return home;
}

// An XDG variable counts only when it holds an absolute path.
std::string XdgFolder(const char* variable, const char* belowHome) {
  std::string value = Environment(variable);
  if (!value.empty() && value.front() == '/') {
    return value;
  }
  std::string home = HomeFolder();
  return home.empty() ? std::string() : home + belowHome;
}

// One folder level made from a name that comes from settings: no "/" or "\"
// inside and no "." or ".." for the whole.
std::string FolderLevel(std::string_view name) {
  std::string level(name);
  for (char& c : level) {
    if (c == '/' || c == '\\') {
      c = '_';
    }
  }
  if (level == "." || level == "..") {
    level = "_";
  }
  return level;
}

bool IsFolder(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Creates path and every missing folder above it.
bool MakeFolders(const std::string& path) {
  for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
    MakeFolder(TString(path.substr(0, at).c_str()));
  }
  return MakeFolder(TString(path.c_str())) || IsFolder(path);
}

std::string WithSlash(std::string path) {
  if (!path.empty() && path.back() != '/') {
    path += '/';
  }
  return path;
}

// Copies text into the caller's buffer, cut to fit and always terminated.
void CopyOut(const std::string& text, char* buffer, size_t size) {
  if (size == 0) {
    return;
  }
  size_t length = std::min(text.size(), size - 1);
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
}

// The desktop that xdg-user-dirs records, or empty when it records none (or
// only the home folder itself, its way of saying "no desktop").
std::string XdgDesktop() {
  std::string config = XdgFolder("XDG_CONFIG_HOME", "/.config");
  std::string home = HomeFolder();
  if (config.empty()) {
    return {};
  }
  std::ifstream dirs(config + "/user-dirs.dirs");
  std::string line;
  std::string desktop;
  while (std::getline(dirs, line)) {
    constexpr std::string_view kKey = "XDG_DESKTOP_DIR=\"";
    if (!std::string_view(line).starts_with(kKey)) {
      continue;
    }
    size_t close = line.find('"', kKey.size());
    if (close == std::string::npos) {
      continue;
    }
    std::string value = line.substr(kKey.size(), close - kKey.size());
    if (std::string_view(value).starts_with("$HOME")) {
      value = home + value.substr(5);
    }
    desktop = value;
  }
  if (desktop.empty() || desktop.front() != '/' || WithSlash(desktop) == WithSlash(home)) {
    return {};
  }
  return desktop;
}

}  // namespace

int GetAppDataFolder(bool common, const char* gameName, char* buffer, size_t size) {
  std::string publisher = kDefaultPublisher;
  TString configured = GetConfig("publisher", kAbsent);
  if (configured != kAbsent) {
    publisher = FolderLevel(configured.CStr());
  }
  if (gameName == nullptr || *gameName == '\0' || buffer == nullptr) {
    return -1;
  }
  std::string game = FolderLevel(gameName);
  std::string below = publisher.empty() ? game : publisher + "/" + game;

  std::string special;
  if (common) {
    // An installed game's shared data lives in one of the system data
    // folders; the program cannot make one there, so it only looks.
    std::string dirs = Environment("XDG_DATA_DIRS");
    if (dirs.empty()) {
      dirs = "/usr/local/share/:/usr/share/";
    }
    size_t start = 0;
    while (special.empty() && start <= dirs.size()) {
      size_t end = std::min(dirs.find(':', start), dirs.size());
      std::string entry = dirs.substr(start, end - start);
      if (!entry.empty() && entry.front() == '/' && IsFolder(WithSlash(entry) + below)) {
        special = entry;
      }
      start = end + 1;
    }
  }
  if (special.empty()) {
    special = XdgFolder("XDG_DATA_HOME", "/.local/share");
    if (special.empty() || !MakeFolders(special)) {
      return -1;
    }
  }
  special = WithSlash(GetFullPath(special.c_str()).CStr());
  if (special.size() <= 1) {
    return -1;
  }

  std::string full = special + below + "/";
  if (full.size() + 1 > size) {
    CopyOut(special, buffer, size);
    return static_cast<int>(full.size());
  }
  if (!publisher.empty()) {
    MakeFolder(TString((special + publisher).c_str()));
  }
  MakeFolder(TString((special + below).c_str()));
  CopyOut(full, buffer, size);
  return 0;
}

int GetDesktopFolder(char* buffer, size_t size) {
  if (buffer == nullptr) {
    return -1;
  }
  std::string desktop = XdgDesktop();
  if (!desktop.empty() && !IsFolder(desktop) && !MakeFolder(TString(desktop.c_str()))) {
    desktop.clear();
  }
  if (desktop.empty()) {
    TString game = GetConfig("gamename", kDefaultGameName);
    char userFolder[4096];
    if (GetAppDataFolder(false, game.CStr(), userFolder, sizeof(userFolder)) != 0) {
      return -1;
    }
    desktop = userFolder;
  }
  desktop = WithSlash(GetFullPath(desktop.c_str()).CStr());
  CopyOut(desktop, buffer, size);
  // Fits only with room for the terminator.
  return desktop.size() < size ? 0 : static_cast<int>(desktop.size());
}

}  // namespace RE50

#pragma once
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/files/asset_index.h"
#include "core/log/log.h"
#include "core/settings/settings.h"

namespace RE50 {

// A scratch folder that holds the log and script files; the files are
// indexed by the file layer under their bare names, as assets are.
class TLuaTestFolder {
 public:
  TLuaTestFolder() {
    root = std::filesystem::temp_directory_path() /
           ("re50_lua_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::filesystem::create_directories(root / "scripts");
    SetLogDirectory((root / "log").string().c_str());
  }
  ~TLuaTestFolder() {
    SetLogDirectory("");
    ClearConfig();
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }

  // Writes a script file and indexes the folder again.
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(root / "scripts" / name, std::ios::binary) << text;
    ScanAssetFolder((root / "scripts").string().c_str(), ".");
  }

  // Every log line's message, without the time stamp.
  std::vector<std::string> LogLines() const {
    std::ifstream in(root / "log" / "logfile.txt", std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    std::string text = all.str();
    std::vector<std::string> lines;
    // An entry is "<24-character ctime stamp>: message\n"; a message may
    // hold line feeds of its own, so entries are split at stamps.
    auto isStamp = [&](size_t p) {
      return text.size() >= p + 26 && text[p + 3] == ' ' && text[p + 7] == ' ' && text[p + 13] == ':' &&
             text[p + 16] == ':' && text.compare(p + 24, 2, ": ") == 0;
    };
    size_t at = 0;
    while (at < text.size() && isStamp(at)) {
      size_t end = at + 26;
      for (;;) {
        end = text.find('\n', end);
        if (end == std::string::npos || end + 1 >= text.size() || isStamp(end + 1)) break;
        ++end;
      }
      if (end == std::string::npos) end = text.size();
      lines.push_back(text.substr(at + 26, end - at - 26));
      at = end + 1;
    }
    return lines;
  }

  std::filesystem::path root;

 private:
  static inline int counter = 0;
};

}  // namespace RE50

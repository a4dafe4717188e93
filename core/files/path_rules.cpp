#include "core/files/path_rules.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

namespace RE50 {
namespace {

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x < 0x80 && y < 0x80) {
      if (std::tolower(x) != std::tolower(y)) {
        return false;
      }
    } else if (x != y) {
      return false;
    }
  }
  return true;
}

bool Exists(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

// The entry of folder whose name equals piece without regard to ASCII case;
// the last in byte order when several do, the one the asset scan keeps, so
// the answer does not depend on the order the system lists them in. Empty
// when none does.
std::string FindEntryIgnoringCase(const std::string& folder, std::string_view piece) {
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) {
    return {};
  }
  std::string best;
  while (const dirent* entry = ::readdir(dir)) {
    std::string_view name(entry->d_name);
    if (EqualIgnoringAsciiCase(name, piece) && (best.empty() || name > best)) {
      best = name;
    }
  }
  ::closedir(dir);
  return best;
}

}  // namespace

TString NormaliseSeparators(const TString& path) {
  if (std::string_view(path.CStr()).find('\\') == std::string_view::npos) {
    return path;
  }
  std::string text(path.CStr());
  std::replace(text.begin(), text.end(), '\\', '/');
  return TString(text.c_str());
}

bool IsContainedPath(const TString& relative) {
  std::string_view text(relative.CStr());
  if (!text.empty() && (text.front() == '/' || text.front() == '\\')) {
    return false;
  }
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find_first_of("/\\", start);
    if (end == std::string_view::npos) {
      end = text.size();
    }
    if (text.substr(start, end - start) == "..") {
      return false;
    }
    start = end + 1;
  }
  return true;
}

TString FindPathIgnoringCase(const TString& base, const TString& relative) {
  std::string folder(base.CStr());
  if (folder == ".") {
    folder.clear();
  }
  auto join = [](const std::string& a, std::string_view b) {
    return a.empty() ? std::string(b) : a + "/" + std::string(b);
  };
  std::string wanted(relative.CStr());
  // The common case costs one lstat: the name is already in the disk's case.
  if (wanted.empty() || Exists(join(folder, wanted))) {
    return relative;
  }

  std::string found;
  std::string current = folder;
  size_t start = 0;
  while (start <= wanted.size()) {
    size_t end = wanted.find('/', start);
    if (end == std::string::npos) {
      end = wanted.size();
    }
    std::string_view piece(wanted.data() + start, end - start);
    std::string real(piece);
    if (!piece.empty() && piece != "." && !Exists(join(current, piece))) {
      real = FindEntryIgnoringCase(current, piece);
      if (real.empty()) {
        // Missing from here on: keep the rest as the caller wrote it.
        found += wanted.substr(start);
        return TString(found.c_str());
      }
    }
    found += real;
    if (end < wanted.size()) {
      found += '/';
    }
    current = join(current, real);
    start = end + 1;
  }
  return TString(found.c_str());
}

bool MakeFolder(const TString& path) {
  if (path.IsEmpty()) {
    return false;
  }
  if (::mkdir(path.CStr(), 0700) == 0 || errno == EEXIST) {
    struct stat info;
    return ::stat(path.CStr(), &info) == 0 && S_ISDIR(info.st_mode);
  }
  return false;
}

}  // namespace RE50

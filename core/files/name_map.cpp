#include "core/files/name_map.h"

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <system_error>

#include "core/files/file.h"
#include "core/files/path_rules.h"
#include "core/log/log.h"
#include "core/threads/mutex.h"

namespace RE50 {
namespace {

// Both locks live until process exit: files may still be opened from other
// static destructors.
TMutex* g_nameMapMutex = nullptr;
TMutex* g_hiddenSetMutex = nullptr;

// The tables below are never destroyed, like the locks: the loader thread
// may still open files while exit() runs the static destructors.
std::set<TString>& HiddenNames() {
  static std::set<TString>& names = *new std::set<TString>;
  return names;
}

struct TFileRoots {
  TString user;
  TString common;
  TString desktop;
};

TFileRoots& FileRoots() {
  static TFileRoots& roots = *new TFileRoots;
  return roots;
}

TMutex& HiddenSetMutex() {
  InitFileSystemLocks();
  return *g_hiddenSetMutex;
}

TString LowerKey(const TString& path) {
  TString key = NormaliseSeparators(path);
  key.ToLower();
  return key;
}

// The text after the first byteCount bytes.
TString After(const TString& text, size_t byteCount) {
  const char* bytes = text.CStr();
  size_t length = static_cast<size_t>(text.ByteLength());
  return byteCount >= length ? TString() : TString::FromBytes(bytes + byteCount, length - byteCount);
}

void LogLeavingPath(const TString& path) {
  LogWrite(TString::Format("ERROR: refused the path %s: it leaves its folder", path.CStr()));
}

struct TRootPrefix {
  std::string_view prefix;
  TString TFileRoots::*root;
};

constexpr TRootPrefix kRootPrefixes[] = {
    {"user:", &TFileRoots::user},
    {"common:", &TFileRoots::common},
    {"desktop:", &TFileRoots::desktop},
};

// Values the engine registers itself begin with "@" (pack entries) or "&"
// (memory blocks); every other value is a path on disk.
TLocationKind KindOfMapLocation(const TString& location) {
  switch (location.CStr()[0]) {
    case '@':
      return TLocationKind::kPackEntry;
    case '&':
      return TLocationKind::kMemoryBlock;
    default:
      return TLocationKind::kDisk;
  }
}

// A literal path into the asset folder names an asset: "assets/x", also
// spelled "./Assets//x", is hidden when "x" is.
bool IsHiddenAssetPath(const TString& literal) {
  std::string_view text(literal.CStr());
  std::string name;
  bool first = true;
  bool inAssets = false;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = std::min(text.find('/', start), text.size());
    std::string_view piece = text.substr(start, end - start);
    start = end + 1;
    if (piece.empty() || piece == ".") {
      continue;
    }
    if (first) {
      first = false;
      TString lower = TString::FromBytes(piece.data(), piece.size());
      lower.ToLower();
      inAssets = lower == "assets";
      if (!inAssets) {
        return false;
      }
      continue;
    }
    if (!name.empty()) {
      name += '/';
    }
    name.append(piece);
  }
  if (!inAssets || name.empty()) {
    return false;
  }
  TString key(name.c_str());
  key.ToLower();
  return IsNameOrFolderHidden(key);
}

}  // namespace

void InitFileSystemLocks() {
  // Function-local initialisation is thread-safe, so the first callers from
  // two threads still share one pair of locks.
  static const bool created = [] {
    g_nameMapMutex = new TMutex();
    g_hiddenSetMutex = new TMutex();
    return true;
  }();
  (void)created;
}

TNameMap& GetNameMap() {
  // Never destroyed, as the tables above.
  static TNameMap& map = *new TNameMap;
  return map;
}

TMutex& GetNameMapMutex() {
  InitFileSystemLocks();
  return *g_nameMapMutex;
}

namespace {

// keepHidden refuses hidden names; it stays on through the "assets/" step,
// which resolves the rest as for writing.
TResolvedPath Resolve(const TString& path, bool reading, bool keepHidden) {
  TString normal = NormaliseSeparators(path);
  TString key = normal;
  key.ToLower();
  std::string_view keyText(key.CStr());
  TScopedLock lock(GetNameMapMutex());

  // Checked before the map: a hidden name remembered there (a "user:" name
  // resolved for writing, a pack entry) stays unreadable.
  if (keepHidden && !keyText.starts_with("::") && IsNameOrFolderHidden(key)) {
    return {};
  }

  TNameMap& map = GetNameMap();
  auto found = map.find(key);
  if (found != map.end() && found->second.NotEmpty()) {
    return {found->second, KindOfMapLocation(found->second)};
  }

  if (keyText.starts_with("::")) {
    // A literal path below the working folder; it must already exist, for
    // writing too, and is never remembered.
    TString rest = After(normal, 2);
    if (!IsContainedPath(rest)) {
      LogLeavingPath(path);
      return {};
    }
    if (rest.IsEmpty()) {
      return {};
    }
    if (keepHidden && IsHiddenAssetPath(rest)) {
      return {};
    }
    TString real = FindPathIgnoringCase(TString(), rest);
    if (!FileAccess(real, 4)) {
      return {};
    }
    return {real, TLocationKind::kDisk};
  }

  for (const TRootPrefix& entry : kRootPrefixes) {
    if (!keyText.starts_with(entry.prefix)) {
      continue;
    }
    TString root = FileRoots().*entry.root;
    TString rest = After(normal, entry.prefix.size());
    if (!IsContainedPath(rest)) {
      LogLeavingPath(path);
      return {};
    }
    // Without a root the name would land at the top of the file system.
    if (root.IsEmpty()) {
      return {};
    }
    TString candidate = root + "/" + FindPathIgnoringCase(root, rest);
    // Reading needs read access only: a read-only save file is still a file.
    if (reading && !FileAccess(candidate, 4)) {
      return {};
    }
    map[key] = candidate;
    return {candidate, TLocationKind::kDisk};
  }

  if (keyText.starts_with("assets/")) {
    // The re-entrant lock lets the rest resolve under the same hold; the rest
    // resolves as for writing, but a hidden rest stays hidden.
    return Resolve(After(normal, 7), false, keepHidden);
  }
  return {};
}

}  // namespace

TResolvedPath ResolvePathKind(const TString& path, bool reading) { return Resolve(path, reading, reading); }

TString ResolvePath(const TString& path, bool reading) { return Resolve(path, reading, reading).location; }

bool FileExists(const TString& path) { return ResolvePath(path, true).NotEmpty(); }

bool FileExists(const char* path) { return FileExists(TString(path)); }

bool IsNameVisible(const TString& name) {
  TScopedLock lock(HiddenSetMutex());
  return HiddenNames().count(name) == 0;
}

bool IsNameOrFolderHidden(const TString& name) {
  TScopedLock lock(HiddenSetMutex());
  const std::set<TString>& names = HiddenNames();
  if (names.empty()) {
    return false;
  }
  std::string_view text(name.CStr());
  for (size_t slash = text.find('/'); slash != std::string_view::npos; slash = text.find('/', slash + 1)) {
    if (names.count(TString::FromBytes(text.data(), slash)) != 0) {
      return true;
    }
  }
  return names.count(name) != 0;
}

bool HideNames(const TString& text, bool add) {
  TScopedLock lock(HiddenSetMutex());
  std::set<TString>& names = HiddenNames();
  bool clearedAll = false;
  std::string_view rest(text.CStr());
  constexpr std::string_view kBlanks = " \t\r\n";
  while (!rest.empty()) {
    size_t start = rest.find_first_not_of(kBlanks);
    if (start == std::string_view::npos) {
      break;
    }
    rest.remove_prefix(start);
    size_t end = std::min(rest.find_first_of(kBlanks), rest.size());
    TString piece = LowerKey(TString::FromBytes(rest.data(), end));
    rest.remove_prefix(end);
    if (piece == "-*") {
      names.clear();
      clearedAll = true;
    } else if (add) {
      names.insert(piece);
    } else {
      names.erase(piece);
    }
  }
  return clearedAll;
}

bool FindNextIndexedName(const TString& prefix, TString& name, bool recursive) {
  TString lowerPrefix = prefix;
  lowerPrefix.ToLower();
  std::string_view prefixText(lowerPrefix.CStr());
  TScopedLock lock(GetNameMapMutex());
  const TNameMap& map = GetNameMap();

  auto it = map.lower_bound(name.NotEmpty() ? name : lowerPrefix);
  // Also for the empty name a walk starts with: an empty key (a pack record
  // without a name) would otherwise be answered again and again.
  if (it != map.end() && it->first == name) {
    ++it;
  }
  auto beginsWithPrefix = [&](const TString& key) {
    return std::string_view(key.CStr()).starts_with(prefixText);
  };
  if (!recursive) {
    // Keys deeper than one folder below the prefix hold a "/" after it (the
    // first character after the prefix is not looked at).
    while (it != map.end() && beginsWithPrefix(it->first)) {
      std::string_view key(it->first.CStr());
      if (key.size() <= prefixText.size() + 1 ||
          key.substr(prefixText.size() + 1).find('/') == std::string_view::npos) {
        break;
      }
      ++it;
    }
  }
  if (it != map.end() && beginsWithPrefix(it->first)) {
    name = it->first;
    return true;
  }
  return false;
}

void ClearNameMap() {
  TScopedLock lock(GetNameMapMutex());
  GetNameMap().clear();
}

void SetFileRoots(const TString& user, const TString& common, const TString& desktop) {
  // The special folders come with a closing "/"; names below a root are put
  // together as root + "/" + rest.
  auto withoutSlash = [](const TString& root) {
    std::string_view text(root.CStr());
    while (text.size() > 1 && text.back() == '/') {
      text.remove_suffix(1);
    }
    return TString::FromBytes(text.data(), text.size());
  };
  TScopedLock lock(GetNameMapMutex());
  FileRoots() = TFileRoots{withoutSlash(user), withoutSlash(common), withoutSlash(desktop)};
}

TString GetUserRoot() {
  TScopedLock lock(GetNameMapMutex());
  return FileRoots().user;
}

TString GetCommonRoot() {
  TScopedLock lock(GetNameMapMutex());
  return FileRoots().common;
}

TString GetDesktopRoot() {
  TScopedLock lock(GetNameMapMutex());
  return FileRoots().desktop;
}

TString GetFullPath(const TString& path) {
  if (path.IsEmpty()) {
    return TString();
  }
  std::error_code error;
  std::filesystem::path full = std::filesystem::absolute(path.CStr(), error);
  if (error) {
    return TString();
  }
  return TString(full.lexically_normal().c_str());
}

TString GetFullPath(const char* path) { return GetFullPath(TString(path)); }

}  // namespace RE50

#include "core/files/asset_index.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/files/directory_list.h"
#include "core/files/name_map.h"
#include "core/files/pack_files.h"
#include "core/files/path_rules.h"
#include "core/settings/settings.h"
#include "core/threads/mutex.h"

namespace RE50 {
namespace {

// A hidden-name list this long or longer is taken for something else.
constexpr long kMaxHiddenListBytes = 100000;

// The folders of the scan in progress, by device and inode, so a link back
// into one of them is not followed round and round.
using TFolderIds = std::vector<std::pair<dev_t, ino_t>>;

void ReadHiddenNames(const char* fileName) {
  std::FILE* stream = std::fopen(fileName, "rb");
  if (stream == nullptr) {
    return;
  }
  std::fseek(stream, 0, SEEK_END);
  long size = std::ftell(stream);
  if (size >= 0 && size < kMaxHiddenListBytes) {
    std::fseek(stream, 0, SEEK_SET);
    std::string text(static_cast<size_t>(size), '\0');
    text.resize(std::fread(text.data(), 1, text.size(), stream));
    HideNames(TString(text.c_str()), true);
  }
  std::fclose(stream);
}

void ScanFolder(const TString& folder, const TString& prefixIn, TFolderIds& open) {
  struct stat info;
  if (::stat(folder.CStr(), &info) != 0) {
    return;
  }
  for (const auto& [device, inode] : open) {
    if (device == info.st_dev && inode == info.st_ino) {
      return;
    }
  }
  open.emplace_back(info.st_dev, info.st_ino);

  TScopedLock lock(GetNameMapMutex());
  // Packs first: a loose file indexed below replaces a pack entry of the
  // same name.
  MountAssetPacks(folder, GetNameMap());

  TDirectoryList list(folder);
  TString lowerFolder = folder;
  lowerFolder.ToLower();
  std::string_view lowerText(lowerFolder.CStr());

  TString folderPart;
  TString prefix = prefixIn;
  // A "." prefix makes the folder a root of its own: its entries are keyed
  // by their bare names and those of its sub-folders by the path below it
  // ("textures/wood.png"), as the asset folder's are.
  const bool ownRoot = prefix == ".";
  if (prefix.IsEmpty()) {
    folderPart = lowerText.starts_with("assets") ? lowerFolder.Substring(7) : lowerFolder;
  } else if (ownRoot) {
    prefix = TString();
  }
  if (folderPart.NotEmpty()) {
    folderPart += "/";
  }
  prefix.ToLower();

  // In name order, so that of two names that differ only in case the same
  // one wins on every machine (the later one, as FindPathIgnoringCase picks).
  std::vector<std::pair<TString, bool>> entries;
  TString entryName;
  bool entryIsDirectory = false;
  while (list.Next(entryName, &entryIsDirectory)) {
    entries.emplace_back(entryName, entryIsDirectory);
  }
  std::sort(entries.begin(), entries.end());

  for (const auto& [name, isDirectory] : entries) {
    TString lowerName = name;
    lowerName.ToLower();
    TString key = prefix + folderPart + lowerName;
    if (!IsNameVisible(key)) {
      continue;
    }
    TString path = folder + "/" + name;
    if (isDirectory) {
      if (lowerName == ".svn" || lowerName == ".cvs") {
        continue;
      }
      const bool keyedBelowRoot = prefix.NotEmpty() || ownRoot;
      ScanFolder(path, keyedBelowRoot ? prefix + lowerName + "/" : TString(), open);
    } else {
      // The location keeps the real case of the disk; only the key is lowered.
      GetNameMap()[key] = path;
    }
  }
  open.pop_back();
}

}  // namespace

void ScanAssetFolder(const TString& folder, const TString& prefix) {
  TFolderIds open;
  ScanFolder(folder, prefix, open);
}

void LoadAssetFileList() {
  ReadHiddenNames(IsEnabled("scoutlook") ? "scoutlook.txt" : "final.txt");

  // The asset folder may have been unpacked as "Assets".
  TString assets = FindPathIgnoringCase(TString(), "assets");
  ScanAssetFolder(assets, TString());

  // Embedded in a host window, the engine reads only its assets.
  if (GetConfig("activex", "") == "1") {
    return;
  }
  TString user = GetUserRoot();
  if (user.NotEmpty()) {
    ScanAssetFolder(user, "user:");
  }
  TString common = GetCommonRoot();
  if (common.NotEmpty()) {
    ScanAssetFolder(common, "common:");
  }
}

}  // namespace RE50

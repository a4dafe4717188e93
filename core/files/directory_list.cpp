/*
 * Lists a folder through POSIX opendir and readdir. Start keeps the open handle and the folder
 * path, and Next reads entries until one qualifies. Next frees the handle when the listing ends,
 * so later calls answer false until Start runs again.
 */
#include "core/files/directory_list.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

namespace RE50 {

struct TDirectoryList::TFind {
  DIR* dir = nullptr;
  std::string folder;

  // Runs when a listing ends, when Start replaces it, or when the list is destroyed.
  ~TFind() {
    if (dir != nullptr) {
      ::closedir(dir);
    }
  }
};

TDirectoryList::TDirectoryList() = default;

TDirectoryList::TDirectoryList(const TString& folder) { Start(folder); }

TDirectoryList::~TDirectoryList() = default;

void TDirectoryList::Start(const TString& folder) {
  m_find.reset();
  if (folder.IsEmpty()) {
    return;
  }
  DIR* dir = ::opendir(folder.CStr());
  if (dir == nullptr) {
    return;
  }
  m_find = std::make_unique<TFind>();
  m_find->dir = dir;
  m_find->folder = folder.CStr();
  // The trailing slash lets Next build an entry's path by plain concatenation for stat.
  if (m_find->folder.back() != '/') {
    m_find->folder += '/';
  }
}

bool TDirectoryList::Next(TString& name, bool* isDirectory) {
  while (m_find) {
    const dirent* entry = ::readdir(m_find->dir);
    if (entry == nullptr) {
      m_find.reset();
      return false;
    }
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) {
      continue;
    }
    bool folder = entry->d_type == DT_DIR;
    // Some file systems report DT_UNKNOWN, and a link's own type says nothing about its target.
    // stat follows the link, and a broken link counts as not a folder.
    if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
      struct stat info;
      std::string path = m_find->folder + entry->d_name;
      folder = ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    }
    // Callers that pass no isDirectory only see entries that are not folders.
    if (folder && isDirectory == nullptr) {
      continue;
    }
    name = TString(entry->d_name);
    if (isDirectory != nullptr) {
      *isDirectory = folder;
    }
    return true;
  }
  return false;
}

}  // namespace RE50

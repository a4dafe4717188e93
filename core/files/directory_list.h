#pragma once
#include <memory>

#include "core/base/engine_string.h"

namespace RE50 {

// Lists the entries of one folder, "." and ".." left out.
class TDirectoryList {
 public:
  TDirectoryList();
  explicit TDirectoryList(const TString& folder);
  ~TDirectoryList();
  TDirectoryList(const TDirectoryList&) = delete;
  TDirectoryList& operator=(const TDirectoryList&) = delete;

  // Starts a listing, ending any listing in progress. An empty path or a
  // folder that cannot be read gives an empty listing.
  void Start(const TString& folder);
  // The next entry's name. With isDirectory null, folders are passed over;
  // otherwise it receives whether the entry is a folder (a link counts as what
  // it points at).
  bool Next(TString& name, bool* isDirectory);

 private:
  struct TFind;
  std::unique_ptr<TFind> m_find;
};

}  // namespace RE50

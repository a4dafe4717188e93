#pragma once
#include <map>

#include "core/base/engine_string.h"

namespace RE50 {

class TMutex;

// The process-wide index of every file the engine may open: lower-cased
// virtual names mapped to locations. A location is a real path (relative to
// the working folder for assets, absolute for the special folders, always in
// the real letter case found on disk), a pack entry "@<pack>:<offset>,<size>"
// or a memory block "&<address>,<size>".
using TNameMap = std::map<TString, TString>;

// Makes sure the name-map and hidden-set mutexes exist. When both are taken,
// the name-map mutex comes first.
void InitFileSystemLocks();
TNameMap& GetNameMap();
TMutex& GetNameMapMutex();

// Turns a virtual path into a location; empty when it does not resolve. For
// reading a file must exist; for writing "user:", "common:" and "desktop:"
// names resolve to where the file is to be and are remembered. Paths that
// would leave their folder ("..", absolute pieces) are refused with a log line.
TString ResolvePath(const TString& path, bool reading);

// What a location is. Pack entries and memory blocks come only from the
// engine's own registrations in the name map; a name found on disk is always
// a disk file, whatever its first character.
enum class TLocationKind { kNone, kDisk, kPackEntry, kMemoryBlock };
struct TResolvedPath {
  TString location;
  TLocationKind kind = TLocationKind::kNone;
};
TResolvedPath ResolvePathKind(const TString& path, bool reading);
bool FileExists(const TString& path);
bool FileExists(const char* path);

// The hidden-name set: names the asset scan does not index and that no path
// resolved for reading may name, however it is spelled.
bool IsNameVisible(const TString& name);
// True when the lower-cased name or one of the folders it lies in is hidden.
bool IsNameOrFolderHidden(const TString& name);
// Splits text at white space; each lower-cased piece is added (add true) or
// removed. The piece "-*" empties the set; answers true when one was met.
bool HideNames(const TString& text, bool add);

// Walks the keys that begin with prefix, in key order. Start with an empty
// name and call again with the name received until the answer is false.
// Without recursive, keys deeper than one folder below the prefix are passed
// over.
bool FindNextIndexedName(const TString& prefix, TString& name, bool recursive);
void ClearNameMap();

// The user, common and desktop folders, as the platform found them.
void SetFileRoots(const TString& user, const TString& common, const TString& desktop);
TString GetUserRoot();
TString GetCommonRoot();
TString GetDesktopRoot();

// The absolute form of a path (not following links); empty on failure.
TString GetFullPath(const TString& path);
TString GetFullPath(const char* path);

}  // namespace RE50

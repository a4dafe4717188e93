/*
 * Loads a hiscore server library at run time, checks its function table against the contract, and
 * passes the hiscore client's requests to the one server it creates. Every request method calls
 * through table_ with server_ and does no check of its own, so each needs a successful Open first.
 * Close, run by the destructor, frees the server, unloads the module and clears the table, which
 * returns the bridge to its unloaded state. NumberedSettings reads the numbered setting lists that
 * Open hands to the library as C string arrays.
 */
#include "core/hiscores/hiscore_server_bridge.h"

#include <dlfcn.h>

#include <cstring>

#include "core/gamestate/dll_game_state.h"
#include "core/log/log.h"
#include "core/settings/settings.h"

namespace RE50 {
namespace {

// A reply larger than an HTTP reply may be is not read.
constexpr size_t kMaxContentsBytes = 16u << 20;
// Far more names than a game has; the list ends there all the same.
constexpr int kMaxNumberedSettings = 1000;

// Turns an absent optional text into a null C pointer, which the contract allows for the category
// and account of RequestScores.
const char* OrNull(const TString* text) { return text != nullptr ? text->CStr() : nullptr; }

// The pointers borrow from texts, so they stay valid only while that vector lives unchanged; Open
// keeps both alive across the SetServerInfo call.
std::vector<const char*> Pointers(const std::vector<std::string>& texts) {
  std::vector<const char*> pointers;
  pointers.reserve(texts.size());
  for (const std::string& text : texts) {
    pointers.push_back(text.c_str());
  }
  return pointers;
}

}  // namespace

// Stops at the first empty value or after kMaxNumberedSettings names. With prefix1 and prefix2 set
// and prefix3 empty it answers two values; with prefix1 empty it answers none, even if prefix2 is
// set.
std::vector<std::string> NumberedSettings(const char* prefix) {
  std::vector<std::string> values;
  for (int n = 1; n <= kMaxNumberedSettings; ++n) {
    const TString value = GetConfig(TString::Format("%s%d", prefix, n), "");
    if (value.IsEmpty()) {
      break;
    }
    values.emplace_back(value.CStr());
  }
  return values;
}

THiscoreServerBridge::~THiscoreServerBridge() { Close(); }

// Returns at once when nothing is loaded, so repeated calls do nothing. The server is freed before
// dlclose because FreeLocalServer is code inside the module. Resetting table_ drops the pointers
// into the unloaded library.
void THiscoreServerBridge::Close() {
  if (module_ == nullptr) {
    return;
  }
  // A handle of 0 is taken as no server and is not freed.
  if (server_ != 0) {
    table_.HiscoreServer_FreeLocalServer(server_);
    server_ = 0;
  }
  dlclose(module_);
  module_ = nullptr;
  table_ = RE50_HiscoreServerTable{};
}

bool THiscoreServerBridge::Resolve(const TString& path) {
  // RTLD_NOW resolves all of the library's symbols at load, so a missing dependency fails here and
  // not in a later call; RTLD_LOCAL keeps its symbols out of lookups for modules loaded later.
  module_ = dlopen(path.CStr(), RTLD_NOW | RTLD_LOCAL);
  if (module_ == nullptr) {
    const char* reason = dlerror();
    LogFormat("HiScore: the server library %s could not be loaded (%s); using HTTP", path.CStr(),
              reason != nullptr ? reason : "unknown reason");
    return false;
  }
  auto entry = reinterpret_cast<RE50_HiscoreServerLibraryFunction>(dlsym(module_, RE50_HISCORE_SERVER_LIBRARY_EXPORT));
  // The entry is called once, with the host's version; a library that does not speak it answers
  // null.
  const RE50_HiscoreServerTable* table = entry != nullptr ? entry(RE50_HISCORE_SERVER_LIBRARY_VERSION) : nullptr;
  const char* refusal = nullptr;
  // Only the first failing check names the refusal. The size check makes sure the library's table
  // is at least as long as this build's struct, so the copy below never reads past it.
  if (entry == nullptr) {
    refusal = "it does not export " RE50_HISCORE_SERVER_LIBRARY_EXPORT;
  } else if (table == nullptr || table->version != RE50_HISCORE_SERVER_LIBRARY_VERSION ||
             table->size < sizeof(RE50_HiscoreServerTable)) {
    refusal = "it speaks another version of the contract";
  } else if (table->HiscoreServer_CreateLocalServer == nullptr ||
             table->HiscoreServer_RequestCategoryInformation == nullptr ||
             table->HiscoreServer_RequestScores == nullptr || table->HiscoreServer_SubmitScore == nullptr ||
             table->HiscoreServer_SubmitMedals == nullptr || table->HiscoreServer_GetStatus == nullptr ||
             table->HiscoreServer_GetContents == nullptr || table->HiscoreServer_FreeLocalServer == nullptr) {
    refusal = "it lacks a required function";
  }
  // Closing and clearing module_ keeps IsLoaded false, and a later Open tries again.
  if (refusal != nullptr) {
    LogFormat("HiScore: the server library %s is refused: %s; using HTTP", path.CStr(), refusal);
    dlclose(module_);
    module_ = nullptr;
    return false;
  }
  // Only the fields this build knows are read.
  std::memcpy(&table_, table, sizeof(table_));
  return true;
}

bool THiscoreServerBridge::Open(const TString& folder, const TString& gameHandle, const TString& keyText) {
  // A loaded library answers true and is neither reloaded nor sent its info again.
  if (module_ != nullptr) {
    return true;
  }
  // An empty folder falls back to the "programdir" setting; an empty resolved path is refused
  // without calling Resolve.
  const TString base = folder.NotEmpty() ? folder : GetConfig("programdir", "");
  const TString path = LocalLibraryPath(base + kLibraryName);
  if (path.IsEmpty() || !Resolve(path)) {
    return false;
  }
  server_ = table_.HiscoreServer_CreateLocalServer();
  // The game handle argument is sent, but only the setting decides which branch runs. Info goes
  // out only when there is at least one mode name and the library has SetServerInfo; otherwise
  // nothing is sent and Open still answers true.
  if (GetConfig(ConfigKeyName(EConfigKey::ZtGameHandle), "").NotEmpty()) {
    const std::vector<std::string> modes = NumberedSettings(ConfigKeyName(EConfigKey::ZtGameModeName));
    const std::vector<std::string> medals = NumberedSettings(ConfigKeyName(EConfigKey::ZtGameMedalName));
    if (!modes.empty() && table_.HiscoreServer_SetServerInfo != nullptr) {
      const std::vector<const char*> modePointers = Pointers(modes);
      const std::vector<const char*> medalPointers = Pointers(medals);
      // An empty medal list is passed as null with count 0, as the contract requires.
      table_.HiscoreServer_SetServerInfo(server_, gameHandle.CStr(), keyText.CStr(), modePointers.data(),
                                         static_cast<int>(modes.size()),
                                         medals.empty() ? nullptr : medalPointers.data(),
                                         static_cast<int>(medals.size()));
    }
  } else if (table_.HiscoreServer_LoadServerDefFile != nullptr) {
    table_.HiscoreServer_LoadServerDefFile(server_);
  }
  return true;
}

void THiscoreServerBridge::RequestCategoryInformation(const TString& gameHandle) {
  table_.HiscoreServer_RequestCategoryInformation(server_, gameHandle.CStr());
}

void THiscoreServerBridge::RequestScores(const TString& gameHandle, const TString& gameMode,
                                         const TString* categoryId, const TString* accountName) {
  table_.HiscoreServer_RequestScores(server_, gameHandle.CStr(), gameMode.CStr(), OrNull(categoryId),
                                     OrNull(accountName));
}

void THiscoreServerBridge::SubmitScore(const TString& gameHandle, const TString& gameMode, const TString& accountName,
                                       const TString& password, const TString& guid, const TString& version,
                                       const TString& data, int32_t score, const TString& keyText,
                                       const TString& medals) {
  table_.HiscoreServer_SubmitScore(server_, gameHandle.CStr(), gameMode.CStr(), accountName.CStr(), password.CStr(),
                                   guid.CStr(), version.CStr(), data.CStr(), score, keyText.CStr(), medals.CStr());
}

void THiscoreServerBridge::SubmitMedals(const TString& gameHandle, const TString& gameMode,
                                        const TString& accountName, const TString& password, const TString& medals,
                                        const TString& keyText) {
  table_.HiscoreServer_SubmitMedals(server_, gameHandle.CStr(), gameMode.CStr(), accountName.CStr(), password.CStr(),
                                    medals.CStr(), keyText.CStr());
}

int32_t THiscoreServerBridge::GetStatus() { return table_.HiscoreServer_GetStatus(server_); }

TString THiscoreServerBridge::GetContents() {
  const char* contents = table_.HiscoreServer_GetContents(server_);
  if (contents == nullptr) {
    return TString();
  }
  // strnlen reads at most one byte past the limit, so a huge reply is bounded. With the 16 MiB
  // limit, a reply of exactly 16777216 bytes is read and one of 16777217 or more is refused.
  const size_t length = strnlen(contents, kMaxContentsBytes + 1);
  if (length > kMaxContentsBytes) {
    LogFormat("HiScore: the server library's reply is larger than %d bytes; it is not read",
              static_cast<int32_t>(kMaxContentsBytes));
    return TString();
  }
  // The reply is copied by length straight away, so the library's buffer only has to last until
  // the next call into it.
  return TString::FromBytes(contents, length);
}

}  // namespace RE50

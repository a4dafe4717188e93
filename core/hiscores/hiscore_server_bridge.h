#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/base/engine_string.h"
#include "core/hiscores/hiscore_server_library.h"

namespace RE50 {

// The hiscore server library, "ztservlet_stub.so", while it is loaded: the
// module, its function table (resolved once, at load) and the one server it
// made. Main thread only.
//
// The library is native code run with the player's rights: it is loaded
// only from the program's folder and by absolute path, never by bare name.
class THiscoreServerBridge {
 public:
  THiscoreServerBridge() = default;
  // Frees the server and unloads the library.
  ~THiscoreServerBridge();
  THiscoreServerBridge(const THiscoreServerBridge&) = delete;
  THiscoreServerBridge& operator=(const THiscoreServerBridge&) = delete;

  static constexpr const char* kLibraryName = "ztservlet_stub.so";

  // Loads the library from the folder (empty: the program's folder), makes
  // its server and hands it the game's names: the game handle, the key and
  // the "ztgamemodename"/"ztgamemedalname" lists when "ztgamehandle" is
  // set, else the library's own definition file. A missing library is
  // silent; a library that breaks the contract is refused with a log line.
  // False when no library is loaded.
  bool Open(const TString& folder, const TString& gameHandle, const TString& keyText);
  bool IsLoaded() const { return module_ != nullptr; }

  void RequestCategoryInformation(const TString& gameHandle);
  // Null category or account when they are not given.
  void RequestScores(const TString& gameHandle, const TString& gameMode, const TString* categoryId,
                     const TString* accountName);
  void SubmitScore(const TString& gameHandle, const TString& gameMode, const TString& accountName,
                   const TString& password, const TString& guid, const TString& version, const TString& data,
                   int32_t score, const TString& keyText, const TString& medals);
  void SubmitMedals(const TString& gameHandle, const TString& gameMode, const TString& accountName,
                    const TString& password, const TString& medals, const TString& keyText);
  int32_t GetStatus();
  // The reply, copied at once; empty for a null answer.
  TString GetContents();

 private:
  bool Resolve(const TString& path);
  void Close();

  void* module_ = nullptr;
  RE50_HiscoreServerTable table_{};
  int32_t server_ = 0;
};

// The values of the settings named by the prefix followed by 1, 2, 3 and so
// on, up to the first one that is empty.
std::vector<std::string> NumberedSettings(const char* prefix);

}  // namespace RE50

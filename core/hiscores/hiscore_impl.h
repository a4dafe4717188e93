#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/base/engine_string.h"
#include "core/cipher/cipher.h"
#include "core/hiscores/hiscore_tables.h"
#include "platform/http/simple_http.h"

namespace RE50 {

// The hiscore client's state. The server fields are filled by the server
// protocol; the local operations only read them.
class THiscoreImpl {
 public:
  THiscoreImpl(const TString& keyText, bool fileEnabled) : key(keyText), cipher(keyText), fileEnabled(fileEnabled) {}

  TString gameHandle;
  TString key;
  TString language = "en";
  TString version;
  TString currentUser;
  TString currentGameMode;
  // 0 submission, 1 scores, 2 tables.
  int32_t pendingRequestKind = 0;
  TSimpleHttp http;
  std::vector<THiscoreCategory> categories;
  TString serverUrl;
  TString serverMessage;
  TString replyText;
  // The account of the last submission; emptied when the user changes.
  TString submittedAccountName;
  THiscoreTable onlineTable;
  int32_t ownOnlineIndex = -1;
  THiscoreTableMap localTables;
  THiscoreMedalMap medals;
  THiscoreUserMap users;
  bool languageFixed = false;
  TString defaultErrorText;
  TCipher cipher;
  bool fileEnabled;

  // The current game mode's local table, or null.
  THiscoreTable* CurrentTable();
  const THiscoreTable* CurrentTable() const;
  // The current user's medals, or null.
  const THiscoreMedalList* CurrentMedals() const;
};

// The XML text the file enciphers: the declaration, then the users, the
// tables and the medals, each element printed on its own.
std::string HiscoreFileText(const THiscoreImpl& impl);
// The file's bytes for a state, and back. Kept apart from the disk so that
// the format can be tested byte by byte.
std::vector<char> EncodeHiscoreFile(THiscoreImpl& impl);
// Fills the empty state from the file's bytes; false when the checksum (or
// a limit) refuses them.
bool DecodeHiscoreFile(THiscoreImpl& impl, const std::vector<char>& bytes);

}  // namespace RE50

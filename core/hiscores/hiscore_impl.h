#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/base/engine_string.h"
#include "core/cipher/cipher.h"
#include "core/files/xml_document.h"
#include "core/hiscores/hiscore_server_bridge.h"
#include "core/hiscores/hiscore_tables.h"
#include "platform/http/simple_http.h"

class TiXmlDocument;
class TiXmlElement;

namespace RE50 {

// What a submission sent, kept until its reply is read: the reply marks
// exactly these entries and medals, whoever the current user is by then and
// whatever was logged since.
struct THiscoreSubmission {
  TString user;
  TString gameMode;
  // Identity and score of each entry sent; an entry improved since (it
  // keeps its identity) is not the one the server saw.
  std::vector<std::pair<TString, int32_t>> entries;
  bool hasMedals = false;
  THiscoreMedalList medals;
};

// The largest reply the server can need to send: its longest, 500 rows of
// scores, comes to about 100 KB. Replies are parsed on the main thread as
// the screens poll them, so a larger one is not even received.
constexpr size_t kMaxHiscoreReplyBytes = 1 << 20;

// The hiscore client's state. The server fields are filled by the server
// protocol; the local operations only read them.
class THiscoreImpl {
 public:
  THiscoreImpl(const TString& keyText, bool fileEnabled) : key(keyText), cipher(keyText), fileEnabled(fileEnabled) {
    http.SetMaxBodyBytes(kMaxHiscoreReplyBytes);
  }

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
  // The last reply came but could not be read (not a hiscore reply, or
  // refused for its size or shape): no failure to connect.
  bool replyUnreadable = false;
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
  bool saveFailed = false;
  THiscoreSubmission submission;
  // Loaded at construction when the program folder holds one; serves every
  // request in place of HTTP.
  THiscoreServerBridge serverLibrary;

  // Loads the server library from the folder (empty: the program's).
  void OpenServerDll(const TString& folder);
  // "settings.xml" (language, default error text) and the server URL of
  // "user:hiscoreserver.txt".
  void ReadServerSettings();
  // Lets the running request go; its reply is never read.
  void AbandonRequest();
  // Abandons the running request and begins a form: "lang", "ver", then
  // "action" and "game" (submissions name the game first).
  void BeginForm(const char* action, bool gameFirst);
  // Starts the form built on the HTTP client, unless the server URL is
  // refused; then nothing is sent and the request reads as failed.
  void StartHttp();

  // Parses a reply and reads its head: the "hiscore" root, or null when the
  // reply is rejected (not XML, a message, a protocol error).
  const TiXmlElement* ParseResponse(TiXmlDocument& document, const TString& text);
  // The categories, and the online table with the own index, of a reply.
  bool ParseTables(const TString& text);
  bool ParseScores(const TString& text);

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

// The shape of the hiscore texts (a reply, the file, a medal list): their
// elements nest a few levels and carry a few attributes each (a score row
// has nine). TinyXML parses nesting by recursion, and looks for each new
// attribute among the element's earlier ones, so that many attributes on
// one element take time growing with their square: 100,000 of them (1 MB)
// held the main thread for most of a minute. The texts are held to these
// limits before the parse (ParseXmlTextWithin), by the count every XML
// reader's text goes through; the file nests two levels, a reply three.
constexpr int kMaxHiscoreXmlNesting = 8;
constexpr int kMaxHiscoreXmlAttributes = 32;
constexpr TXmlLimits kHiscoreXmlLimits{kMaxHiscoreXmlNesting, kMaxHiscoreXmlAttributes};

// What the player reads when the server answered a request with an HTTP
// error status: that status, and the message or protocol error a hiscore
// reply in the body gives (cleaned and cut as a refusal's), if the body
// reads whole.
TString ServerErrorText(int32_t status, const TString& body);

// Where hiscore requests may go: https: anywhere, http: only to this
// computer (localhost, 127.x.x.x, [::1]), for a local test server. The form
// carries account passwords, so nothing else is sent.
bool IsHiscoreServerUrlAllowed(const TString& url);

// The stand-in scripts see for a remembered password: made once per run.
const TString& PasswordStandIn();

}  // namespace RE50

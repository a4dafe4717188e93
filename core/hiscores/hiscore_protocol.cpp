// The hiscore client's online requests and the replies it understands.
#include <strings.h>
#include <tinyxml.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "core/files/file.h"
#include "core/files/xml_document.h"
#include "core/hiscores/hiscore_impl.h"
#include "core/hiscores/hiscores.h"
#include "core/log/log.h"

namespace RE50 {
namespace {

constexpr const char* kDeclaration = "<?xml version=\"1.0\"?>\n";
constexpr const char* kProtocolVersion = "1.0";
constexpr const char* kUnableToConnect = "Unable to connect to server. Please try again later.";
constexpr const char* kServerRefused = "The server refused the request.";
constexpr const char* kReplyUnreadable = "The server's answer could not be read. Please try again later.";
constexpr const char* kServerRefusedWith = "The server refused the request: %s";
constexpr const char* kServerError = "The server answered with an error (HTTP %d). Please try again later.";
constexpr const char* kServerErrorWith = "The server answered with an error (HTTP %d): %s";
// The most of a server's own text that is shown: a sentence or two fits the
// screens' panels, and a reply can hold a megabyte of it.
constexpr int32_t kMaxServerTextChars = 120;
constexpr const char* kServerFile = "user:hiscoreserver.txt";
constexpr int kServerLineBytes = 512;
constexpr int32_t kRequestedScores = 500;

TString Attribute(const TiXmlElement& element, const char* name) {
  const char* value = element.Attribute(name);
  return value != nullptr ? TString(value) : TString();
}

TString ElementText(const TiXmlElement& element) {
  const char* text = element.GetText();
  return text != nullptr ? TString(text) : TString();
}

// Characters that change how the rest of a line reads (direction overrides
// and isolates, zero-width joiners and spaces) without being seen.
bool IsInvisibleFormatChar(uint32_t c) {
  return (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x2069) ||
         c == 0xFEFF;
}

// A server's text as the player is shown it: control characters (line
// ends, tabs, escapes) and other blanks become one blank between words,
// invisible format characters go, and the text is cut at
// kMaxServerTextChars characters with an ellipsis.
TString ShownServerText(const TString& raw) {
  TString shown;
  int32_t count = 0;
  bool blankPending = false;
  for (const char* at = raw.CStr(); *at != '\0'; at += Utf8ByteCount(at, 1)) {
    const uint32_t c = Utf8Decode(at);
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 || IsSpaceChar(c)) {
      blankPending = count > 0;
      continue;
    }
    if (IsInvisibleFormatChar(c)) {
      continue;
    }
    if (count + (blankPending ? 2 : 1) > kMaxServerTextChars) {
      shown.AppendChar(0x2026);
      break;
    }
    if (blankPending) {
      shown.AppendChar(' ');
      ++count;
      blankPending = false;
    }
    shown.AppendChar(c);
    ++count;
  }
  return shown;
}

// What the player reads of a refusal: that the server refused, with its
// reason when it gave one.
TString RefusalText(const TString& reason) {
  return reason.IsEmpty() ? TString(kServerRefused) : TString::Format(kServerRefusedWith, reason.CStr());
}

bool IsAsciiText(const char* text) {
  for (const char* at = text; at != nullptr && *at != '\0'; ++at) {
    if (static_cast<unsigned char>(*at) >= 128) {
      return false;
    }
  }
  return true;
}

bool Contains(const TString& text, const char* needle) { return std::strstr(text.CStr(), needle) != nullptr; }

TiXmlElement MedalElement(const THiscoreMedal& medal, bool withType) {
  TiXmlElement element("medal");
  element.SetAttribute("name", medal.name.CStr());
  element.SetAttribute("per", medal.per.CStr());
  if (withType && medal.per.Equals("type")) {
    element.SetAttribute("type", medal.gameMode.CStr());
  }
  return element;
}

// Every medal of the list, one <medal> element after the other with nothing
// between. Built by the XML library, so any name stays well formed.
TString MedalListText(const THiscoreMedalList& list, bool withType) {
  TiXmlPrinter printer;
  printer.SetIndent("");
  printer.SetLineBreak("");
  for (const THiscoreMedal& medal : list) {
    MedalElement(medal, withType).Accept(&printer);
  }
  return printer.CStr();
}

// The document as sent: the declaration, then the printed element,
// enciphered in the cipher's text form.
TString EncipheredDocument(TCipher& cipher, const TiXmlElement& element) {
  TiXmlPrinter printer;
  element.Accept(&printer);
  const std::string text = std::string(kDeclaration) + printer.CStr();
  const int length = static_cast<int>(text.size());
  const int needed = cipher.Encrypt(text.data(), length, nullptr, 0, true);
  if (needed <= 0) {
    return TString();
  }
  std::vector<char> output(static_cast<size_t>(needed));
  cipher.Encrypt(text.data(), length, output.data(), needed, true);
  return TString(output.data());
}

bool IsLoopbackHost(std::string host) {
  std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return std::tolower(c); });
  if (host == "localhost" || host == "[::1]") {
    return true;
  }
  // 127.0.0.0/8 as four decimal parts.
  int parts[4];
  char end = 0;
  if (std::sscanf(host.c_str(), "%3d.%3d.%3d.%3d%c", &parts[0], &parts[1], &parts[2], &parts[3], &end) != 4 ||
      host.find_first_not_of("0123456789.") != std::string::npos) {
    return false;
  }
  return parts[0] == 127 && std::all_of(parts + 1, parts + 4, [](int part) { return part >= 0 && part <= 255; });
}

}  // namespace

bool IsHiscoreServerUrlAllowed(const TString& url) {
  const std::string text = url.CStr();
  // Blanks, control characters and back slashes are read differently by
  // different URL parsers; none belongs in a server URL.
  for (char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7f || c == '\\') {
      return false;
    }
  }
  if (strncasecmp(text.c_str(), "https://", 8) == 0) {
    return text.size() > 8 && text[8] != '/';
  }
  if (strncasecmp(text.c_str(), "http://", 7) != 0) {
    return false;
  }
  const size_t start = 7;
  const size_t end = std::min(text.find_first_of("/?#", start), text.size());
  const std::string authority = text.substr(start, end - start);
  // A user part ("http://127.0.0.1@elsewhere/") hides the real host.
  if (authority.empty() || authority.find('@') != std::string::npos) {
    return false;
  }
  size_t hostEnd = 0;
  if (authority[0] == '[') {
    hostEnd = authority.find(']');
    if (hostEnd == std::string::npos) {
      return false;
    }
    ++hostEnd;
  } else {
    hostEnd = std::min(authority.find(':'), authority.size());
  }
  const std::string port = authority.substr(hostEnd);
  if (!port.empty() && (port[0] != ':' || port.size() > 6 ||
                        port.find_first_not_of("0123456789", 1) != std::string::npos)) {
    return false;
  }
  return IsLoopbackHost(authority.substr(0, hostEnd));
}

void THiscoreImpl::OpenServerDll(const TString& folder) { serverLibrary.Open(folder, gameHandle, key); }

void THiscoreImpl::ReadServerSettings() {
  TiXmlDocument document;
  if (LoadXmlFile(document, "settings.xml", TIXML_ENCODING_UTF8)) {
    if (const TiXmlElement* settings = document.FirstChildElement("settings"); settings != nullptr) {
      if (const TiXmlElement* language = settings->FirstChildElement("hiscorelanguage"); language != nullptr) {
        this->language = ElementText(*language);
        languageFixed = true;
      }
      if (const TiXmlElement* error = settings->FirstChildElement("hiscoredefaulterror"); error != nullptr) {
        defaultErrorText = ElementText(*error);
      }
    }
  }
  // The server file lives with the player's data: the current folder may
  // be anyone's, and the URL decides where account passwords go.
  TFile* file = OpenFile(kServerFile, 0);
  if (file == nullptr) {
    return;
  }
  char line[kServerLineBytes] = {};
  const bool read = FileGets(file, line, sizeof(line)) != nullptr;
  FileClose(file);
  if (!read) {
    return;
  }
  // The line's end and blanks around the URL are not part of it (curl
  // refuses a URL ending in a line feed).
  std::string url = line;
  const size_t first = url.find_first_not_of(" \t\r\n");
  const size_t last = url.find_last_not_of(" \t\r\n");
  if (first == std::string::npos) {
    return;
  }
  serverUrl = TString::FromBytes(url.data() + first, last - first + 1);
}

void THiscoreImpl::AbandonRequest() {
  submission = THiscoreSubmission();
  // A new form lets the running transfer go at once.
  http.Begin(serverUrl, true, "");
}

void THiscoreImpl::BeginForm(const char* action, bool gameFirst) {
  // The request before is abandoned: its reply is never read.
  AbandonRequest();
  http.AddField("lang", language);
  http.AddField("ver", kProtocolVersion);
  if (gameFirst) {
    http.AddField("game", gameHandle);
  }
  http.AddField("action", action);
  if (!gameFirst) {
    http.AddField("game", gameHandle);
  }
}

void THiscoreImpl::StartHttp() {
  if (serverUrl.IsEmpty()) {
    LogWrite("HiScore: no server URL is set; the request is not sent");
    return;
  }
  if (!IsHiscoreServerUrlAllowed(serverUrl)) {
    LogWrite("HiScore: the server URL is neither https: nor http: to this computer; the request is not sent");
    return;
  }
  http.Start(kHttpNoCacheWrite);
}

namespace {

// The "hiscore" root of a reply, parsed within the reply limits; null when
// the text is refused for its size or shape, is not read whole, or is not a
// hiscore reply.
const TiXmlElement* HiscoreRoot(TiXmlDocument& document, const TString& text) {
  // The server library's replies come without the transfer's size limit.
  const size_t bytes = static_cast<size_t>(text.ByteLength());
  if (bytes > kMaxHiscoreReplyBytes) {
    LogFormat("HiScore reply refused: larger than %d bytes", static_cast<int32_t>(kMaxHiscoreReplyBytes));
    return nullptr;
  }
  switch (ParseXmlTextWithin(document, text.CStr(), bytes, TIXML_ENCODING_UTF8, kHiscoreXmlLimits).shape) {
    case EXmlShape::kWithin: {
      // The parser keeps what it read before the place it stopped (a
      // repeated attribute, an end tag of another name, a text cut short):
      // that part is not the server's answer, which could go on to say
      // something else.
      if (document.Error()) {
        LogFormat("HiScore reply refused: it is not well formed (%s)", document.ErrorDesc());
        return nullptr;
      }
      const TiXmlElement* root = document.RootElement();
      return root != nullptr && root->ValueStr() == "hiscore" ? root : nullptr;
    }
    case EXmlShape::kTooDeep:
      LogFormat("HiScore reply refused: nested deeper than %d elements", kMaxHiscoreXmlNesting);
      break;
    case EXmlShape::kTooManyAttributes:
      LogFormat("HiScore reply refused: an element of more than %d attributes", kMaxHiscoreXmlAttributes);
      break;
    case EXmlShape::kNotFollowed:
      // What was read before the piece the count lost is not the server's
      // whole answer.
      LogWrite("HiScore reply refused: it is not well formed");
      break;
  }
  return nullptr;
}

// The server's own words of a reply that will not do what was asked: its
// <message> for the player, else its <protocolError>; null in a reply that
// answers.
const TiXmlElement* ServerWords(const TiXmlElement& root) {
  const TiXmlElement* message = root.FirstChildElement("message");
  return message != nullptr ? message : root.FirstChildElement("protocolError");
}

}  // namespace

TString ServerErrorText(int32_t status, const TString& body) {
  TString said;
  TiXmlDocument document;
  // An error reply may come cut short: only a reply that reads whole is the
  // server's message.
  const TiXmlElement* root = body.NotEmpty() ? HiscoreRoot(document, body) : nullptr;
  if (root != nullptr) {
    if (const TiXmlElement* words = ServerWords(*root)) {
      said = ShownServerText(ElementText(*words));
    }
  }
  LogFormat("HiScore: the server answered HTTP status %d: %s", status, said);
  return said.IsEmpty() ? TString::Format(kServerError, status) : TString::Format(kServerErrorWith, status, said.CStr());
}

const TiXmlElement* THiscoreImpl::ParseResponse(TiXmlDocument& document, const TString& text) {
  serverMessage = TString();
  replyUnreadable = false;
  const TiXmlElement* root = HiscoreRoot(document, text);
  if (root == nullptr) {
    LogWrite("HiScore XML parsing error!");
    replyUnreadable = true;
    return nullptr;
  }
  // The server's words are its answer that it will not do what was asked:
  // the player reads them, not a failure to connect, whatever the settings.
  const TiXmlElement* words = ServerWords(*root);
  if (words == nullptr) {
    return root;
  }
  const TString said = ShownServerText(ElementText(*words));
  if (words->ValueStr() == "message") {
    LogFormat("HiScore User Message: %s", said);
    serverMessage = said.NotEmpty() ? said : TString(kServerRefused);
  } else {
    LogFormat("HiScore Protocol Error: %s", said);
    serverMessage = RefusalText(said);
  }
  return nullptr;
}

bool THiscoreImpl::ParseTables(const TString& text) {
  categories.clear();
  TiXmlDocument document;
  const TiXmlElement* root = ParseResponse(document, text);
  const TiXmlElement* tables = root != nullptr ? root->FirstChildElement("tables") : nullptr;
  if (tables == nullptr) {
    return false;
  }
  for (const TiXmlElement* table = tables->FirstChildElement("table"); table != nullptr;
       table = table->NextSiblingElement("table")) {
    categories.push_back(THiscoreCategory{Attribute(*table, "table"), Attribute(*table, "name")});
  }
  return true;
}

bool THiscoreImpl::ParseScores(const TString& text) {
  onlineTable.entries.clear();
  ownOnlineIndex = -1;
  TiXmlDocument document;
  const TiXmlElement* root = ParseResponse(document, text);
  if (root == nullptr) {
    return false;
  }
  const TiXmlElement* scores = root->FirstChildElement("scores");
  if (scores == nullptr) {
    LogWrite("HiScores parsed incorrectly");
    return false;
  }
  for (const TiXmlElement* score = scores->FirstChildElement("score"); score != nullptr;
       score = score->NextSiblingElement("score")) {
    THiscoreEntry entry;
    entry.name = Attribute(*score, "name");
    entry.data = Attribute(*score, "data");
    entry.version = Attribute(*score, "ver");
    entry.guid = Attribute(*score, "guid");
    entry.anonymous = Attribute(*score, "anonymous").Equals("true");
    entry.score = Attribute(*score, "score").ToInt();
    entry.rank = Attribute(*score, "rank").ToInt();
    if (ownOnlineIndex < 0 && Attribute(*score, "account").Equals("true")) {
      ownOnlineIndex = onlineTable.Count();
    }
    onlineTable.entries.push_back(std::move(entry));
  }
  return true;
}

void TZtHiscores::RequestCategoryInformation() {
  THiscoreImpl& impl = *m_impl;
  impl.BeginForm("tables", false);
  if (impl.serverLibrary.IsLoaded()) {
    impl.serverLibrary.RequestCategoryInformation(impl.gameHandle);
  } else {
    impl.StartHttp();
  }
  impl.pendingRequestKind = 2;
}

int32_t TZtHiscores::GetCategoryCount() const { return static_cast<int32_t>(m_impl->categories.size()); }

bool TZtHiscores::GetCategoryName(int32_t index, TString* name) const {
  if (name == nullptr || index < 0 || index >= GetCategoryCount()) {
    return false;
  }
  *name = m_impl->categories[static_cast<size_t>(index)].name;
  return true;
}

void TZtHiscores::RequestScores(int32_t categoryIndex) {
  THiscoreImpl& impl = *m_impl;
  impl.BeginForm("get", false);
  impl.http.AddField("type", impl.currentGameMode);
  const TString* category = nullptr;
  if (categoryIndex >= 0 && categoryIndex < GetCategoryCount()) {
    category = &impl.categories[static_cast<size_t>(categoryIndex)].id;
    impl.http.AddField("table", *category);
  }
  impl.http.AddFieldInt("numScores", kRequestedScores);
  const TString* account = impl.submittedAccountName.NotEmpty() ? &impl.submittedAccountName : nullptr;
  if (account != nullptr) {
    impl.http.AddField("username", *account);
  }
  if (impl.serverLibrary.IsLoaded()) {
    impl.serverLibrary.RequestScores(impl.gameHandle, impl.currentGameMode, category, account);
  } else {
    impl.StartHttp();
  }
  impl.pendingRequestKind = 1;
}

bool TZtHiscores::RealPassword(const char* accountName, const char* password, TString& real) const {
  real = password != nullptr ? password : "";
  if (!real.Equals(PasswordStandIn())) {
    return true;
  }
  auto user = m_impl->users.find(m_impl->currentUser);
  if (user == m_impl->users.end() || !user->second.name.Equals(accountName != nullptr ? accountName : "")) {
    LogWrite("HiScore: the remembered password is not this account's; nothing is sent");
    return false;
  }
  real = user->second.pass;
  return true;
}

void TZtHiscores::SubmissionSent(THiscoreSubmission submission, const char* accountName, const TString& password,
                                 bool remember) {
  THiscoreImpl& impl = *m_impl;
  impl.pendingRequestKind = 0;
  impl.submission = std::move(submission);
  if (remember) {
    impl.users[impl.currentUser] = THiscoreUser{impl.currentUser, accountName != nullptr ? accountName : "", password};
  } else {
    impl.users.erase(impl.currentUser);
  }
}

uint32_t TZtHiscores::FirstLetterNotSent(const TString& name) {
  for (const char* at = name.CStr(); *at != '\0'; at += Utf8ByteCount(at, 1)) {
    if (static_cast<unsigned char>(*at) >= 128) {
      return Utf8Decode(at);
    }
  }
  return 0;
}

bool TZtHiscores::SubmitForUser(const TString& accountName, const TString& password, bool remember, int32_t flags,
                                ESubmitRefusal* refusal) {
  ESubmitRefusal ignored = kNotRefused;
  ESubmitRefusal& why = refusal != nullptr ? *refusal : ignored;
  why = kNotRefused;
  if (!accountName.IsAscii()) {
    LogFormat("ERROR -------- ERROR -------- Invalid User name %s", accountName);
    why = kNameNotSent;
    return false;
  }
  TString realPassword;
  if (!RealPassword(accountName.CStr(), password.CStr(), realPassword)) {
    why = kPasswordNotTheAccounts;
    return false;
  }
  bool started = false;
  if ((flags & kSubmitScore) != 0) {
    started = SubmitScore(accountName.CStr(), password.CStr(), remember, (flags & kSubmitMedals) != 0);
  } else {
    const THiscoreMedalList* list = m_impl->CurrentMedals();
    if ((flags & kSubmitMedals) != 0 && CountMedals() > 0 && list != nullptr) {
      started = StartMedals(MedalListText(*list, true).CStr(), accountName.CStr(), password.CStr(), remember, true);
    }
  }
  // The name and the password passed: what is left is that there was
  // nothing to send.
  if (!started) {
    why = kNothingToSend;
  }
  return started;
}

bool TZtHiscores::SubmitScore(const char* accountName, const char* password, bool remember, bool withMedals) {
  THiscoreImpl& impl = *m_impl;
  TString realPassword;
  if (!RealPassword(accountName, password, realPassword)) {
    return false;
  }
  const THiscoreTable* table = impl.CurrentTable();
  const THiscoreEntry* entry = nullptr;
  if (table != nullptr) {
    for (const THiscoreEntry& candidate : table->entries) {
      if (candidate.name.Equals(impl.currentUser)) {
        entry = &candidate;
        break;
      }
    }
  }
  const THiscoreMedalList* medals = impl.CurrentMedals();
  if (entry == nullptr) {
    if (withMedals && CountMedals() > 0 && medals != nullptr) {
      return StartMedals(MedalListText(*medals, true).CStr(), accountName, realPassword.CStr(), remember, true);
    }
    return false;
  }

  THiscoreSubmission submission;
  submission.user = impl.currentUser;
  submission.gameMode = impl.currentGameMode;
  for (const THiscoreEntry& sent : table->entries) {
    if (sent.name.Equals(impl.currentUser)) {
      submission.entries.emplace_back(sent.guid, sent.score);
    }
  }
  impl.BeginForm("submit", true);

  const bool anonymous = realPassword.IsEmpty();
  TiXmlElement document("score");
  document.SetAttribute("guid", entry->guid.CStr());
  if (accountName != nullptr) {
    document.SetAttribute("name", accountName);
  }
  if (!anonymous) {
    document.SetAttribute("password", realPassword.CStr());
  }
  impl.submittedAccountName = anonymous || accountName == nullptr ? TString() : TString(accountName);
  document.SetAttribute("type", impl.currentGameMode.CStr());
  if (impl.gameHandle.NotEmpty()) {
    document.SetAttribute("game", impl.gameHandle.CStr());
  }
  document.SetAttribute("score", entry->score);
  if (entry->data.NotEmpty()) {
    document.SetAttribute("data", entry->data.CStr());
  }
  if (entry->version.NotEmpty()) {
    document.SetAttribute("ver", entry->version.CStr());
  }
  TString medalText;
  if (withMedals && !anonymous && medals != nullptr && !medals->empty()) {
    for (const THiscoreMedal& medal : *medals) {
      document.InsertEndChild(MedalElement(medal, false));
    }
    submission.hasMedals = true;
    submission.medals = *medals;
    medalText = MedalListText(*medals, false);
  }
  impl.http.AddField("score", EncipheredDocument(impl.cipher, document));
  if (impl.serverLibrary.IsLoaded()) {
    impl.serverLibrary.SubmitScore(impl.gameHandle, impl.currentGameMode, accountName != nullptr ? accountName : "",
                                   realPassword, entry->guid, entry->version, entry->data, entry->score, impl.key,
                                   medalText);
  } else {
    impl.StartHttp();
  }
  SubmissionSent(std::move(submission), accountName, realPassword, remember);
  return true;
}

bool TZtHiscores::SubmitMedals(const char* medalList, const char* accountName, const char* password,
                               bool remember) {
  return StartMedals(medalList, accountName, password, remember, false);
}

bool TZtHiscores::StartMedals(const char* medalList, const char* accountName, const char* password, bool remember,
                              bool capture) {
  THiscoreImpl& impl = *m_impl;
  if (!IsAsciiText(accountName)) {
    LogFormat("ERROR -------- ERROR -------- Invalid User name %s", accountName);
    return false;
  }
  TString realPassword;
  if (!RealPassword(accountName, password, realPassword)) {
    return false;
  }
  const TString name = accountName != nullptr ? accountName : "";
  const TString list = medalList != nullptr ? medalList : "";
  THiscoreSubmission submission;
  submission.user = impl.currentUser;
  if (capture && impl.CurrentMedals() != nullptr) {
    submission.hasMedals = true;
    submission.medals = *impl.CurrentMedals();
  }
  impl.BeginForm("medals", true);

  TiXmlElement document("medals");
  document.SetAttribute("name", name.CStr());
  document.SetAttribute("password", realPassword.CStr());
  if (impl.gameHandle.NotEmpty()) {
    document.SetAttribute("game", impl.gameHandle.CStr());
  }
  impl.submittedAccountName = name;
  TiXmlDocument medals;
  // A list the count refuses goes out empty, never in part.
  if (ParseXmlTextWithin(medals, list.CStr(), static_cast<size_t>(list.ByteLength()), TIXML_ENCODING_UTF8,
                         kHiscoreXmlLimits)
          .shape == EXmlShape::kWithin) {
    for (const TiXmlNode* node = medals.FirstChild(); node != nullptr; node = node->NextSibling()) {
      document.InsertEndChild(*node);
    }
  } else {
    LogWrite("HiScore: the medal list is too large or not well formed; no medals sent");
  }
  impl.http.AddField("medals", EncipheredDocument(impl.cipher, document));
  if (impl.serverLibrary.IsLoaded()) {
    impl.serverLibrary.SubmitMedals(impl.gameHandle, impl.currentGameMode, name, realPassword, list, impl.key);
  } else {
    impl.StartHttp();
  }
  SubmissionSent(std::move(submission), accountName, realPassword, remember);
  return true;
}

void TZtHiscores::AbandonRequest() { m_impl->AbandonRequest(); }

bool TZtHiscores::HasServer() const {
  return m_impl->serverLibrary.IsLoaded() || m_impl->serverUrl.NotEmpty();
}

int32_t TZtHiscores::PollResponse(TString* message, bool* qualified) {
  THiscoreImpl& impl = *m_impl;
  TString ignoredMessage;
  TString& shown = message != nullptr ? *message : ignoredMessage;
  const TString fallback = impl.defaultErrorText.NotEmpty() ? impl.defaultErrorText : TString(kUnableToConnect);
  const bool library = impl.serverLibrary.IsLoaded();
  const int32_t status = library ? impl.serverLibrary.GetStatus() : impl.http.GetStatus();
  if (status == kHttpRunning) {
    return kPollWaiting;
  }
  if (status != kHttpComplete) {
    TString body;
    const int32_t errorStatus = library ? 0 : impl.http.GetErrorStatus(&body);
    const bool answered = !library && impl.http.ServerAnswered();
    if (answered && errorStatus == 0) {
      // Cut short, reset, out of time, too large, or sent on where the
      // request may not go: what came of it is not the answer.
      LogWrite("HiScore: the server's reply could not be taken whole; nothing of it is read");
    }
    // The server answered, with an error or with a reply that did not come
    // whole: saying it could not be reached would be false.
    if (!answered || impl.defaultErrorText.NotEmpty()) {
      shown = fallback;
    } else {
      shown = errorStatus != 0 ? ServerErrorText(errorStatus, body) : TString(kReplyUnreadable);
    }
    return kPollFailed;
  }
  if (library) {
    impl.replyText = impl.serverLibrary.GetContents();
  } else {
    const char* result = impl.http.GetResult();
    impl.replyText = result != nullptr ? result : "";
  }

  bool accepted = false;
  switch (impl.pendingRequestKind) {
    case 1:
      accepted = impl.ParseScores(impl.replyText);
      if (!accepted) {
        if (Contains(impl.replyText, "Missing required parameter: type")) {
          impl.serverMessage = "Score request failed because game mode is not valid";
        } else if (impl.categories.empty() && impl.serverMessage.IsEmpty() && !impl.replyUnreadable) {
          // A guess at the cause, only where the server named none.
          impl.serverMessage = "Score request failed because no category information has been received yet";
        }
      }
      break;
    case 2:
      accepted = impl.ParseTables(impl.replyText);
      break;
    case 0: {
      TiXmlDocument document;
      const TiXmlElement* root = impl.ParseResponse(document, impl.replyText);
      THiscoreSubmission& sent = impl.submission;
      if (root == nullptr) {
        if (Contains(impl.replyText, "hiscore.error.invalidUsernameOrPassword") && sent.user.NotEmpty()) {
          // The server refused the account: it is not offered again.
          impl.users.erase(sent.user);
        }
        break;
      }
      accepted = true;
      bool changed = false;
      if (root->FirstChildElement("medals") == nullptr) {
        auto table = impl.localTables.find(sent.gameMode);
        if (table != impl.localTables.end()) {
          for (THiscoreEntry& entry : table->second.entries) {
            const bool wasSent = std::any_of(sent.entries.begin(), sent.entries.end(), [&](const auto& identity) {
              return identity.first.Equals(entry.guid) && identity.second == entry.score;
            });
            entry.submitted = entry.submitted || wasSent;
          }
        }
        changed = !sent.entries.empty();
        if (qualified != nullptr) {
          *qualified = root->FirstChildElement("score") != nullptr;
        }
      } else if (qualified != nullptr) {
        *qualified = false;
      }
      if (sent.hasMedals) {
        auto list = impl.medals.find(sent.user);
        if (list != impl.medals.end()) {
          for (THiscoreMedal& medal : list->second) {
            const bool wasSent = std::any_of(sent.medals.begin(), sent.medals.end(), [&](const THiscoreMedal& m) {
              return m.name.Equals(medal.name) && m.per.Equals(medal.per) && m.gameMode.Equals(medal.gameMode);
            });
            medal.submitted = medal.submitted || wasSent;
          }
        }
        changed = true;
      }
      // Applied once: a second poll of the same reply marks nothing new.
      impl.submission = THiscoreSubmission();
      if (changed) {
        SaveFile();
      }
      break;
    }
    default:
      accepted = true;
      break;
  }
  if (accepted) {
    return kPollDone;
  }
  if (impl.serverMessage.NotEmpty()) {
    shown = impl.serverMessage;
  } else if (impl.replyUnreadable && impl.defaultErrorText.IsEmpty()) {
    // The server answered: saying it could not be reached would be false.
    shown = kReplyUnreadable;
  } else {
    shown = fallback;
  }
  return kPollFailed;
}

}  // namespace RE50

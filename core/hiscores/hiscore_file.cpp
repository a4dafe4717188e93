#include <sys/stat.h>
#include <tinyxml.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/files/atomic_file.h"
#include "core/files/file.h"
#include "core/files/name_map.h"
#include "core/files/path_rules.h"
#include "core/files/xml_document.h"
#include "core/hiscores/hiscore_impl.h"
#include "core/hiscores/hiscores.h"
#include "core/log/log.h"

namespace RE50 {
namespace {

constexpr const char* kFileName = "user:hiscore.dat";
constexpr const char* kDeclaration = "<?xml version=\"1.0\"?>\n";
constexpr size_t kTrailerBytes = 8;
// Far above what 500 rows in each of a few game modes take; a larger file
// is not one of ours and is not read into memory.
constexpr int32_t kMaxFileBytes = 32 << 20;
// The file holds account passwords: only the player may read it.
constexpr mode_t kFileMode = 0600;

// CRC-32 of the enciphered body.
uint32_t Checksum(const char* bytes, size_t size) {
  return static_cast<uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(bytes), static_cast<uInt>(size)));
}

void AppendElement(std::string& text, const TiXmlElement& element) {
  TiXmlPrinter printer;
  element.Accept(&printer);
  text += printer.CStr();
}

void SetOptional(TiXmlElement& element, const char* name, const TString& value) {
  if (value.NotEmpty()) {
    element.SetAttribute(name, value.CStr());
  }
}

TString Text(const TiXmlElement& element, const char* name) {
  const char* value = element.Attribute(name);
  return value != nullptr ? TString(value) : TString();
}

int32_t Number(const TiXmlElement& element, const char* name) { return Text(element, name).ToInt(); }

void ReadUser(const TiXmlElement& element, THiscoreImpl& impl) {
  THiscoreUser user{Text(element, "player"), Text(element, "name"), Text(element, "pass")};
  impl.users[user.player] = user;
}

void ReadTable(const TiXmlElement& element, THiscoreImpl& impl) {
  THiscoreTable table;
  table.name = Text(element, "name");
  for (const TiXmlElement* row = element.FirstChildElement("row"); row != nullptr;
       row = row->NextSiblingElement("row")) {
    // A table never holds more; rows beyond are not ours to keep.
    if (table.Count() == kMaxLocalEntries) {
      break;
    }
    THiscoreEntry entry;
    entry.rank = Number(*row, "rank");
    entry.score = Number(*row, "score");
    entry.submitted = Number(*row, "submit") > 0;
    entry.guid = Text(*row, "guid");
    entry.name = Text(*row, "name");
    entry.data = Text(*row, "gameData");
    entry.version = Text(*row, "version");
    table.entries.push_back(entry);
  }
  // A table emptied by DeleteUser is written without rows and dropped here.
  if (!table.entries.empty()) {
    impl.localTables[table.name] = table;
  }
}

void ReadMedals(const TiXmlElement& element, THiscoreImpl& impl) {
  const TString user = Text(element, "user");
  if (user.IsEmpty()) {
    return;
  }
  THiscoreMedalList list;
  for (const TiXmlElement* child = element.FirstChildElement("medal"); child != nullptr;
       child = child->NextSiblingElement("medal")) {
    list.push_back(THiscoreMedal{Text(*child, "medalname"), Text(*child, "type"), Text(*child, "mode"),
                                 Text(*child, "gameData"), Number(*child, "submit") > 0});
  }
  impl.medals[user] = list;
}

// Keeps a file that cannot be read under a new name beside it, so that no
// save ever overwrites it.
bool MoveAside() {
  const TString path = ResolvePath(kFileName, true);
  if (path.IsEmpty()) {
    return false;
  }
  const std::string base = path.CStr();
  std::string aside = base + ".bad";
  struct stat info;
  for (int n = 2; ::lstat(aside.c_str(), &info) == 0; ++n) {
    if (n > 1000) {
      return false;
    }
    aside = base + ".bad" + std::to_string(n);
  }
  if (std::rename(path.CStr(), aside.c_str()) != 0) {
    return false;
  }
  LogFormat("HiScores: the unreadable score file was kept as %s", aside.c_str());
  return true;
}

}  // namespace

std::string HiscoreFileText(const THiscoreImpl& impl) {
  std::string text = kDeclaration;
  for (const auto& [player, user] : impl.users) {
    TiXmlElement element("user");
    element.SetAttribute("player", user.player.CStr());
    element.SetAttribute("name", user.name.CStr());
    element.SetAttribute("pass", user.pass.CStr());
    AppendElement(text, element);
  }
  for (const auto& [mode, table] : impl.localTables) {
    TiXmlElement element("score");
    element.SetAttribute("name", mode.CStr());
    for (const THiscoreEntry& entry : table.entries) {
      TiXmlElement row("row");
      row.SetAttribute("rank", entry.rank);
      row.SetAttribute("score", entry.score);
      row.SetAttribute("submit", entry.submitted ? "1" : "0");
      SetOptional(row, "guid", entry.guid);
      SetOptional(row, "name", entry.name);
      SetOptional(row, "gameData", entry.data);
      SetOptional(row, "version", entry.version);
      element.InsertEndChild(row);
    }
    AppendElement(text, element);
  }
  for (const auto& [user, list] : impl.medals) {
    TiXmlElement element("medals");
    element.SetAttribute("user", user.CStr());
    for (const THiscoreMedal& medal : list) {
      TiXmlElement child("medal");
      child.SetAttribute("medalname", medal.name.CStr());
      child.SetAttribute("type", medal.per.CStr());
      child.SetAttribute("mode", medal.gameMode.CStr());
      child.SetAttribute("gameData", medal.data.CStr());
      child.SetAttribute("submit", medal.submitted ? "1" : "0");
      element.InsertEndChild(child);
    }
    AppendElement(text, element);
  }
  return text;
}

std::vector<char> EncodeHiscoreFile(THiscoreImpl& impl) {
  const std::string text = HiscoreFileText(impl);
  const int length = static_cast<int>(text.size()) + 1;  // with its NUL
  const int bodySize = impl.cipher.Encrypt(text.c_str(), length, nullptr, 0, false);
  if (bodySize <= 0) {
    return {};
  }
  std::vector<char> bytes(static_cast<size_t>(bodySize) + kTrailerBytes);
  impl.cipher.Encrypt(text.c_str(), length, bytes.data(), bodySize, false);
  const uint32_t sum = Checksum(bytes.data(), static_cast<size_t>(bodySize));
  const unsigned char sumBytes[4] = {static_cast<unsigned char>(sum), static_cast<unsigned char>(sum >> 8),
                                     static_cast<unsigned char>(sum >> 16), static_cast<unsigned char>(sum >> 24)};
  impl.cipher.Encrypt(sumBytes, 4, bytes.data() + bodySize, static_cast<int>(kTrailerBytes), false);
  return bytes;
}

bool DecodeHiscoreFile(THiscoreImpl& impl, const std::vector<char>& bytes) {
  if (bytes.size() <= kTrailerBytes) {
    return true;
  }
  const size_t bodySize = bytes.size() - kTrailerBytes;
  unsigned char trailer[kTrailerBytes] = {};
  const bool trailerRead =
      impl.cipher.Decrypt(bytes.data() + bodySize, static_cast<int>(kTrailerBytes), trailer, sizeof(trailer), false) ==
          0 &&
      impl.cipher.GetLastLength() >= 4;
  const uint32_t stored = static_cast<uint32_t>(trailer[0]) | static_cast<uint32_t>(trailer[1]) << 8 |
                          static_cast<uint32_t>(trailer[2]) << 16 | static_cast<uint32_t>(trailer[3]) << 24;
  if (!trailerRead || stored != Checksum(bytes.data(), bodySize)) {
    LogWrite("HiScores: Checksum did not match! Ignoring saved score data.");
    return false;
  }
  const int bodyLength = static_cast<int>(bodySize);
  const int plainSize = impl.cipher.Decrypt(bytes.data(), bodyLength, nullptr, 0, false);
  // One byte more than the plain text, so it always ends in a NUL.
  std::vector<char> plain(static_cast<size_t>(plainSize > 0 ? plainSize : 0) + 1, '\0');
  if (plainSize > 0) {
    impl.cipher.Decrypt(bytes.data(), bodyLength, plain.data(), plainSize, false);
  }
  // Cleaned as the parser will be given it: a malformed sequence could
  // otherwise hide a quote from the count.
  const TString text = TString::FromBytes(plain.data(), std::strlen(plain.data()));
  TiXmlDocument document;
  // A body the parser stops in (cut short, an end tag of another name) gives
  // whatever it found before.
  switch (ParseXmlTextWithin(document, text.CStr(), static_cast<size_t>(text.ByteLength()), TIXML_ENCODING_UTF8,
                             kHiscoreXmlLimits)
              .shape) {
    case EXmlShape::kWithin:
      break;
    case EXmlShape::kTooDeep:
      LogWrite("HiScores: the saved score data is nested too deeply. Ignoring saved score data.");
      return false;
    case EXmlShape::kTooManyAttributes:
      LogFormat("HiScores: the saved score data has an element of more than %d attributes. Ignoring saved score data.",
                kMaxHiscoreXmlAttributes);
      return false;
    case EXmlShape::kNotFollowed:
      LogWrite("HiScores: the saved score data is not well formed. Ignoring saved score data.");
      return false;
  }
  for (const TiXmlElement* element = document.FirstChildElement(); element != nullptr;
       element = element->NextSiblingElement()) {
    const std::string name = element->ValueStr();
    if (name == "user") {
      ReadUser(*element, impl);
    } else if (name == "score") {
      ReadTable(*element, impl);
    } else if (name == "medals") {
      ReadMedals(*element, impl);
    }
  }
  return true;
}

void TZtHiscores::SaveFile() {
  if (!m_impl->fileEnabled) {
    return;
  }
  const TString path = ResolvePath(kFileName, false);
  if (path.IsEmpty()) {
    return;
  }
  const std::vector<char> bytes = EncodeHiscoreFile(*m_impl);
  if (bytes.empty()) {
    return;
  }
  if (!FileAccess(GetUserRoot(), 6)) {
    MakeFolder(GetUserRoot());
  }
  // Written beside the old file and renamed over it: a crash or a full disk
  // mid-save leaves the old scores or the new ones. The writer logs a failure.
  if (!WriteFileAtomically(path.CStr(), bytes.data(), bytes.size(), kFileMode)) {
    m_impl->saveFailed = true;
  }
}

bool TZtHiscores::SaveFailed() const { return m_impl->saveFailed; }

void TZtHiscores::LoadFile() {
  TFile file;
  if (!file.Open(kFileName, 0)) {
    return;
  }
  const int32_t size = file.Size();
  if (size <= static_cast<int32_t>(kTrailerBytes)) {
    return;
  }
  bool readable = size <= kMaxFileBytes;
  if (readable) {
    std::vector<char> bytes(static_cast<size_t>(size));
    if (file.Read(bytes.data(), size) != size) {
      // A read error is not damage: the file stays where it is, and is not
      // overwritten by this run either.
      LogWrite("HiScores: the saved score file could not be read. Scores are not saved this run.");
      m_impl->fileEnabled = false;
      return;
    }
    file.Close();
    readable = DecodeHiscoreFile(*m_impl, bytes);
  } else {
    LogFormat("HiScores: the saved score file is larger than %d bytes. Ignoring saved score data.", kMaxFileBytes);
    file.Close();
  }
  // A client that never writes has no save to keep the file from, and
  // leaves the player's files as they are.
  if (!readable && m_impl->fileEnabled && !MoveAside()) {
    LogWrite("HiScores: the unreadable score file could not be moved aside. Scores are not saved this run.");
    m_impl->fileEnabled = false;
  }
}

}  // namespace RE50

/*
 * Fills a label-to-text map by scanning strings files as bytes for "<Row" and "<Data" markers,
 * decoding XML entities in each cell's text. Load reads a file plain, or inflates it when it
 * starts with "ZXML", and hands the bytes to AddRows. AddRows limits each row at the next "<Row"
 * and stores its first cell as the label and its second as the text. GetString expands "%...%"
 * escapes through ExpandEscape and AppendLabel, which look labels up by byte view through the
 * map's transparent comparator, so no TString is built.
 */
#include "core/ui/string_table.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "core/files/compressed_xml.h"
#include "core/files/file.h"
#include "core/log/log.h"
#include "core/settings/settings.h"

namespace RE50 {
namespace {

// An empty range or a needle that is not found gives null rather than end, so callers test only
// for null.
const char* FindText(const char* from, const char* end, std::string_view needle) {
  if (from == nullptr || from >= end) {
    return nullptr;
  }
  const char* at = std::search(from, end, needle.begin(), needle.end());
  return at == end ? nullptr : at;
}

// Decodes one numeric character reference at text ("&#...;"), as the XML
// parser does in UTF-8 mode; false when it is not one (the "&" is then
// copied literally).
bool DecodeNumericReference(const char* text, const char* end, std::string& out, const char*& next) {
  // text points at the "&": in "&#x41;" the digits start at index 3, in "&#65;" at index 2; an
  // upper-case "X" is not taken as hex, so its digits fail below.
  const bool hex = text + 2 < end && text[2] == 'x';
  const char* digits = text + (hex ? 3 : 2);
  const char* semicolon = FindText(digits, end, ";");
  // "&#;" has no digits and is not a reference.
  if (semicolon == nullptr || semicolon == digits) {
    return false;
  }
  uint32_t code = 0;
  for (const char* at = digits; at < semicolon; ++at) {
    uint32_t digit = 0;
    if (*at >= '0' && *at <= '9') {
      digit = static_cast<uint32_t>(*at - '0');
    } else if (hex && *at >= 'a' && *at <= 'f') {
      digit = static_cast<uint32_t>(*at - 'a' + 10);
    } else if (hex && *at >= 'A' && *at <= 'F') {
      digit = static_cast<uint32_t>(*at - 'A' + 10);
    } else {
      return false;
    }
    // Past the last code point the value only stays invalid; keep it from
    // wrapping around into a valid one.
    code = std::min<uint32_t>(code * (hex ? 16 : 10) + digit, 0x110000u);
  }
  char bytes[4];
  // Appends as many bytes as Utf8Encode reports writing into the four-byte buffer.
  out.append(bytes, static_cast<size_t>(Utf8Encode(code, bytes)));
  // next is the caller's loop position, passed by reference, so decoding resumes after the ";".
  next = semicolon + 1;
  return true;
}

void DecodeEntities(const char* from, const char* end, std::string& out) {
  static constexpr struct {
    std::string_view name;
    char value;
  } kEntities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  out.clear();
  for (const char* at = from; at < end;) {
    if (*at != '&') {
      out += *at++;
      continue;
    }
    // The position moves only when the reference decodes; otherwise the named entities are tried.
    if (at + 1 < end && at[1] == '#' && DecodeNumericReference(at, end, out, at)) {
      continue;
    }
    bool named = false;
    // Names are matched with their ";", so "&amp" without one is copied literally.
    for (const auto& entity : kEntities) {
      if (static_cast<size_t>(end - at) >= entity.name.size() &&
          std::string_view(at, entity.name.size()) == entity.name) {
        out += entity.value;
        at += entity.name.size();
        named = true;
        break;
      }
    }
    if (!named) {
      out += *at++;
    }
  }
}

}  // namespace

const char* ReadDataCell(const char* rowEnd, const char* start, const char* end, TString& out) {
  // Cleared first so every null return leaves out empty.
  out = TString();
  // Every search stops at the row's end (the "<" of the next row, which may
  // close the cell's text): a search to the end of the file for each row
  // would make a file of many rows take quadratic time.
  const char* limit = rowEnd != nullptr ? rowEnd : end;
  const char* cell = FindText(start, limit, "<Data");
  if (cell == nullptr) {
    return nullptr;
  }
  const char* open = FindText(cell + 5, limit, ">");
  // The cell's text runs from the ">" closing the "<Data" tag to the next "<"; a tag without
  // either gives null.
  const char* close = open == nullptr ? nullptr : FindText(open + 1, rowEnd != nullptr ? rowEnd + 1 : end, "<");
  if (close == nullptr) {
    return nullptr;
  }
  std::string text;
  DecodeEntities(open + 1, close, text);
  out = TString::FromBytes(text.data(), text.size());
  // The next search for "<Data" starts past this "<".
  return close + 1;
}

bool TStringTable::Load(const TString& path) {
  TFile file;
  if (!file.Open(path, kOpenRead)) {
    return false;
  }
  const int32_t size = file.Size();
  // A negative size from the file is refused the same way and logged with its value.
  if (size < 0 || size > kMaxFileBytes) {
    LogFormat("ERROR: Strings file %s is too large (%d bytes)", path, size);
    return false;
  }
  std::vector<char> text;
  size_t length = 0;
  char magic[4] = {};
  // Four bytes are read to test for the magic; a plain file is rewound so its text includes them.
  if (size >= 4 && file.Read(magic, 4) == 4 && std::memcmp(magic, "ZXML", 4) == 0) {
    bool failedHeader = false;
    if (!InflateCompressedXml(file, size, text, length, failedHeader)) {
      LogFormat("ERROR: Compressed strings file %s could not be inflated", path);
      return false;
    }
  } else {
    file.Seek(0, kSeekStart);
    // One extra zero byte follows the text; length counts only the bytes read, and a negative Read
    // result counts as none.
    text.assign(static_cast<size_t>(size) + 1, '\0');
    length = static_cast<size_t>(std::max(file.Read(text.data(), size), 0));
  }
  AddRows(text.data(), length);
  return true;
}

bool TStringTable::LoadReplacing(const TString& path) {
  Clear();
  return Load(path);
}

void TStringTable::AddRows(const char* text, size_t length) {
  const char* end = text + length;
  const char* row = FindText(text, end, "<Row");
  while (row != nullptr) {
    // Searching from row + 1 skips this row's own "<Row"; the last row gets null and is read to
    // the end of the text.
    const char* rowEnd = FindText(row + 1, end, "<Row");
    TString label;
    const char* next = ReadDataCell(rowEnd, row + 1, end, label);
    // A row without a label cell is skipped; a label with no second cell stores an empty text; a
    // repeated label keeps the later text.
    if (next != nullptr) {
      TString value;
      ReadDataCell(rowEnd, next + 1, end, value);
      entries_[label] = value;
    }
    row = rowEnd;
  }
}

TString TStringTable::RawText(const TString& label) const {
  const auto found = entries_.find(label);
  return found == entries_.end() ? TString() : found->second;
}

bool TStringTable::AppendLabel(std::string_view label, std::string& result) const {
  const auto found = entries_.find(label);
  if (found == entries_.end()) {
    return false;
  }
  // The label's text is appended raw; escapes inside it are not expanded.
  result.append(TLabelLess::View(found->second));
  return true;
}

bool TStringTable::ExpandEscape(std::string_view name, int32_t count, const TString* arguments,
                                std::string& result) const {
  // "%%" gives an empty name, which stands for a literal "%".
  if (name.empty()) {
    result += '%';
    return true;
  }
  // An all-digit name is an argument number: "%2%" takes the second argument, while "0" and names
  // of seven or more digits give 0 and fail.
  if (name.find_first_not_of("0123456789") == std::string_view::npos) {
    // Longer numbers are past any argument count anyway.
    int32_t number = 0;
    for (char digit : name.size() > 6 ? std::string_view() : name) {
      number = number * 10 + (digit - '0');
    }
    if (number < 1 || number > count) {
      return false;
    }
    const std::string_view argument = TLabelLess::View(arguments[number - 1]);
    // An argument not starting with "%" is copied as is; "%%" gives "%", "%name%" the raw text of
    // that label, and any other "%" form, such as "%a", fails.
    if (argument.empty() || argument[0] != '%') {
      result.append(argument);
      return true;
    }
    if (argument == "%%") {
      result += '%';
      return true;
    }
    if (argument.size() < 3 || argument.back() != '%') {
      return false;
    }
    return AppendLabel(argument.substr(1, argument.size() - 2), result);
  }
  // Any other name is a label: "%TITLE%" appends the TITLE label's raw text.
  return AppendLabel(name, result);
}

TString TStringTable::GetString(const TString& label, int32_t count, const TString* arguments) const {
  const auto found = entries_.find(label);
  bool failed = found == entries_.end();
  std::string result;
  if (!failed) {
    // '%' is one byte in UTF-8 and never part of a longer character, so the
    // stored text is walked by bytes and copied in stretches.
    const std::string_view text = TLabelLess::View(found->second);
    size_t copied = 0;
    // For "Hi %1%!" with first argument "Bob": the "%" at 3 closes at 5, name "1" appends "Bob",
    // copied becomes 6 and the tail adds "!", giving "Hi Bob!".
    size_t at = text.find('%');
    while (!failed && at != std::string_view::npos) {
      result.append(text.substr(copied, at - copied));
      const size_t close = text.find('%', at + 1);
      if (close == std::string_view::npos) {
        LogWrite(FormatTwoStrings("Non-matched percent (%%) escape found in string %s, '%s'", label,
                                  found->second));
        failed = !ExpandEscape(text.substr(at + 1), count, arguments, result);
        // The characters after the lone "%" are copied as well.
        copied = at + 1;
        break;
      }
      failed = !ExpandEscape(text.substr(at + 1, close - at - 1), count, arguments, result);
      copied = close + 1;
      at = text.find('%', copied);
    }
    if (!failed) {
      result.append(text.substr(copied));
    }
  }
  // One failed escape replaces the whole text, not just that escape.
  if (failed) {
    LogFormat(" ##### : Missing string for label '%s'", label);
    return kMissingText;
  }
  if (IsEnabled("stringtest")) {
    const TString expanded = TString::FromBytes(result.data(), result.size());
    TString masked;
    const int32_t length = expanded.Length();
    // The mask is built per character of the engine string, keeping spaces so the text's layout is
    // kept.
    for (int32_t i = 0; i < length; ++i) {
      masked.AppendChar(expanded.CharAt(i) == ' ' ? ' ' : 'x');
    }
    return masked;
  }
  return TString::FromBytes(result.data(), result.size());
}

TString TStringTable::Format(const TString& label, const TString& a1, const TString& a2,
                             const TString& a3, const TString& a4, const TString& a5) const {
  // Always five arguments, so "%5%" with the defaults expands to empty text instead of failing.
  const TString arguments[5] = {a1, a2, a3, a4, a5};
  return GetString(label, 5, arguments);
}

void TStringTable::GetFlashStrings(std::vector<TString>& list) const {
  bool any = false;
  for (const auto& entry : entries_) {
    // A case-sensitive prefix test on the label's bytes.
    if (std::strncmp(entry.first.CStr(), "FLASH_", 6) == 0) {
      list.push_back(entry.first);
      any = true;
    }
  }
  if (any) {
    return;
  }
  for (const auto& entry : entries_) {
    int first = 0;
    int second = 0;
    // One converted number is enough: "flash01_02" converts two and "flash7" one, and both are
    // listed.
    if (std::sscanf(entry.first.CStr(), "flash%2d_%2d", &first, &second) >= 1) {
      list.push_back(entry.first);
    }
  }
}

}  // namespace RE50

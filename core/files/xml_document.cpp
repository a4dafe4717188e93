#include "core/files/xml_document.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/files/compressed_xml.h"
#include "core/files/file.h"
#include "core/files/name_map.h"
#include "core/log/log.h"

namespace RE50 {
namespace {

void SetDocumentError(TiXmlDocument& document, int error, TiXmlEncoding encoding) {
  document.SetError(error, nullptr, nullptr, encoding);
}

// The parser's white space, and the byte-order marks it passes over as such
// when it reads UTF-8 (as ParseXmlText has it do).
bool IsXmlSpace(const unsigned char* p) { return *p != 0 && (std::isspace(*p) != 0); }

size_t MarkLength(const unsigned char* p) {
  if (p[0] == 0xEF && ((p[1] == 0xBB && p[2] == 0xBF) || (p[1] == 0xBF && (p[2] == 0xBE || p[2] == 0xBF)))) {
    return 3;
  }
  return 0;
}

const unsigned char* SkipXmlSpace(const unsigned char* p) {
  for (;;) {
    if (IsXmlSpace(p)) {
      ++p;
    } else if (size_t mark = MarkLength(p)) {
      p += mark;
    } else {
      return p;
    }
  }
}

bool IsNameStart(unsigned char c) { return c >= 127 || std::isalpha(c) != 0 || c == '_'; }

bool IsNameChar(unsigned char c) {
  return c >= 127 || std::isalnum(c) != 0 || c == '_' || c == '-' || c == '.' || c == ':';
}

const unsigned char* SkipName(const unsigned char* p) {
  while (*p != 0 && IsNameChar(*p)) {
    ++p;
  }
  return p;
}

bool StartsWith(const unsigned char* p, const char* prefix, bool ignoreCase) {
  for (; *prefix != '\0'; ++p, ++prefix) {
    unsigned char c = *p;
    unsigned char want = static_cast<unsigned char>(*prefix);
    if (ignoreCase ? std::tolower(c) != std::tolower(want) : c != want) {
      return false;
    }
  }
  return true;
}

// The walk's helpers answer where the parser goes on after the piece they
// pass: past it, at the text's terminating zero when the text ends inside
// it (the parser reads no further either), or null where the parser stops
// with an error. Null is where the count can no longer be sure of the
// parser's reading, and the text is refused.

const unsigned char* EndOfText(const unsigned char* p) {
  return p + std::strlen(reinterpret_cast<const char*>(p));
}

const unsigned char* After(const unsigned char* p, const char* end) {
  const char* found = std::strstr(reinterpret_cast<const char*>(p), end);
  return found == nullptr ? EndOfText(p) : reinterpret_cast<const unsigned char*>(found) + std::strlen(end);
}

// Past a character reference or entity where the parser reads text (quoted
// values, text between elements). A numeric reference runs to the first ";"
// after it, whatever lies between, as long as the digits just before that
// ";" are a number: the parser skips all of it, quotes and brackets
// included.
const unsigned char* SkipEntity(const unsigned char* p) {
  if (p[1] == '#' && p[2] != 0) {
    const bool hex = p[2] == 'x';
    if (hex && p[3] == 0) {
      return p + 3;
    }
    const char* end = std::strchr(reinterpret_cast<const char*>(p) + (hex ? 3 : 2), ';');
    if (end == nullptr) {
      return nullptr;
    }
    for (const char* q = end - 1; *q != (hex ? 'x' : '#'); --q) {
      if (!(hex ? std::isxdigit(static_cast<unsigned char>(*q)) != 0 : (*q >= '0' && *q <= '9'))) {
        return nullptr;
      }
    }
    return reinterpret_cast<const unsigned char*>(end) + 1;
  }
  for (const char* name : {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"}) {
    if (StartsWith(p, name, false)) {
      return p + std::strlen(name);
    }
  }
  return p + 1;
}

// Text as the parser reads it up to the end character: the position of that
// character or of the text's end, or null.
const unsigned char* ReadTextUntil(const unsigned char* p, unsigned char end) {
  while (p != nullptr && *p != 0 && *p != end) {
    p = *p == '&' ? SkipEntity(p) : p + 1;
  }
  return p;
}

// One attribute: name, "=", then a quoted value or one without quotes.
const unsigned char* SkipAttribute(const unsigned char* p) {
  if (!IsNameStart(*p)) {
    return nullptr;
  }
  p = SkipXmlSpace(SkipName(p));
  if (*p != '=') {
    return *p == 0 ? p : nullptr;
  }
  p = SkipXmlSpace(p + 1);
  if (*p == '"' || *p == '\'') {
    const unsigned char* end = ReadTextUntil(p + 1, *p);
    return end == nullptr || *end == 0 ? end : end + 1;
  }
  while (*p != 0 && !IsXmlSpace(p) && *p != '/' && *p != '>') {
    if (*p == '"' || *p == '\'') {
      return nullptr;
    }
    ++p;
  }
  return p;
}

// "<?xml ...>": the three known attributes are read as attributes (their
// quotes count), anything else up to white space or ">". An attribute the
// parser cannot read ends the whole document there (without an error, in
// the parser): the count is lost there as anywhere else.
const unsigned char* SkipDeclaration(const unsigned char* p) {
  p += 5;
  while (p != nullptr && *p != 0) {
    if (*p == '>') {
      return p + 1;
    }
    p = SkipXmlSpace(p);
    if (StartsWith(p, "version", true) || StartsWith(p, "encoding", true) || StartsWith(p, "standalone", true)) {
      p = SkipAttribute(p);
    } else {
      while (*p != 0 && *p != '>' && !IsXmlSpace(p)) {
        ++p;
      }
    }
  }
  return p;
}

// An element's tag from its "<": the name (the parser passes white space and
// byte-order marks between "<" and it, as between attributes), each
// attribute, then "/>" or ">". Counts the attributes into shape; opened
// tells whether the element holds content (">"). Where the parser stops with
// an error after the name, the answer is null, damage is where the piece it
// stops in begins, and whole is where the name or the last whole attribute
// before it ends: the parser has built the element with those attributes.
const unsigned char* SkipTag(const unsigned char* p, int attributeLimit, TXmlShape& shape, bool& opened,
                             const unsigned char*& whole, const unsigned char*& damage) {
  p = SkipXmlSpace(p + 1);
  if (*p == 0) {
    return p;
  }
  if (!IsNameStart(*p)) {
    return nullptr;
  }
  p = SkipName(p);
  int attributes = 0;
  for (;;) {
    whole = p;
    p = SkipXmlSpace(p);
    damage = p;
    if (*p == 0) {
      return p;
    }
    if (*p == '/') {
      return p[1] == '>' ? p + 2 : p[1] == 0 ? p + 1 : nullptr;
    }
    if (*p == '>') {
      opened = true;
      return p + 1;
    }
    p = SkipAttribute(p);
    if (p == nullptr || *p == 0) {
      return p;
    }
    shape.attributes = std::max(shape.attributes, ++attributes);
    if (shape.attributes > attributeLimit) {
      return p;
    }
  }
}

}  // namespace

TXmlShape MeasureXml(const char* text, size_t length, int depthLimit, int attributeLimit) {
  // Walks the text the way the parser will (its recursion is one level per
  // element, and it reads every attribute of an element it meets), without
  // recursing. The text is well-formed UTF-8 and zero-terminated after
  // length, so no multi-byte character hides a quote or a bracket.
  const auto* start = reinterpret_cast<const unsigned char*>(text);
  const unsigned char* end = start + length;
  const unsigned char* p = start;
  int depth = 0;
  TXmlShape shape;
  for (;;) {
    p = SkipXmlSpace(p);
    const unsigned char* piece = p;
    const unsigned char* damage = p;
    if (*p == 0 || p >= end) {
      break;
    }
    if (*p != '<') {
      if (depth == 0) {
        break;  // the parser ends the document at text outside every element
      }
      p = ReadTextUntil(p, '<');
    } else if (depth > 0 && p[1] == '/') {
      p = SkipXmlSpace(SkipName(p + 2));
      if (*p == '>') {
        ++p;
        --depth;
      } else if (*p != 0) {
        p = nullptr;
      }
    } else if (StartsWith(p, "<?xml", true)) {
      p = SkipDeclaration(p);
    } else if (StartsWith(p, "<!--", false)) {
      p = After(p + 4, "-->");
    } else if (StartsWith(p, "<![CDATA[", false)) {
      p = After(p + 9, "]]>");
    } else if (p[1] == '!' || !IsNameStart(p[1])) {
      // Anything else the parser keeps as an unknown node up to the first
      // ">", quotes or not: what follows is read as elements again.
      p = After(p + 1, ">");
    } else {
      shape.depth = std::max(shape.depth, depth + 1);
      if (shape.depth > depthLimit) {
        return shape;
      }
      bool opened = false;
      const unsigned char* whole = nullptr;
      p = SkipTag(p, attributeLimit, shape, opened, whole, damage);
      if (shape.attributes > attributeLimit) {
        return shape;
      }
      if (p == nullptr && whole != nullptr) {
        // Lost inside the tag after its name: the parser keeps the element
        // and the attributes before the damage, and so does the count.
        shape.openTag = true;
        piece = whole;
      }
      depth += opened ? 1 : 0;
    }
    if (p == nullptr) {
      shape.lost = true;
      shape.lostAt = static_cast<size_t>(damage - start);
      p = piece;
      break;
    }
  }
  shape.counted = static_cast<size_t>(p - start);
  return shape;
}

TXmlVerdict ParseXmlTextWithin(TiXmlDocument& document, const char* text, size_t length, TiXmlEncoding encoding,
                               const TXmlLimits& limits) {
  // Malformed UTF-8 becomes U+FFFD on the way into an engine string, and the
  // zero bytes after it are padding: a character cut short by the end can no
  // longer make the parser step past the text.
  const TString clean = TString::FromBytes(text, length);
  const TXmlShape shape =
      MeasureXml(clean.CStr(), static_cast<size_t>(clean.ByteLength()), limits.depth, limits.attributes);
  TXmlVerdict verdict;
  if (shape.depth > limits.depth) {
    verdict.shape = EXmlShape::kTooDeep;
    document.SetError(TiXmlBase::TIXML_ERROR_PARSING_ELEMENT, nullptr, nullptr, encoding);
  } else if (shape.attributes > limits.attributes) {
    verdict.shape = EXmlShape::kTooManyAttributes;
    document.SetError(TiXmlBase::TIXML_ERROR_READING_ATTRIBUTES, nullptr, nullptr, encoding);
  } else if (shape.lost) {
    verdict.shape = EXmlShape::kNotFollowed;
    verdict.line = 1 + static_cast<int>(std::count(clean.CStr(), clean.CStr() + shape.lostAt, '\n'));
  }
  if (verdict.shape == EXmlShape::kTooDeep || verdict.shape == EXmlShape::kTooManyAttributes) {
    return verdict;
  }
  // Read as UTF-8, the text it now is: in TinyXML's other encodings the
  // parser takes a byte-order mark for a letter where the count passes it as
  // white space, and reads what the count never saw. A leading mark is left
  // for TinyXML to find in its default encoding, where it reads UTF-8 from
  // there on and remembers to write the mark back.
  const bool leadingMark = encoding == TIXML_ENCODING_UNKNOWN && shape.counted >= 3 &&
                           std::memcmp(clean.CStr(), "\xEF\xBB\xBF", 3) == 0;
  // The parser gets the text the count followed and no more: where the
  // count ends the document early, the parser would end it there too. A tag
  // lost after its name goes as far as its last whole attribute, then a
  // "/": the parser keeps an attribute only once it meets what follows it
  // (and a value without quotes, even an empty one, ends at a "/"), then
  // stops with an error at a "/" that does not close the tag, keeping the
  // element and those attributes, as of the whole damaged text.
  constexpr size_t kPadding = 8;
  std::string padded(clean.CStr(), shape.counted);
  if (shape.openTag) {
    padded += '/';
  }
  padded.append(kPadding, '\0');
  document.Parse(padded.c_str(), nullptr, leadingMark ? TIXML_ENCODING_UNKNOWN : TIXML_ENCODING_UTF8);
  // A text damaged in the middle is read as far as the count followed it, as
  // the parser reads a damaged text up to its fault (a player's data keeps
  // what came before the damage), and is still an error: the parser's own
  // when the part given to it ends inside an element, else this one.
  if (verdict.shape == EXmlShape::kNotFollowed) {
    document.SetError(TiXmlBase::TIXML_ERROR_PARSING_ELEMENT, nullptr, nullptr, encoding);
  }
  return verdict;
}

bool ParseXmlText(TiXmlDocument& document, const char* text, size_t length, TiXmlEncoding encoding) {
  const TString name(document.Value());
  const TXmlVerdict verdict = ParseXmlTextWithin(document, text, length, encoding, TXmlLimits());
  switch (verdict.shape) {
    case EXmlShape::kWithin:
      return !document.Error();
    case EXmlShape::kTooDeep:
      LogFormat("ERROR: XML document %s is nested deeper than %d elements; not read", name, kMaxXmlDepth);
      break;
    case EXmlShape::kTooManyAttributes:
      LogFormat("ERROR: XML document %s has an element of more than %d attributes; not read", name,
                kMaxXmlAttributes);
      break;
    case EXmlShape::kNotFollowed:
      LogFormat("ERROR: XML document %s is not well formed at line %d, where its size limits could not be checked; "
                "read no further",
                name, verdict.line);
      break;
  }
  return false;
}

bool LoadXmlDocument(TiXmlDocument& document, TFile* file, TiXmlEncoding encoding, size_t* textBytes) {
  if (textBytes != nullptr) {
    *textBytes = 0;
  }
  if (FileIsClosed(file)) {
    SetDocumentError(document, TiXmlBase::TIXML_ERROR_OPENING_FILE, encoding);
    return false;
  }
  document.Clear();
  document.ClearError();
  const int32_t size = file->Size();
  if (size <= 0) {
    SetDocumentError(document, TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY, encoding);
    return false;
  }

  std::vector<char> text;
  size_t textLength = 0;
  unsigned char magic[4];
  if (file->Read(magic, 4) == 4 && std::memcmp(magic, "ZXML", 4) == 0) {
    bool failedHeader = false;
    if (!InflateCompressedXml(*file, size, text, textLength, failedHeader)) {
      if (!failedHeader) {
        SetDocumentError(document, TiXmlBase::TIXML_ERROR_OPENING_FILE, encoding);
      }
      return false;
    }
  } else {
    file->Seek(0, kSeekStart);
    text.assign(static_cast<size_t>(size) + 1, '\0');
    if (file->Read(text.data(), size) != size) {
      SetDocumentError(document, TiXmlBase::TIXML_ERROR_OPENING_FILE, encoding);
      return false;
    }
    textLength = static_cast<size_t>(size);
  }
  text[textLength] = '\0';

  // Every line end reaches the parser as one line feed.
  std::string normal;
  normal.reserve(textLength);
  for (const char* at = text.data(); *at != '\0'; ++at) {
    if (*at == '\r') {
      normal += '\n';
      if (at[1] == '\n') {
        ++at;
      }
    } else {
      normal += *at;
    }
  }
  if (textBytes != nullptr) {
    *textBytes = normal.size();
  }
  return ParseXmlText(document, normal.data(), normal.size(), encoding);
}

bool LoadXmlFile(TiXmlDocument& document, const TString& path, TiXmlEncoding encoding) {
  document.SetValue(path.CStr());
  TFile* file = OpenFile(path, kOpenRead);
  if (file == nullptr) {
    SetDocumentError(document, TiXmlBase::TIXML_ERROR_OPENING_FILE, encoding);
    return false;
  }
  bool loaded = LoadXmlDocument(document, file, encoding);
  FileClose(file);
  return loaded;
}

bool SaveXmlDocument(const TiXmlDocument& document, TFile* file) {
  if (FileIsClosed(file)) {
    return false;
  }
  // TinyXML prints to a stream and alone knows whether the document came
  // with a byte-order mark; a memory stream catches both.
  char* bytes = nullptr;
  size_t length = 0;
  std::FILE* stream = ::open_memstream(&bytes, &length);
  if (stream == nullptr) {
    return false;
  }
  bool printed = document.SaveFile(stream);
  printed = std::fclose(stream) == 0 && printed;
  const char* at = bytes;
  while (printed && length > 0) {
    int32_t chunk = length > INT32_MAX ? INT32_MAX : static_cast<int32_t>(length);
    int32_t written = file->Write(at, chunk);
    if (written <= 0) {
      printed = false;
      break;
    }
    at += written;
    length -= static_cast<size_t>(written);
  }
  std::free(bytes);
  return printed;
}

bool SaveXmlFile(const TiXmlDocument& document, const TString& path) {
  TFile* file = OpenFile(path, kOpenWrite);
  if (file == nullptr) {
    // A file on disk that does not open has said why already.
    if (ResolvePath(path, false).IsEmpty()) {
      LogOnce(FormatValues("ERROR: could not save %s: the name names no file", path));
    }
    return false;
  }
  if (!SaveXmlDocument(document, file)) {
    LogOnce(FormatValues("ERROR: could not save %s: the document could not be written", path));
    file->Discard();
    delete file;
    return false;
  }
  return FileClose(file);
}

TString XmlDocumentToText(const TiXmlDocument& document) {
  TFile file;
  file.Open("buffer:", kOpenWrite);
  SaveXmlDocument(document, &file);
  return TString::FromBytes(static_cast<const char*>(file.GetBuffer()), static_cast<size_t>(file.Size()));
}

}  // namespace RE50

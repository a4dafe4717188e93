#include "core/files/xml_document.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/files/file.h"

namespace RE50 {
namespace {

// Limits on what a "ZXML" header may claim before anything is allocated.
// Deflate cannot shrink data by more than about 1032 to 1, so a plain size
// beyond that ratio is a lie; the absolute cap keeps one file from taking the
// machine's memory.
constexpr uint64_t kMaxDeflateRatio = 1032;
constexpr uint64_t kMaxXmlTextBytes = 256u << 20;

uint32_t LittleEndian32(const unsigned char* bytes) {
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

void SetDocumentError(TiXmlDocument& document, int error, TiXmlEncoding encoding) {
  document.SetError(error, nullptr, nullptr, encoding);
}

// Inflates the rest of a "ZXML" file whose magic has been read into text;
// false when the header, the stream or its size is not what it claims.
// (false, failedHeader true) means the header itself could not be read.
bool InflateCompressedXml(TFile& file, int32_t fileSize, std::vector<char>& text, size_t& textLength,
                          bool& failedHeader) {
  unsigned char sizes[8];
  failedHeader = file.Read(sizes, 8) != 8;
  if (failedHeader) {
    return false;
  }
  const uint64_t compressed = LittleEndian32(sizes);
  const uint64_t plain = LittleEndian32(sizes + 4);
  const uint64_t available = static_cast<uint64_t>(fileSize) - 12;
  if (compressed > available || plain > kMaxXmlTextBytes || plain > compressed * kMaxDeflateRatio) {
    return false;
  }
  std::vector<unsigned char> stream(static_cast<size_t>(compressed));
  if (file.Read(stream.data(), static_cast<int32_t>(compressed)) != static_cast<int32_t>(compressed)) {
    return false;
  }
  text.assign(static_cast<size_t>(plain) + 1, '\0');
  uLongf produced = static_cast<uLongf>(plain);
  if (uncompress(reinterpret_cast<Bytef*>(text.data()), &produced, stream.data(),
                 static_cast<uLong>(compressed)) != Z_OK ||
      produced > plain) {
    return false;
  }
  textLength = static_cast<size_t>(produced);
  return true;
}

}  // namespace

bool LoadXmlDocument(TiXmlDocument& document, TFile* file, TiXmlEncoding encoding) {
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
  document.Parse(normal.c_str(), nullptr, encoding);
  return !document.Error();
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
    return true;
  }
  document.SaveFile(stream);
  std::fclose(stream);
  const char* at = bytes;
  while (length > 0) {
    int32_t chunk = length > INT32_MAX ? INT32_MAX : static_cast<int32_t>(length);
    int32_t written = file->Write(at, chunk);
    if (written <= 0) {
      break;
    }
    at += written;
    length -= static_cast<size_t>(written);
  }
  std::free(bytes);
  return true;
}

TString XmlDocumentToText(const TiXmlDocument& document) {
  TFile file;
  file.Open("buffer:", kOpenWrite);
  SaveXmlDocument(document, &file);
  return TString::FromBytes(static_cast<const char*>(file.GetBuffer()), static_cast<size_t>(file.Size()));
}

}  // namespace RE50

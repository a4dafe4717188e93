#include "core/files/compressed_xml.h"

#include <zlib.h>

#include "core/files/file.h"

namespace RE50 {
namespace {

uint32_t LittleEndian32(const unsigned char* bytes) {
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

}  // namespace

int UncompressBuffer(uint8_t* destination, unsigned long& destinationLength, const uint8_t* source,
                     unsigned long sourceLength) {
  uLongf produced = static_cast<uLongf>(destinationLength);
  const int result = uncompress(destination, &produced, source, static_cast<uLong>(sourceLength));
  destinationLength = static_cast<unsigned long>(produced);
  return result;
}

bool InflateCompressedXml(TFile& file, int32_t fileSize, std::vector<char>& text, size_t& textLength,
                          bool& failedHeader) {
  unsigned char sizes[8];
  failedHeader = fileSize < 12 || file.Read(sizes, 8) != 8;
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
  unsigned long produced = static_cast<unsigned long>(plain);
  if (UncompressBuffer(reinterpret_cast<uint8_t*>(text.data()), produced, stream.data(),
                       static_cast<unsigned long>(compressed)) != Z_OK ||
      produced > plain) {
    return false;
  }
  textLength = static_cast<size_t>(produced);
  text[textLength] = '\0';
  return true;
}

}  // namespace RE50

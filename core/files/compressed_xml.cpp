/*
 * Reads the two 32-bit sizes that follow a "ZXML" magic, checks them against the bytes left in the
 * file and the header caps, reads the whole compressed stream, and inflates it into a text buffer.
 * The buffer starts small and doubles, never past one byte beyond the claimed plain size. Any gap
 * between what the header claims and what the stream gives answers false, and the text comes back
 * zero-terminated.
 */
#include "core/files/compressed_xml.h"

#include <zlib.h>

#include <algorithm>

#include "core/files/file.h"

namespace RE50 {
namespace {

// Least significant byte first: bytes 01 02 00 00 give 0x0201, which is 513.
uint32_t LittleEndian32(const unsigned char* bytes) {
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

}  // namespace

bool InflateCompressedXml(TFile& file, int32_t fileSize, std::vector<char>& text, size_t& textLength,
                          bool& failedHeader) {
  unsigned char sizes[8];
  // Twelve bytes is the smallest file: four of magic and eight of sizes. This is why available is
  // fileSize minus 12.
  failedHeader = fileSize < 12 || file.Read(sizes, 8) != 8;
  if (failedHeader) {
    return false;
  }
  const uint64_t compressed = LittleEndian32(sizes);
  const uint64_t plain = LittleEndian32(sizes + 4);
  const uint64_t available = static_cast<uint64_t>(fileSize) - 12;
  // For example, a compressed size of 100 allows a plain size of at most 103200.
  if (compressed > available || plain > kMaxXmlTextBytes || plain > compressed * kMaxDeflateRatio) {
    return false;
  }
  std::vector<unsigned char> stream(static_cast<size_t>(compressed));
  if (file.Read(stream.data(), static_cast<int32_t>(compressed)) != static_cast<int32_t>(compressed)) {
    return false;
  }
  // The text grows as the stream really inflates, up to the claimed plain
  // size: a header may claim far more than its stream gives.
  z_stream inflater{};
  if (inflateInit(&inflater) != Z_OK) {
    return false;
  }
  inflater.next_in = stream.data();
  inflater.avail_in = static_cast<uInt>(compressed);
  size_t produced = 0;
  int result = Z_OK;
  // One byte past the claim shows a stream longer than its header says.
  const size_t limit = static_cast<size_t>(plain) + 1;
  // For plain 1000000 and compressed 1000, the first size is min(1000001, 8096), which is 8096. It
  // then doubles to 16192 and so on.
  text.assign(static_cast<size_t>(std::min<uint64_t>(limit, compressed * 4 + 4096)), '\0');
  while (result == Z_OK) {
    if (produced == text.size()) {
      // Stopping here leaves result at Z_OK, so the check after the loop rejects a stream that
      // needs more than plain + 1 bytes.
      if (text.size() >= limit) {
        break;
      }
      text.resize(std::min(limit, text.size() * 2), '\0');
      continue;
    }
    inflater.next_out = reinterpret_cast<Bytef*>(text.data() + produced);
    inflater.avail_out = static_cast<uInt>(text.size() - produced);
    result = inflate(&inflater, Z_NO_FLUSH);
    produced = text.size() - inflater.avail_out;
  }
  inflateEnd(&inflater);
  // A stream that ends early, is corrupt, or yields more than plain bytes fails here.
  if (result != Z_STREAM_END || produced > plain) {
    return false;
  }
  textLength = produced;
  text.resize(textLength + 1);
  text[textLength] = '\0';
  return true;
}

}  // namespace RE50

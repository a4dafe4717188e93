#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace RE50 {

class TFile;

// Limits on what a "ZXML" header may claim before anything is allocated.
// Deflate cannot shrink data by more than about 1032 to 1, so a plain size
// beyond that ratio is a lie; the absolute cap keeps one file from taking the
// machine's memory.
constexpr uint64_t kMaxDeflateRatio = 1032;
constexpr uint64_t kMaxXmlTextBytes = 256u << 20;

// Inflates the rest of a "ZXML" file (magic, compressed size, plain size,
// both 32-bit little-endian, then the zlib stream) whose four-byte magic has
// been read; fileSize is the whole file's. The text gets a zero byte after
// its length. False when the header, the stream or its size is not what it
// claims; failedHeader tells that the header itself could not be read.
bool InflateCompressedXml(TFile& file, int32_t fileSize, std::vector<char>& text, size_t& textLength,
                          bool& failedHeader);

}  // namespace RE50

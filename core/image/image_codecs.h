#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/base/engine_string.h"

namespace RE50 {

// The image readers and writers, bound to the engine's file layer so that
// images come from the asset folder, packs and the virtual folders like every
// other file. Pixels cross this interface as 32-bit words whose bytes are
// blue, green, red, alpha in memory (a little-endian packed ARGB word), rows
// top to bottom without padding.
//
// Every call keeps its library state to itself: a read on the loader thread
// and a write on the main thread never share anything.

struct TDecodedImage {
  uint32_t width = 0;
  uint32_t height = 0;
  bool hasAlpha = false;
  std::vector<uint32_t> pixels;  // width * height

  void Clear() {
    width = 0;
    height = 0;
    hasAlpha = false;
    pixels.clear();
    pixels.shrink_to_fit();
  }
};

// Sizes read from file headers are checked against these before anything is
// allocated: images may come from the user's folder.
constexpr uint32_t kMaxImageSide = 16384;
constexpr uint64_t kMaxImagePixels = 64ull * 1024 * 1024;  // 256 MiB of pixels

// True when an image of this size may be decoded; otherwise logs
// "ERROR: image %s has an unusable size (%ux%u)" and answers false. A
// caller's smaller largest side is refused with
// "ERROR: image %s is %ux%u, larger than %u".
bool CheckImageSize(const TString& fileName, uint64_t width, uint64_t height,
                    uint32_t maxSide = kMaxImageSide);
// True when a compressed stream of fileBytes can plausibly fill that many
// pixels, at most pixelsPerByte each (the format's best case); otherwise logs
// "ERROR: image %s claims %ux%u pixels, more than its %d bytes can hold".
bool CheckImageFill(const TString& fileName, uint64_t width, uint64_t height, int64_t fileBytes,
                    uint64_t pixelsPerByte);

// Readers: true with the image filled, else false with the image empty.
// Each refuses from the file's header, before allocating pixels, an image
// whose side passes maxSide (the caller's own limit) or kMaxImageSide.
// PNG: 16-bit samples are cut to 8 bits, palettes, low bit depths and grey
// are expanded, a file gamma is corrected for a screen gamma of 2.2, and
// opaque pixels get alpha 255. hasAlpha follows the colour type (a palette
// with a transparency chunk counts; grey or RGB with one does not).
bool LoadPng(const TString& fileName, TDecodedImage& image, uint32_t maxSide = kMaxImageSide);
// JPEG: alpha is always 255 and hasAlpha false. A file cut short decodes
// with its missing part filled in, and a warning is logged.
bool LoadJpeg(const TString& fileName, TDecodedImage& image, uint32_t maxSide = kMaxImageSide);
// JPEG-2000 (a JP2 file or a bare code stream, told apart by signature):
// samples are scaled to 8 bits; grey images fill blue, green and red. The
// image and tile header is checked before the decoder sees the stream: at
// most four components (red, green, blue, alpha), kMaxJpeg2000TileParts
// tiles times components, and at most kMaxJpeg2000SamplesPerByte samples
// (pixels times components) for each byte of the code stream.
constexpr uint64_t kMaxJpeg2000TileParts = 4096;
// One flat colour is the best case of a real file: 2048x2048 in red, green,
// blue and alpha takes about 280 bytes at the encoder's usual six
// resolutions (some 59,000 samples a byte); pictures with any detail stay
// below a few thousand even when lossy. A stream that leaves every code
// block empty could announce any size in a hundred bytes.
constexpr uint64_t kMaxJpeg2000SamplesPerByte = 65536;
bool LoadJpeg2000(const TString& fileName, TDecodedImage& image,
                  uint32_t maxSide = kMaxImageSide);

// Encoders into memory. strideBytes is the distance between rows.
// PNG: 8-bit RGBA. JPEG: quality 0..1, baseline; the fourth byte is ignored.
bool EncodePng(const uint32_t* pixels, uint32_t width, uint32_t height, size_t strideBytes,
               std::vector<uint8_t>& out);
bool EncodeJpeg(const uint32_t* pixels, uint32_t width, uint32_t height, size_t strideBytes,
                float quality, std::vector<uint8_t>& out);

// Writers: encode, then replace the file atomically (WriteFileReplacing).
bool SavePng(const TString& fileName, const uint32_t* pixels, uint32_t width, uint32_t height,
             size_t strideBytes);
bool SaveJpeg(const TString& fileName, float quality, uint32_t width, uint32_t height,
              size_t strideBytes, const uint32_t* pixels);

}  // namespace RE50

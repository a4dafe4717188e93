// re50_png2jpeg IN.png OUT.jpg [QUALITY]: the engine's PNG reader and JPEG
// writer, so that pictures the game shows as JPEG (the comics' stills) are
// drawn as SVG and made at build time. QUALITY is 0 to 1 (default 0.85).
// Transparent pixels are laid on white, as JPEG keeps no alpha.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "core/files/atomic_file.h"
#include "core/files/memory_file.h"
#include "core/image/image_codecs.h"
#include "tools/tool_usage/tool_usage.h"

namespace {

constexpr float kDefaultQuality = 0.85f;

uint32_t OnWhite(uint32_t argb) {
  const uint32_t alpha = argb >> 24;
  uint32_t out = 0xff000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t channel = (argb >> shift) & 0xffu;
    out |= ((channel * alpha + 255u * (255u - alpha)) / 255u) << shift;
  }
  return out;
}

}  // namespace

constexpr const char* kUsage =
    "usage: re50_png2jpeg IN.png OUT.jpg [QUALITY]\n"
    "Writes a PNG as a JPEG with the engine's own codecs, transparent pixels laid on white.\n"
    "QUALITY is 0 to 1 (default 0.85). The build makes the comics' stills with it.\n";

int main(int argc, char** argv) {
  if (RE50::AsksForHelp(argc, argv)) return RE50::PrintUsage(kUsage, true);
  if (argc < 3 || argc > 4) return RE50::PrintUsage(kUsage, false);
  float quality = kDefaultQuality;
  if (argc == 4) {
    char* end = nullptr;
    quality = std::strtof(argv[3], &end);
    if (end == argv[3] || *end != '\0' || !(quality >= 0.0f && quality <= 1.0f)) {
      std::fprintf(stderr, "re50_png2jpeg: quality '%s' is not a number from 0 to 1\n", argv[3]);
      return 2;
    }
  }
  // The file is handed to the reader as a memory file: a build step has no
  // game folders for the engine's paths to lead to.
  std::error_code error;
  std::vector<char> bytes;
  if (std::filesystem::is_regular_file(argv[1], error)) {
    std::ifstream in(argv[1], std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static constexpr const char* kInputName = "png2jpeg-input.png";
  RE50::TDecodedImage image;
  if (bytes.empty()) {
    std::fprintf(stderr, "re50_png2jpeg: %s could not be read\n", argv[1]);
    return 1;
  }
  RE50::AddMemoryFile(kInputName, bytes.data(), bytes.size());
  if (!RE50::LoadPng(kInputName, image)) {
    std::fprintf(stderr, "re50_png2jpeg: %s could not be read as PNG\n", argv[1]);
    return 1;
  }
  for (uint32_t& pixel : image.pixels) {
    pixel = OnWhite(pixel);
  }
  std::vector<uint8_t> jpeg;
  if (!RE50::EncodeJpeg(image.pixels.data(), image.width, image.height, image.width * sizeof(uint32_t), quality,
                        jpeg) ||
      !RE50::WriteFileAtomically(argv[2], jpeg.data(), jpeg.size())) {
    std::fprintf(stderr, "re50_png2jpeg: %s could not be written\n", argv[2]);
    return 1;
  }
  return 0;
}

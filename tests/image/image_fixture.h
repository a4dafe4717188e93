#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace RE50 {

// A fresh temporary working folder for one test: "assets" (indexed, so
// asset names find the files written there), the player's folder behind
// "user:", and the engine log. Leaves the old working folder and name map
// as they were.
class TImageFolder {
 public:
  TImageFolder();
  ~TImageFolder();
  TImageFolder(const TImageFolder&) = delete;
  TImageFolder& operator=(const TImageFolder&) = delete;

  // Writes a file below "assets" and indexes the folder again.
  void WriteAsset(const std::string& name, const std::vector<uint8_t>& bytes);
  std::string Root() const { return root_; }
  std::string UserPath(const std::string& name) const { return root_ + "/user/" + name; }
  // The log's messages without their time stamps.
  std::vector<std::string> LogLines() const;
  bool LogHas(const std::string& part) const;

 private:
  std::string root_;
  std::string previous_;
};

// Pixels as the engine holds them: bytes blue, green, red, alpha.
constexpr uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
  return (a << 24) | (r << 16) | (g << 8) | b;
}

// A PNG file with exactly the given header and raw (unfiltered) rows:
// colorType as libpng numbers it, rows of packed samples.
struct TPngSpec {
  uint32_t width = 1;
  uint32_t height = 1;
  int bitDepth = 8;
  int colorType = 2;                   // PNG_COLOR_TYPE_RGB
  std::vector<std::vector<uint8_t>> rows;
  std::vector<uint8_t> palette;        // r, g, b triples
  std::vector<uint8_t> transparency;   // tRNS bytes as libpng takes them
  bool withTransparentGrey = false;    // tRNS for grey: the value transparentGrey
  uint16_t transparentGrey = 0;
};
std::vector<uint8_t> MakePng(const TPngSpec& spec);

// A lossless JPEG-2000 file (JP2 container, or a bare code stream) of
// components with a precision, each sample as given (component-major).
struct TJp2Spec {
  uint32_t width = 1;
  uint32_t height = 1;
  uint32_t precision = 8;
  bool grey = false;
  bool codeStream = false;
  std::vector<std::vector<int32_t>> components;
  // Components after the first cover the image at 1 / subsampling of its size.
  uint32_t subsampling = 1;
  // 1: no wavelet levels; encoders use 6 unless told otherwise.
  int resolutions = 1;
};
std::vector<uint8_t> MakeJpeg2000(const TJp2Spec& spec, const std::string& scratchPath);

// A complete JPEG-2000 code stream of a square picture of 8-bit components
// in one tile, one layer and no wavelet levels, whose every packet is empty:
// under a hundred bytes whatever the size, decoding to samples of 128.
std::vector<uint8_t> MakeEmptyJpeg2000Stream(uint32_t side, uint32_t components);

// A JPEG of one colour through the engine's encoder.
std::vector<uint8_t> MakeSolidJpeg(uint32_t width, uint32_t height, uint32_t argb);

// A progressive JPEG (libjpeg's usual scan script) of ProgressivePixel,
// every component at full size (4:4:4) or the two colour components at
// half size both ways (4:2:0).
std::vector<uint8_t> MakeProgressiveJpeg(uint32_t width, uint32_t height, bool fullColour);
// Red grows to the right, green downwards, blue stays 64.
uint32_t ProgressivePixel(uint32_t x, uint32_t y, uint32_t width, uint32_t height);

std::vector<uint8_t> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace RE50

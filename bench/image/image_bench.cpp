// Decoding a 1024 x 1024 PNG and JPEG through the engine's file layer (the
// decoders' callbacks read through TFile) against libpng and libjpeg reading
// the same file directly from a C stream, with the same conversions to 8-bit
// blue, green, red, alpha.
#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <png.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/files/asset_index.h"
#include "core/files/name_map.h"
#include "core/image/image_codecs.h"
#include "tests/support/scratch_folder.h"

namespace {

constexpr uint32_t kSide = 1024;

// A working folder with "assets/bench.png" and "assets/bench.jpg" of a
// picture with smooth gradients and some noise, as game art has.
class TBenchFiles {
 public:
  // Makes a scratch folder and switches the working directory into it, so the relative paths
  // "assets/bench.png" and "assets/bench.jpg" used by the writer and the direct decoders resolve
  // there; the earlier directory is kept for the destructor.
  TBenchFiles() {
    root_ = RE50::MakeScratchFolder("re50_image_bench");
    std::filesystem::create_directories(root_ + "/assets");
    previous_ = std::filesystem::current_path().string();
    std::filesystem::current_path(root_);
    // One uint32_t per pixel, 1024 × 1024, so each row is kSide * 4 bytes, the stride handed to
    // both encoders.
    std::vector<uint32_t> pixels(static_cast<size_t>(kSide) * kSide);
    uint32_t noise = 12345;
    for (uint32_t y = 0; y < kSide; ++y) {
      for (uint32_t x = 0; x < kSide; ++x) {
        // The linear congruential step wraps modulo 2^32 in unsigned arithmetic, so the same seed
        // gives the same picture on every run.
        noise = noise * 1103515245u + 12345u;
        const uint32_t r = (x / 4) & 0xFF;
        const uint32_t g = (y / 4) & 0xFF;
        // Blue follows the diagonal plus a noise term of 0 to 7 taken from bits 16 to 18; at x = y
        // = 8 it is 16 / 8 = 2 plus that noise.
        const uint32_t b = ((x + y) / 8 + ((noise >> 16) & 7)) & 0xFF;
        // Packed as 0xAARRGGBB with alpha fully opaque; red climbs 0 to 255 across the 1024
        // columns because x / 4 tops out at 255.
        pixels[static_cast<size_t>(y) * kSide + x] = 0xFF000000u | (r << 16) | (g << 8) | b;
      }
    }
    std::vector<uint8_t> bytes;
    RE50::EncodePng(pixels.data(), kSide, kSide, kSide * 4, bytes);
    Write("assets/bench.png", bytes);
    RE50::EncodeJpeg(pixels.data(), kSide, kSide, kSide * 4, 0.9f, bytes);
    Write("assets/bench.jpg", bytes);
    // The engine loaders below get only the bare names "bench.png" and "bench.jpg", while the
    // direct decoders open the files by their paths under assets.
    RE50::ScanAssetFolder("assets", RE50::TString());
  }
  // The name map is cleared and the old working directory restored before the scratch folder is
  // removed.
  ~TBenchFiles() {
    RE50::ClearNameMap();
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(root_);
  }

 private:
  static void Write(const char* path, const std::vector<uint8_t>& bytes) {
    FILE* file = std::fopen(path, "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }
  std::string root_;
  std::string previous_;
};

// Function-local static: built on the first call and destroyed at program exit, so each benchmark
// calls it before its timed loop and setup never lands in a measurement.
TBenchFiles& Files() {
  static TBenchFiles files;
  return files;
}

// libpng straight from a C stream.
bool DirectPng(const char* path, std::vector<uint32_t>& pixels) {
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<png_bytep> rows;
  // libpng jumps back here on any read error; this branch frees the read structures and the
  // stream, then reports failure.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  // These transforms reduce 16-bit channels to 8, expand palette and gray input, add an opaque
  // alpha after each pixel and store blue first, so every pixel is four bytes B, G, R, A.
  png_set_strip_16(png);
  png_set_expand(png);
  png_set_gray_to_rgb(png);
  png_set_filler(png, 0xff, PNG_FILLER_AFTER);
  png_set_bgr(png);
  // Must run before the dimensions are read, so the info reflects the transforms above.
  png_read_update_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  pixels.assign(static_cast<size_t>(width) * height, 0u);
  rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y) {
    // Each row pointer lands inside the pixel vector, width uint32_t values apart, so libpng
    // decodes straight into the result with no copy.
    rows[y] = reinterpret_cast<png_bytep>(pixels.data() + static_cast<size_t>(y) * width);
  }
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return true;
}

// libjpeg straight from a C stream (its default error handling exits the
// program, which a benchmark of a valid file never meets).
bool DirectJpeg(const char* path, std::vector<uint32_t>& pixels) {
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  jpeg_decompress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file);
  jpeg_read_header(&info, TRUE);
  // A libjpeg-turbo extension colour space giving four bytes per pixel in the same B, G, R, A
  // order as the PNG path.
  info.out_color_space = JCS_EXT_BGRA;
  jpeg_start_decompress(&info);
  pixels.assign(static_cast<size_t>(info.output_width) * info.output_height, 0u);
  // jpeg_read_scanlines advances output_scanline, which also fixes where the next row pointer
  // lands.
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = reinterpret_cast<JSAMPROW>(pixels.data() +
                                              static_cast<size_t>(info.output_scanline) * info.output_width);
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  std::fclose(file);
  return true;
}

void BM_PngThroughEngineFile(benchmark::State& state) {
  Files();
  for (auto _ : state) {
    RE50::TDecodedImage image;
    // SkipWithError does not leave the loop, so the remaining iterations still run.
    if (!RE50::LoadPng("bench.png", image)) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(image.pixels.data());
  }
}
BENCHMARK(BM_PngThroughEngineFile)->Unit(benchmark::kMillisecond);

void BM_PngDirect(benchmark::State& state) {
  Files();
  for (auto _ : state) {
    std::vector<uint32_t> pixels;
    if (!DirectPng("assets/bench.png", pixels)) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(pixels.data());
  }
}
BENCHMARK(BM_PngDirect)->Unit(benchmark::kMillisecond);

void BM_JpegThroughEngineFile(benchmark::State& state) {
  Files();
  for (auto _ : state) {
    RE50::TDecodedImage image;
    if (!RE50::LoadJpeg("bench.jpg", image)) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(image.pixels.data());
  }
}
BENCHMARK(BM_JpegThroughEngineFile)->Unit(benchmark::kMillisecond);

void BM_JpegDirect(benchmark::State& state) {
  Files();
  for (auto _ : state) {
    std::vector<uint32_t> pixels;
    if (!DirectJpeg("assets/bench.jpg", pixels)) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(pixels.data());
  }
}
BENCHMARK(BM_JpegDirect)->Unit(benchmark::kMillisecond);

}  // namespace

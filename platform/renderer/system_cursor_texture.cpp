/*
 * Loads the built-in pointer image from the files into a texture for the platform's cursor hook.
 * LoadSystemCursorTexture opens the file named by kSystemCursorName, checks its size and reads it
 * whole. It then hands the bytes to DecodePng, which checks the dimensions and decodes to 32-bit
 * blue-green-red-alpha words. The rows are copied into the locked texture one by one. A failure
 * before the texture is made logs one line naming the first reason and returns null.
 */
#include "platform/renderer/system_cursor_texture.h"

#include <png.h>

#include <cstring>
#include <vector>

#include "core/files/file.h"
#include "core/log/log.h"
#include "platform/renderer/pixel_texture.h"
#include "platform/system_cursor.h"

namespace RE50 {

namespace {

// A pointer image is small; anything larger is not one and is not read.
constexpr int32_t kMaxFileBytes = 1 << 20;
// Each side must be 1 to 256 pixels, so a 300x32 image is refused before any pixel buffer is made,
// and the buffer holds at most 65536 words.
constexpr uint32_t kMaxSide = 256;

// libpng's simplified reader keeps its error jumps inside the library, so
// no frame of ours is skipped. Pixels come out as bytes blue, green, red,
// alpha: the renderer's 32-bit words.
bool DecodePng(const std::vector<unsigned char>& file, std::vector<uint32_t>& pixels,
               uint32_t& width, uint32_t& height, const char*& error) {
  // libpng's simplified API needs a zeroed png_image with its version set before begin_read.
  png_image image;
  std::memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, file.data(), file.size()) == 0) {
    error = "not a PNG image";
    return false;
  }
  // This is checked after only the header is read, so an oversized or zero-sized image costs no
  // pixel memory.
  if (image.width == 0 || image.height == 0 || image.width > kMaxSide ||
      image.height > kMaxSide) {
    // finish_read will not run, so what begin_read allocated is released here.
    png_image_free(&image);
    error = "the image is larger than a pointer";
    return false;
  }
  // The format is set between begin and finish, so any PNG colour type comes out as four bytes per
  // pixel.
  image.format = PNG_FORMAT_BGRA;
  pixels.assign(static_cast<size_t>(image.width) * image.height, 0u);
  // A row stride of 0 makes libpng pack the rows at exactly width pixels, which matches the buffer
  // assigned above.
  if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
    png_image_free(&image);
    error = "the image data is broken";
    return false;
  }
  width = image.width;
  height = image.height;
  return true;
}

}  // namespace

std::shared_ptr<TTexture> LoadSystemCursorTexture() {
  TFile file;
  // If Open fails, nothing below changes this text, so it is the reason logged.
  const char* error = "the file cannot be opened";
  std::vector<unsigned char> bytes;
  std::vector<uint32_t> pixels;
  uint32_t width = 0;
  uint32_t height = 0;
  bool read = false;
  if (file.Open(kSystemCursorName, kOpenRead)) {
    const int32_t size = file.Size();
    // Zero or negative covers an empty file or a failed size query; anything above 1 MiB is
    // refused before any reading.
    if (size <= 0 || size > kMaxFileBytes) {
      error = "the file size is not that of a pointer image";
    } else {
      bytes.resize(static_cast<size_t>(size));
      // A short read is a failure; a partial PNG is not decoded.
      if (file.Read(bytes.data(), size) != size) {
        error = "the file cannot be read";
      } else {
        read = DecodePng(bytes, pixels, width, height, error);
      }
    }
  }
  if (!read) {
    LogFormat("ERROR: the built-in pointer %s cannot be used: %s", kSystemCursorName, error);
    return nullptr;
  }
  auto texture = TPixelTexture::Create(width, height, true, false);
  uint32_t* target = nullptr;
  int32_t pitch = 0;
  // If the texture cannot be locked, null is returned without a log line.
  if (!texture->Lock(target, pitch, 2)) {
    return nullptr;
  }
  // pitch is added to a uint32_t pointer, so it counts 32-bit words per row. Each row copies width
  // words, so a pitch wider than the image leaves the extra words of each texture row as they
  // were.
  for (uint32_t row = 0; row < height; ++row) {
    std::memcpy(target + static_cast<size_t>(row) * pitch, pixels.data() + static_cast<size_t>(row) * width,
                width * sizeof(uint32_t));
  }
  texture->Unlock();
  return texture;
}

}  // namespace RE50

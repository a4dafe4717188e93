/*
 * Checks image sizes from file headers against the global limits and the caller's own limit, and
 * against how many pixels the file's length can hold. Each check logs why it refuses and answers
 * false, so loaders can stop before allocating pixels. The savers encode into memory, then replace
 * the file.
 */
#include "core/files/file.h"
#include "core/image/image_codecs.h"
#include "core/log/log.h"

namespace RE50 {

bool CheckImageSize(const TString& fileName, uint64_t width, uint64_t height, uint32_t maxSide) {
  // Both sides are bounded first, so the product below cannot wrap.
  if (width == 0 || height == 0 || width > kMaxImageSide || height > kMaxImageSide ||
      width * height > kMaxImagePixels) {
    LogWrite(TString::Format("ERROR: image %s has an unusable size (%llux%llu)", fileName.CStr(),
                             static_cast<unsigned long long>(width),
                             static_cast<unsigned long long>(height)));
    return false;
  }
  // Example: 4000x3000 passes the global limits, but with maxSide 2048 it is refused here with the
  // second message.
  if (width > maxSide || height > maxSide) {
    LogWrite(TString::Format("ERROR: image %s is %llux%llu, larger than %u", fileName.CStr(),
                             static_cast<unsigned long long>(width),
                             static_cast<unsigned long long>(height), maxSide));
    return false;
  }
  return true;
}

bool CheckImageFill(const TString& fileName, uint64_t width, uint64_t height, int64_t fileBytes,
                    uint64_t pixelsPerByte) {
  // Sides are at most kMaxImageSide here, so neither product wraps.
  const uint64_t bytes = fileBytes > 0 ? static_cast<uint64_t>(fileBytes) : 0;
  // A zero or negative file length counts as 0 bytes, so any claimed size fails. Example:
  // 1000x1000 from 100 bytes at 4096 per byte gives 1,000,000 > 409,600, so it is refused.
  if (width * height > bytes * pixelsPerByte) {
    LogWrite(TString::Format("ERROR: image %s claims %llux%llu pixels, more than its %lld bytes "
                             "can hold",
                             fileName.CStr(), static_cast<unsigned long long>(width),
                             static_cast<unsigned long long>(height),
                             static_cast<long long>(bytes)));
    return false;
  }
  return true;
}

bool SavePng(const TString& fileName, const uint32_t* pixels, uint32_t width, uint32_t height,
             size_t strideBytes) {
  std::vector<uint8_t> bytes;
  // When encoding fails, the && skips the write and the existing file is left as it was.
  return EncodePng(pixels, width, height, strideBytes, bytes) &&
         WriteFileReplacing(fileName, bytes.data(), bytes.size());
}

bool SaveJpeg(const TString& fileName, float quality, uint32_t width, uint32_t height,
              size_t strideBytes, const uint32_t* pixels) {
  std::vector<uint8_t> bytes;
  return EncodeJpeg(pixels, width, height, strideBytes, quality, bytes) &&
         WriteFileReplacing(fileName, bytes.data(), bytes.size());
}

}  // namespace RE50

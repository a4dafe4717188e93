/*
 * Decodes a PNG file into 32-bit blue, green, red, alpha pixels, and encodes such pixels into a
 * PNG held in memory. LoadPng checks the signature, builds libpng's read structures in a
 * TPngReader and sets up the header and its conversions in ReadPngHeader. It then checks the size
 * against the engine's limits and lets ReadPngRows fill the image through row pointers. EncodePng
 * points libpng's output at a byte vector and runs WritePngImage over row pointers that follow the
 * caller's stride. One TPngCall per call is both libpng's error pointer and its I/O pointer, so
 * the error handler and the read and write callbacks share it.
 */
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <memory>

#include "core/files/file.h"
#include "core/image/image_codecs.h"
#include "core/log/log.h"

// libpng reports errors by longjmp. Every function below that enters an
// error frame (setjmp) owns nothing with a destructor and touches only
// plain pointers; the C++ objects (file, pixels, row pointers, messages)
// belong to the callers, which run after the frame has been left.

namespace RE50 {

namespace {

constexpr int kSignatureBytes = 8;
// Deflate packs at most about 1032 bytes into one, and a PNG row needs at
// least one bit a pixel: twice that leaves room for any real file.
constexpr uint64_t kPngPixelsPerByte = 16384;

// Per-call state reached through libpng's error and I/O pointers.
struct TPngCall {
  TFile* file = nullptr;                // reading
  std::vector<uint8_t>* out = nullptr;  // writing
  // OnPngError copies at most 127 characters into this zeroed array, so the last byte stays zero
  // and LoadPng can log it as a string.
  char message[128] = {};
};

// Keeps libpng's message for the caller, then jumps back to the setjmp of whichever error frame is
// running; control never returns to libpng.
[[noreturn]] void OnPngError(png_structp png, png_const_charp message) {
  auto* call = static_cast<TPngCall*>(png_get_error_ptr(png));
  if (call != nullptr && message != nullptr) {
    std::strncpy(call->message, message, sizeof call->message - 1);
  }
  png_longjmp(png, 1);
}

// Warnings are dropped, and decoding or encoding goes on.
void OnPngWarning(png_structp, png_const_charp) {}

void ReadFromFile(png_structp png, png_bytep data, png_size_t length) {
  auto* call = static_cast<TPngCall*>(png_get_io_ptr(png));
  // FileRead takes a 32-bit count, so a request over 0x7fffffff bytes is clipped before the
  // comparison below.
  const int32_t wanted = length > 0x7fffffff ? 0x7fffffff : static_cast<int32_t>(length);
  // A short read, or a negative count turned into a huge unsigned one, differs from length and
  // leaves the frame through png_error.
  if (static_cast<png_size_t>(FileRead(call->file, data, wanted)) != length) {
    png_error(png, "Read Error");
  }
}

// Appends each piece libpng emits to the caller's vector, so out holds the PNG bytes in libpng's
// write order.
void WriteToMemory(png_structp png, png_bytep data, png_size_t length) {
  auto* call = static_cast<TPngCall*>(png_get_io_ptr(png));
  call->out->insert(call->out->end(), data, data + length);
}

// Output goes straight into memory, so there is nothing to flush.
void FlushNothing(png_structp) {}

struct TPngHeader {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  bool hasAlpha = false;
  // Bytes in one row after the conversions; LoadPng accepts only width * 4.
  size_t rowBytes = 0;
};

// Reads the header and sets up the conversion to 8-bit blue, green, red,
// alpha. Error frame.
bool ReadPngHeader(png_structp png, png_infop info, TPngHeader* header) {
  if (setjmp(png_jmpbuf(png))) {
    return false;
  }
  // LoadPng has already read and checked the eight signature bytes, so libpng must not look for
  // them again.
  png_set_sig_bytes(png, kSignatureBytes);
  png_read_info(png, info);
  int bitDepth = 0;
  int colorType = 0;
  png_get_IHDR(png, info, &header->width, &header->height, &bitDepth, &colorType, nullptr,
               nullptr, nullptr);
  png_set_strip_16(png);
  if (colorType == PNG_COLOR_TYPE_PALETTE) {
    png_set_palette_to_rgb(png);
  }
  // Grey samples under 8 bits are widened first, so the grey-to-RGB step and the filler work on
  // 8-bit samples.
  if ((colorType & PNG_COLOR_MASK_COLOR) == 0 && bitDepth < 8) {
    png_set_expand_gray_1_2_4_to_8(png);
  }
  if (png_get_valid(png, info, PNG_INFO_tRNS)) {
    png_set_tRNS_to_alpha(png);
  }
  if ((colorType & PNG_COLOR_MASK_COLOR) == 0) {
    png_set_gray_to_rgb(png);
  }
  // Pixels with no alpha get 0xff as their fourth byte, so every colour type ends at four bytes a
  // pixel; a 100-pixel grey row becomes 400 bytes.
  png_set_filler(png, 0xff, PNG_FILLER_AFTER);
  png_set_bgr(png);
  double fileGamma = 0.0;
  if (png_get_gAMA(png, info, &fileGamma)) {
    // The correction toward a 2.2 display runs only when the file carries a gamma; a file without
    // one keeps its samples as stored.
    png_set_gamma(png, 2.2, fileGamma);
  }
  // libpng merges the passes of an interlaced file, so ReadPngRows still receives whole rows.
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // A palette image has no alpha bit in its own colour type. It counts as having alpha only when
  // the tRNS expansion gave the updated colour type one.
  header->hasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0 ||
                     (colorType == PNG_COLOR_TYPE_PALETTE &&
                      (png_get_color_type(png, info) & PNG_COLOR_MASK_ALPHA) != 0);
  header->rowBytes = png_get_rowbytes(png, info);
  return true;
}

// Error frame.
bool ReadPngRows(png_structp png, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) {
    return false;
  }
  png_read_image(png, rows);
  png_read_end(png, nullptr);
  return true;
}

// Error frame.
bool WritePngImage(png_structp png, png_infop info, png_uint_32 width, png_uint_32 height,
                   png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) {
    return false;
  }
  // The output is always 8-bit RGBA and not interlaced, whatever the input pixels were.
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // The input rows are blue, green, red, alpha; libpng writes them in PNG's red-first order.
  png_set_bgr(png);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  return true;
}

// Owns the read structures of one call.
struct TPngReader {
  png_structp png = nullptr;
  png_infop info = nullptr;
  // The info structure is passed only when it was created, since png_create_info_struct can fail
  // after the read structure exists.
  ~TPngReader() { png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr); }
};

struct TPngWriter {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~TPngWriter() { png_destroy_write_struct(&png, info != nullptr ? &info : nullptr); }
};

// Clears any partial image and logs the reason before LoadPng returns false.
bool Fail(TDecodedImage& image, const TString& fileName, const char* why) {
  image.Clear();
  LogWrite(TString::Format("ERROR: LoadPng %s: %s", fileName.CStr(), why));
  return false;
}

}  // namespace

bool LoadPng(const TString& fileName, TDecodedImage& image, uint32_t maxSide) {
  image.Clear();
  std::unique_ptr<TFile> file(OpenFile(fileName, kOpenRead));
  if (!file) {
    return false;
  }
  // A file shorter than the signature, or one whose first eight bytes are not PNG's, returns false
  // without a log line.
  png_byte signature[kSignatureBytes] = {};
  if (FileRead(file.get(), signature, kSignatureBytes) != kSignatureBytes ||
      png_sig_cmp(signature, 0, kSignatureBytes) != 0) {
    return false;
  }
  TPngCall call;
  call.file = file.get();
  TPngReader reader;
  // Passing &call as the error pointer lets OnPngError store its text in call.message.
  reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &call, OnPngError, OnPngWarning);
  if (reader.png == nullptr || (reader.info = png_create_info_struct(reader.png)) == nullptr) {
    return Fail(image, fileName, "out of memory");
  }
  // libpng's own limits refuse oversized headers before it allocates.
  png_set_user_limits(reader.png, kMaxImageSide, kMaxImageSide);
  png_set_read_fn(reader.png, &call, ReadFromFile);

  TPngHeader header;
  if (!ReadPngHeader(reader.png, reader.info, &header)) {
    return Fail(image, fileName, call.message);
  }
  // The fill check weighs the header's pixel count against the file size; at 16384 pixels a byte,
  // a 1000-byte file accounts for at most 16,384,000 pixels.
  if (!CheckImageSize(fileName, header.width, header.height, maxSide) ||
      !CheckImageFill(fileName, header.width, header.height, file->Size(), kPngPixelsPerByte)) {
    return false;
  }
  // Each row pointer below spans width uint32_t values, so libpng must write exactly four bytes a
  // pixel.
  if (header.rowBytes != static_cast<size_t>(header.width) * 4) {
    return Fail(image, fileName, "unexpected row size");
  }
  // One zeroed uint32_t per pixel; row r starts at element r * width, so row 2 of a 10-wide image
  // starts at element 20.
  image.pixels.assign(static_cast<size_t>(header.width) * header.height, 0u);
  std::vector<png_bytep> rows(header.height);
  for (png_uint_32 row = 0; row < header.height; ++row) {
    rows[row] = reinterpret_cast<png_bytep>(image.pixels.data() +
                                            static_cast<size_t>(row) * header.width);
  }
  if (!ReadPngRows(reader.png, rows.data())) {
    return Fail(image, fileName, call.message);
  }
  image.width = header.width;
  image.height = header.height;
  image.hasAlpha = header.hasAlpha;
  return true;
}

bool EncodePng(const uint32_t* pixels, uint32_t width, uint32_t height, size_t strideBytes,
               std::vector<uint8_t>& out) {
  out.clear();
  // The stride may be larger than width * 4, for padded rows, but never smaller.
  if (pixels == nullptr || width == 0 || height == 0 || strideBytes < size_t{width} * 4) {
    return false;
  }
  TPngCall call;
  call.out = &out;
  TPngWriter writer;
  writer.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &call, OnPngError, OnPngWarning);
  if (writer.png == nullptr || (writer.info = png_create_info_struct(writer.png)) == nullptr) {
    return false;
  }
  png_set_write_fn(writer.png, &call, WriteToMemory, FlushNothing);
  std::vector<png_bytep> rows(height);
  const auto* base = reinterpret_cast<const uint8_t*>(pixels);
  for (uint32_t row = 0; row < height; ++row) {
    // libpng only reads the rows it is given.
    rows[row] = const_cast<png_bytep>(base + row * strideBytes);
  }
  // On failure out is emptied, so the caller never sees a partly written PNG.
  if (!WritePngImage(writer.png, writer.info, width, height, rows.data())) {
    out.clear();
    return false;
  }
  return true;
}

}  // namespace RE50

#include <cstdio>
// jpeglib.h needs size_t and FILE declared before it.
#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>
#include <cstring>
#include <memory>

#include "core/files/file.h"
#include "core/image/image_codecs.h"
#include "core/log/log.h"

// libjpeg reports fatal errors through error_exit, which here jumps back to
// the error frame of the stage that was running. As with PNG, the functions
// that call setjmp own nothing with a destructor; the file, the pixels and
// the library structures belong to the callers outside the frames.

namespace RE50 {

namespace {

constexpr size_t kBufferBytes = 4096;
constexpr long kMemoryLimit = 16777216;  // the library's working memory, 16 MiB
// Huffman-coded scans spend at least one bit on every 8x8 block (a grey
// image's progressive DC scan: 512 pixels a byte); eight times that leaves
// room for any real file, while a header claiming far more than its bytes
// could fill is refused before the pixels are allocated.
constexpr uint64_t kJpegPixelsPerByte = 4096;

struct TJpegErrors {
  jpeg_error_mgr manager;
  jmp_buf frame;
};

[[noreturn]] void OnJpegFatal(j_common_ptr info) {
  (*info->err->output_message)(info);
  longjmp(reinterpret_cast<TJpegErrors*>(info->err)->frame, 1);
}

void LogJpegMessage(j_common_ptr info) {
  char text[JMSG_LENGTH_MAX] = {};
  (*info->err->format_message)(info, text);
  LogWrite(TString::Format("%s", text));
}

// Source manager over an engine file.
struct TJpegSource {
  jpeg_source_mgr manager;
  TFile* file;
  bool atStart;
  JOCTET buffer[kBufferBytes];
};

void InitSource(j_decompress_ptr info) {
  reinterpret_cast<TJpegSource*>(info->src)->atStart = true;
}

boolean FillInput(j_decompress_ptr info) {
  auto* source = reinterpret_cast<TJpegSource*>(info->src);
  int32_t count = FileRead(source->file, source->buffer, static_cast<int32_t>(kBufferBytes));
  if (count <= 0) {
    if (source->atStart) {
      ERREXIT(info, JERR_INPUT_EMPTY);
    }
    WARNMS(info, JWRN_JPEG_EOF);
    // A fake end-of-image marker lets the library finish what it has.
    source->buffer[0] = 0xFF;
    source->buffer[1] = JPEG_EOI;
    count = 2;
  }
  source->manager.next_input_byte = source->buffer;
  source->manager.bytes_in_buffer = static_cast<size_t>(count);
  source->atStart = false;
  return TRUE;
}

void SkipInput(j_decompress_ptr info, long count) {
  if (count <= 0) {
    return;
  }
  jpeg_source_mgr* source = info->src;
  while (count > static_cast<long>(source->bytes_in_buffer)) {
    count -= static_cast<long>(source->bytes_in_buffer);
    (*source->fill_input_buffer)(info);
  }
  source->next_input_byte += count;
  source->bytes_in_buffer -= static_cast<size_t>(count);
}

void TermSource(j_decompress_ptr) {}

// Destination manager into memory.
struct TJpegDestination {
  jpeg_destination_mgr manager;
  std::vector<uint8_t>* out;
  JOCTET buffer[kBufferBytes];
};

void InitDestination(j_compress_ptr info) {
  auto* destination = reinterpret_cast<TJpegDestination*>(info->dest);
  destination->manager.next_output_byte = destination->buffer;
  destination->manager.free_in_buffer = kBufferBytes;
}

boolean EmptyOutput(j_compress_ptr info) {
  auto* destination = reinterpret_cast<TJpegDestination*>(info->dest);
  destination->out->insert(destination->out->end(), destination->buffer,
                           destination->buffer + kBufferBytes);
  destination->manager.next_output_byte = destination->buffer;
  destination->manager.free_in_buffer = kBufferBytes;
  return TRUE;
}

void TermDestination(j_compress_ptr info) {
  auto* destination = reinterpret_cast<TJpegDestination*>(info->dest);
  const size_t used = kBufferBytes - destination->manager.free_in_buffer;
  destination->out->insert(destination->out->end(), destination->buffer,
                           destination->buffer + used);
}

// A progressive (or any multi-scan) file is decoded through a buffer of
// every coefficient of the image, two bytes a sample; the library has no
// backing store to spill it to, so its memory limit must hold it. The
// header's sizes are bounded by the image size checks before decoding
// starts.
size_t WholeImageCoefficientBytes(jpeg_decompress_struct* info) {
  if (!jpeg_has_multiple_scans(info)) {
    return 0;
  }
  size_t bytes = 0;
  for (int i = 0; i < info->num_components; ++i) {
    const jpeg_component_info& component = info->comp_info[i];
    const size_t columns = static_cast<size_t>(component.h_samp_factor);
    const size_t rows = static_cast<size_t>(component.v_samp_factor);
    // The buffer is allocated in whole units of the component's sampling.
    const size_t blocksWide = (component.width_in_blocks + columns - 1) / columns * columns;
    const size_t blocksHigh = (component.height_in_blocks + rows - 1) / rows * rows;
    bytes += blocksWide * blocksHigh * sizeof(JBLOCK);
  }
  return bytes;
}

// Error frame: header and output set-up.
bool ReadJpegHeader(jpeg_decompress_struct* info, TJpegErrors* errors, TJpegSource* source) {
  if (setjmp(errors->frame)) {
    return false;
  }
  jpeg_create_decompress(info);
  info->mem->max_memory_to_use = kMemoryLimit;
  source->manager.init_source = InitSource;
  source->manager.fill_input_buffer = FillInput;
  source->manager.skip_input_data = SkipInput;
  source->manager.resync_to_restart = jpeg_resync_to_restart;
  source->manager.term_source = TermSource;
  source->manager.bytes_in_buffer = 0;
  source->manager.next_input_byte = nullptr;
  info->src = &source->manager;
  jpeg_read_header(info, TRUE);
  info->out_color_space = JCS_EXT_BGRA;
  jpeg_calc_output_dimensions(info);
  info->mem->max_memory_to_use = kMemoryLimit + static_cast<long>(WholeImageCoefficientBytes(info));
  return true;
}

// Error frame: decompression into rows of width * 4 bytes.
bool ReadJpegRows(jpeg_decompress_struct* info, TJpegErrors* errors, uint8_t* pixels) {
  if (setjmp(errors->frame)) {
    return false;
  }
  jpeg_start_decompress(info);
  const size_t rowBytes = static_cast<size_t>(info->output_width) * 4;
  while (info->output_scanline < info->output_height) {
    JSAMPROW row = pixels + static_cast<size_t>(info->output_scanline) * rowBytes;
    jpeg_read_scanlines(info, &row, 1);
  }
  jpeg_finish_decompress(info);
  return true;
}

// Error frame: the whole compression.
bool WriteJpegImage(jpeg_compress_struct* info, TJpegErrors* errors,
                    TJpegDestination* destination, const uint8_t* pixels, uint32_t width,
                    uint32_t height, size_t strideBytes, int quality) {
  if (setjmp(errors->frame)) {
    return false;
  }
  jpeg_create_compress(info);
  destination->manager.init_destination = InitDestination;
  destination->manager.empty_output_buffer = EmptyOutput;
  destination->manager.term_destination = TermDestination;
  info->dest = &destination->manager;
  info->image_width = width;
  info->image_height = height;
  info->input_components = 4;
  // Blue, green, red and an ignored fourth byte: the engine's pixel order.
  info->in_color_space = JCS_EXT_BGRX;
  jpeg_set_defaults(info);
  jpeg_set_quality(info, quality, TRUE);
  jpeg_start_compress(info, TRUE);
  while (info->next_scanline < info->image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(pixels + info->next_scanline * strideBytes);
    jpeg_write_scanlines(info, &row, 1);
  }
  jpeg_finish_compress(info);
  return true;
}

struct TJpegDecompressor {
  jpeg_decompress_struct info{};
  ~TJpegDecompressor() { jpeg_destroy_decompress(&info); }
};

struct TJpegCompressor {
  jpeg_compress_struct info{};
  ~TJpegCompressor() { jpeg_destroy_compress(&info); }
};

}  // namespace

bool LoadJpeg(const TString& fileName, TDecodedImage& image, uint32_t maxSide) {
  image.Clear();
  std::unique_ptr<TFile> file(OpenFile(fileName, kOpenRead));
  if (!file) {
    return false;
  }
  TJpegErrors errors;
  auto source = std::make_unique<TJpegSource>();
  source->file = file.get();
  TJpegDecompressor decompressor;
  decompressor.info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = OnJpegFatal;
  errors.manager.output_message = LogJpegMessage;
  if (!ReadJpegHeader(&decompressor.info, &errors, source.get())) {
    return false;
  }
  const uint32_t width = decompressor.info.output_width;
  const uint32_t height = decompressor.info.output_height;
  if (!CheckImageSize(fileName, width, height, maxSide) ||
      !CheckImageFill(fileName, width, height, file->Size(), kJpegPixelsPerByte) ||
      decompressor.info.output_components != 4) {
    return false;
  }
  image.pixels.assign(static_cast<size_t>(width) * height, 0u);
  if (!ReadJpegRows(&decompressor.info, &errors,
                    reinterpret_cast<uint8_t*>(image.pixels.data()))) {
    image.Clear();
    return false;
  }
  image.width = width;
  image.height = height;
  image.hasAlpha = false;
  return true;
}

bool EncodeJpeg(const uint32_t* pixels, uint32_t width, uint32_t height, size_t strideBytes,
                float quality, std::vector<uint8_t>& out) {
  out.clear();
  if (pixels == nullptr || width == 0 || height == 0 || width > JPEG_MAX_DIMENSION ||
      height > JPEG_MAX_DIMENSION || strideBytes < size_t{width} * 4) {
    return false;
  }
  const float clamped = quality < 0.0f ? 0.0f : quality > 1.0f ? 1.0f : quality;
  TJpegErrors errors;
  auto destination = std::make_unique<TJpegDestination>();
  destination->out = &out;
  TJpegCompressor compressor;
  compressor.info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = OnJpegFatal;
  errors.manager.output_message = LogJpegMessage;
  if (!WriteJpegImage(&compressor.info, &errors, destination.get(),
                      reinterpret_cast<const uint8_t*>(pixels), width, height, strideBytes,
                      static_cast<int>(clamped * 100.0f + 0.5f))) {
    out.clear();
    return false;
  }
  return true;
}

}  // namespace RE50

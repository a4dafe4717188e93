/*
 * Builds the scratch environment and the test inputs for the image codec tests. TImageFolder
 * points the process's working directory, the engine's file roots and its log at a fresh temporary
 * folder; it lets tests drop assets in and search the log, then restores the old paths and deletes
 * the folder. The free functions produce PNG, JPEG and JPEG-2000 bytes straight from libpng,
 * libjpeg and OpenJPEG. Beside them are a hand-assembled JPEG-2000 code stream and the pixel
 * formula that the progressive JPEG test compares against.
 */
#include "tests/image/image_fixture.h"

#include <openjpeg.h>
#include <png.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "core/base/engine_string.h"
#include "core/files/asset_index.h"
#include "core/files/name_map.h"
#include "core/image/image_codecs.h"
#include "core/log/log.h"
#include "tests/support/log_messages.h"
#include "tests/support/scratch_folder.h"

namespace RE50 {

// Throws if no scratch folder can be made or entered, so a test never runs in the real working
// directory; the folders exist before chdir and engine paths are set only after it.
TImageFolder::TImageFolder() {
  root_ = MakeScratchFolder("re50_image");
  if (root_.empty()) {
    throw std::runtime_error("no temporary folder");
  }
  previous_ = std::filesystem::current_path().string();
  std::filesystem::create_directories(root_ + "/assets");
  std::filesystem::create_directories(root_ + "/user");
  if (::chdir(root_.c_str()) != 0) {
    throw std::runtime_error("chdir");
  }
  ClearNameMap();
  HideNames("-*", true);
  // All three file roots are the same user folder.
  SetFileRoots(TString((root_ + "/user").c_str()), TString((root_ + "/user").c_str()),
               TString((root_ + "/user").c_str()));
  SetLogDirectory(TString((root_ + "/").c_str()));
}

// Undoes the constructor in reverse: engine paths are cleared, then the old directory is restored;
// if chdir back fails, the folder stays on disk.
TImageFolder::~TImageFolder() {
  SetLogDirectory(TString());
  SetFileRoots(TString(), TString(), TString());
  ClearNameMap();
  if (::chdir(previous_.c_str()) != 0) {
    return;
  }
  std::error_code error;
  // The error_code overload reports a removal failure instead of throwing from the destructor.
  std::filesystem::remove_all(root_, error);
}

void TImageFolder::WriteAsset(const std::string& name, const std::vector<uint8_t>& bytes) {
  const std::filesystem::path path = std::filesystem::path(root_) / "assets" / name;
  // Nested names get their subfolders first; the rescan then registers the file so loads by bare
  // name find it.
  std::filesystem::create_directories(path.parent_path());
  WriteBytes(path.string(), bytes);
  ScanAssetFolder("assets", TString());
}

std::vector<std::string> TImageFolder::LogLines() const { return ReadLogMessages(root_); }

// Substring match over every log line, true at the first hit.
bool TImageFolder::LogHas(const std::string& part) const {
  for (const std::string& line : LogLines()) {
    if (line.find(part) != std::string::npos) {
      return true;
    }
  }
  return false;
}

// One tile with one empty packet per component; the length does not depend on side, so 4
// components give 2 + 52 + 14 + 6 + 12 + 6 + 2 = 94 bytes whether side is 64 or 8192.
std::vector<uint8_t> MakeEmptyJpeg2000Stream(uint32_t side, uint32_t components) {
  std::vector<uint8_t> out;
  auto u8 = [&out](uint32_t v) { out.push_back(static_cast<uint8_t>(v)); };
  auto u16 = [&](uint32_t v) {
    u8(v >> 8);
    u8(v);
  };
  auto u32 = [&](uint32_t v) {
    u16(v >> 16);
    u16(v & 0xFFFF);
  };
  u16(0xFF4F);  // start of code stream
  u16(0xFF51);  // image and tile size
  u16(38 + 3 * components);
  u16(0);
  for (uint32_t v : {side, side, 0u, 0u, side, side, 0u, 0u}) u32(v);
  u16(components);
  for (uint32_t c = 0; c < components; ++c) {
    u8(7);  // 8 bits, unsigned
    u8(1);
    u8(1);
  }
  u16(0xFF52);  // coding style: one layer, no wavelet levels, 64x64 blocks, reversible
  u16(12);
  for (uint32_t v : {0u, 0u, 0u, 1u, 0u, 0u, 4u, 4u, 0u, 1u}) u8(v);
  u16(0xFF5C);  // quantisation: none, two guard bits, one band
  u16(4);
  u8(0x40);
  // Exponent 8 in the top five bits, mantissa zero.
  u8(8 << 3);
  u16(0xFF90);  // the tile's only part, its length counted from here
  u16(10);
  u16(0);
  // Psot spans the whole tile part: 12 bytes of this marker, 2 of start of data and one per
  // component, so 18 for four.
  u32(12 + 2 + components);
  // Tile part index 0 of a single tile part.
  u8(0);
  u8(1);
  u16(0xFF93);  // start of data: one empty packet a component
  for (uint32_t c = 0; c < components; ++c) u8(0);
  u16(0xFFD9);  // end of code stream
  return out;
}

uint32_t ProgressivePixel(uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
  // Red ramps across, green ramps down, blue stays at 64; max keeps a one-pixel side from dividing
  // by zero.
  return Argb(255, x * 255 / std::max(width - 1, 1u), y * 255 / std::max(height - 1, 1u), 64);
}

std::vector<uint8_t> MakeProgressiveJpeg(uint32_t width, uint32_t height, bool fullColour) {
  // libjpeg's default error handler ends the process, which a test would
  // see at once; these sizes never fail.
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = width;
  info.image_height = height;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 90, TRUE);
  // Setting component 0 to 1x1 matches the chroma components, giving 4:4:4; otherwise the defaults
  // leave luma at 2x2, giving 4:2:0.
  if (fullColour) {
    info.comp_info[0].h_samp_factor = 1;
    info.comp_info[0].v_samp_factor = 1;
  }
  // The progressive scan script goes after the defaults and before compression starts.
  jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
  // Each row is built from next_scanline, which jpeg_write_scanlines advances by one.
  while (info.next_scanline < height) {
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t pixel = ProgressivePixel(x, info.next_scanline, width, height);
      row[x * 3] = static_cast<uint8_t>(pixel >> 16);
      row[x * 3 + 1] = static_cast<uint8_t>(pixel >> 8);
      row[x * 3 + 2] = static_cast<uint8_t>(pixel);
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::vector<uint8_t> out(buffer, buffer + size);
  // jpeg_mem_dest allocated the buffer with malloc, so it is freed once copied.
  std::free(buffer);
  return out;
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing or unreadable file yields an empty vector.
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  // trunc discards any earlier, longer contents.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

namespace {

// libpng write callback: appends each piece of output to the vector registered as the io pointer.
void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// Output goes to memory, so flushing has nothing to do.
void NoFlush(png_structp) {}

}  // namespace

std::vector<uint8_t> MakePng(const TPngSpec& spec) {
  std::vector<uint8_t> out;
  // The flat palette list is read three bytes per entry; a trailing partial entry is dropped.
  std::vector<png_color> colors(spec.palette.size() / 3);
  for (size_t i = 0; i < colors.size(); ++i) {
    colors[i] = {spec.palette[3 * i], spec.palette[3 * i + 1], spec.palette[3 * i + 2]};
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by jumping back here; the partial output is dropped and an empty vector
  // returned.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, AppendBytes, NoFlush);
  png_set_IHDR(png, info, spec.width, spec.height, spec.bitDepth, spec.colorType,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!colors.empty()) {
    png_set_PLTE(png, info, colors.data(), static_cast<int>(colors.size()));
  }
  if (!spec.transparency.empty()) {
    png_set_tRNS(png, info, spec.transparency.data(), static_cast<int>(spec.transparency.size()),
                 nullptr);
  }
  // The grey form of tRNS names one grey value that is fully transparent, unlike the per-entry
  // palette alphas above.
  if (spec.withTransparentGrey) {
    png_color_16 value{};
    value.gray = spec.transparentGrey;
    png_set_tRNS(png, info, nullptr, 0, &value);
  }
  png_write_info(png, info);
  // Each row must already be packed at the spec's bit depth.
  for (const std::vector<uint8_t>& row : spec.rows) {
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

std::vector<uint8_t> MakeJpeg2000(const TJp2Spec& spec, const std::string& scratchPath) {
  const uint32_t count = static_cast<uint32_t>(spec.components.size());
  std::vector<opj_image_cmptparm_t> parameters(count);
  for (uint32_t c = 0; c < count; ++c) {
    opj_image_cmptparm_t& component = parameters[c];
    // Component 0 is full size; the rest are sampled every spec.subsampling pixels with sizes
    // rounded up, so width 2 at step 2 gives 1.
    const uint32_t step = c == 0 ? 1 : spec.subsampling;
    component = {};
    component.dx = step;
    component.dy = step;
    component.w = (spec.width + step - 1) / step;
    component.h = (spec.height + step - 1) / step;
    component.prec = spec.precision;
    component.sgnd = 0;
  }
  opj_image_t* image = opj_image_create(count, parameters.data(),
                                        spec.grey ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SRGB);
  image->x0 = 0;
  image->y0 = 0;
  image->x1 = spec.width;
  image->y1 = spec.height;
  for (uint32_t c = 0; c < count; ++c) {
    std::copy(spec.components[c].begin(), spec.components[c].end(), image->comps[c].data);
  }
  // The last component is marked alpha when there are four, or two in grey.
  if (count == 4 || (spec.grey && count == 2)) {
    image->comps[count - 1].alpha = 1;
  }
  opj_cparameters_t encoding;
  opj_set_default_encoder_parameters(&encoding);
  encoding.tcp_numlayers = 1;
  encoding.tcp_rates[0] = 0;  // lossless
  encoding.cp_disto_alloc = 1;
  // OpenJPEG's resolution count is one more than the number of wavelet decompositions.
  encoding.numresolution = spec.resolutions;
  opj_codec_t* codec = opj_create_compress(spec.codeStream ? OPJ_CODEC_J2K : OPJ_CODEC_JP2);
  opj_setup_encoder(codec, &encoding, image);
  // The encoder writes through a file stream, so the bytes are read back from scratchPath after
  // the stream is destroyed.
  opj_stream_t* stream = opj_stream_create_default_file_stream(scratchPath.c_str(), OPJ_FALSE);
  const bool ok = opj_start_compress(codec, image, stream) && opj_encode(codec, stream) &&
                  opj_end_compress(codec, stream);
  opj_stream_destroy(stream);
  opj_destroy_codec(codec);
  opj_image_destroy(image);
  return ok ? ReadBytes(scratchPath) : std::vector<uint8_t>();
}

std::vector<uint8_t> MakeSolidJpeg(uint32_t width, uint32_t height, uint32_t argb) {
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, argb);
  std::vector<uint8_t> bytes;
  EncodeJpeg(pixels.data(), width, height, width * 4, 0.95f, bytes);
  return bytes;
}

}  // namespace RE50

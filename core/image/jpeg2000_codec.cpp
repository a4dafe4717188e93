#include <openjpeg.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

#include "core/files/file.h"
#include "core/image/image_codecs.h"
#include "core/log/log.h"

// OpenJPEG reports errors through return values and message callbacks, so
// no error frames are needed here. It keeps no global codec table: there is
// nothing to register at start-up and nothing to clean up at exit.

namespace RE50 {

namespace {

constexpr uint8_t kJp2Signature[12] = {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50,
                                       0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A};
constexpr uint8_t kCodeStreamSignature[4] = {0xFF, 0x4F, 0xFF, 0x51};

OPJ_SIZE_T ReadStream(void* buffer, OPJ_SIZE_T count, void* data) {
  const int32_t wanted = count > INT32_MAX ? INT32_MAX : static_cast<int32_t>(count);
  const int32_t read = FileRead(static_cast<TFile*>(data), buffer, wanted);
  return read > 0 ? static_cast<OPJ_SIZE_T>(read) : static_cast<OPJ_SIZE_T>(-1);
}

OPJ_OFF_T SkipStream(OPJ_OFF_T count, void* data) {
  auto* file = static_cast<TFile*>(data);
  const int64_t target = static_cast<int64_t>(FileTell(file)) + count;
  if (target < 0 || target > INT32_MAX) {
    return -1;
  }
  FileSeek(file, static_cast<int32_t>(target), kSeekStart);
  return count;
}

OPJ_BOOL SeekStream(OPJ_OFF_T position, void* data) {
  if (position < 0 || position > INT32_MAX) {
    return OPJ_FALSE;
  }
  auto* file = static_cast<TFile*>(data);
  FileSeek(file, static_cast<int32_t>(position), kSeekStart);
  return FileTell(file) == position ? OPJ_TRUE : OPJ_FALSE;
}

void LogOpenJpegError(const char* message, void*) {
  if (message != nullptr) {
    TString text(message);
    text.Replace("\n", "", kAll);
    LogWrite(TString::Format("ERROR: JPEG-2000: %s", text.CStr()));
  }
}

void IgnoreMessage(const char*, void*) {}

struct TCodecDeleter {
  void operator()(opj_codec_t* codec) const { opj_destroy_codec(codec); }
};
struct TStreamDeleter {
  void operator()(opj_stream_t* stream) const { opj_stream_destroy(stream); }
};
struct TImageDeleter {
  void operator()(opj_image_t* image) const { opj_image_destroy(image); }
};

// The component's sample for an image pixel, scaled to 0..255: precisions
// below 8 bits are stretched by a left shift, higher ones cut by a right
// shift, signed samples moved up to start at 0.
uint8_t SampleAt(const opj_image_comp_t& component, uint32_t x, uint32_t y) {
  const uint32_t dx = component.dx > 0 ? component.dx : 1;
  const uint32_t dy = component.dy > 0 ? component.dy : 1;
  const uint32_t cx = std::min(x / dx, component.w - 1);
  const uint32_t cy = std::min(y / dy, component.h - 1);
  int64_t value = component.data[static_cast<size_t>(cy) * component.w + cx];
  const uint32_t precision = component.prec;
  if (component.sgnd) {
    value += int64_t{1} << (precision - 1);
  }
  if (precision < 8) {
    value <<= (8 - precision);
  } else if (precision > 8) {
    value >>= (precision - 8);
  }
  return static_cast<uint8_t>(std::clamp<int64_t>(value, 0, 255));
}

bool Usable(const opj_image_t& image, uint32_t index) {
  if (index >= image.numcomps) {
    return false;
  }
  const opj_image_comp_t& component = image.comps[index];
  return component.data != nullptr && component.w > 0 && component.h > 0 && component.prec > 0 &&
         component.prec <= 31;
}

// Big-endian numbers of the file at a position; false past its end.
class THeaderBytes {
 public:
  explicit THeaderBytes(TFile& file) : m_file(file) {}

  bool Read(int64_t at, uint8_t* out, int32_t count) {
    if (at < 0 || at > INT32_MAX - count) {
      return false;
    }
    FileSeek(&m_file, static_cast<int32_t>(at), kSeekStart);
    return FileRead(&m_file, out, count) == count;
  }
  bool U16(int64_t at, uint32_t& value) {
    uint8_t b[2];
    if (!Read(at, b, 2)) return false;
    value = (uint32_t{b[0]} << 8) | b[1];
    return true;
  }
  bool U32(int64_t at, uint64_t& value) {
    uint8_t b[4];
    if (!Read(at, b, 4)) return false;
    value = (uint64_t{b[0]} << 24) | (uint64_t{b[1]} << 16) | (uint64_t{b[2]} << 8) | b[3];
    return true;
  }

 private:
  TFile& m_file;
};

// Where the code stream starts: at once for a bare stream, else in the JP2
// file's contiguous code stream box ("jp2c"); -1 when there is none.
int64_t FindCodeStream(THeaderBytes& bytes, OPJ_CODEC_FORMAT format, int64_t fileSize) {
  if (format == OPJ_CODEC_J2K) {
    return 0;
  }
  int64_t at = 0;
  // Real files hold a handful of boxes before the code stream.
  for (int box = 0; box < 256 && at + 8 <= fileSize; ++box) {
    uint64_t length = 0;
    uint8_t type[4];
    if (!bytes.U32(at, length) || !bytes.Read(at + 4, type, 4)) {
      return -1;
    }
    int64_t header = 8;
    if (length == 1) {
      uint64_t high = 0;
      uint64_t low = 0;
      if (!bytes.U32(at + 8, high) || !bytes.U32(at + 12, low)) {
        return -1;
      }
      length = (high << 32) | low;
      header = 16;
    } else if (length == 0) {
      length = static_cast<uint64_t>(fileSize - at);
    }
    if (std::memcmp(type, "jp2c", 4) == 0) {
      return at + header;
    }
    if (length < static_cast<uint64_t>(header) || length > static_cast<uint64_t>(fileSize - at)) {
      return -1;
    }
    at += static_cast<int64_t>(length);
  }
  return -1;
}

// Reads the image and tile size (SIZ) marker before OpenJPEG does: the
// decoder sets up every tile and component while reading the header, so a
// few hundred bytes could otherwise claim gigabytes.
bool CheckCodeStreamHeader(TFile& file, const TString& fileName, OPJ_CODEC_FORMAT format,
                           uint32_t maxSide) {
  THeaderBytes bytes(file);
  const int64_t fileSize = std::max(file.Size(), 0);
  const int64_t start = FindCodeStream(bytes, format, fileSize);
  uint8_t marks[4];
  uint64_t x = 0, y = 0, x0 = 0, y0 = 0, tileW = 0, tileH = 0, tileX0 = 0, tileY0 = 0;
  uint32_t components = 0;
  const int64_t siz = start + 8;  // past SOC, the SIZ mark, its length and capabilities
  const bool read = start >= 0 && bytes.Read(start, marks, 4) &&
                    std::memcmp(marks, kCodeStreamSignature, 4) == 0 && bytes.U32(siz, x) &&
                    bytes.U32(siz + 4, y) && bytes.U32(siz + 8, x0) && bytes.U32(siz + 12, y0) &&
                    bytes.U32(siz + 16, tileW) && bytes.U32(siz + 20, tileH) &&
                    bytes.U32(siz + 24, tileX0) && bytes.U32(siz + 28, tileY0) &&
                    bytes.U16(siz + 32, components);
  FileSeek(&file, 0, kSeekStart);
  if (!read) {
    LogWrite(TString::Format("ERROR: JPEG-2000 %s: no image header", fileName.CStr()));
    return false;
  }
  if (components == 0 || components > 4) {
    LogWrite(TString::Format("ERROR: JPEG-2000 %s has %u components; at most 4 are read",
                             fileName.CStr(), components));
    return false;
  }
  if (x <= x0 || y <= y0 || !CheckImageSize(fileName, x - x0, y - y0, maxSide)) {
    return false;
  }
  if (tileW == 0 || tileH == 0 || tileX0 > x0 || tileY0 > y0) {
    LogWrite(TString::Format("ERROR: JPEG-2000 %s: unusable tiles", fileName.CStr()));
    return false;
  }
  // All numbers are below 2^32, so the products stay within 64 bits.
  const uint64_t tiles = ((x - tileX0 + tileW - 1) / tileW) * ((y - tileY0 + tileH - 1) / tileH);
  if (tiles * components > kMaxJpeg2000TileParts) {
    LogWrite(TString::Format("ERROR: JPEG-2000 %s has %llu tiles of %u components; at most %llu "
                             "tile components are read",
                             fileName.CStr(), static_cast<unsigned long long>(tiles), components,
                             static_cast<unsigned long long>(kMaxJpeg2000TileParts)));
    return false;
  }
  // Code blocks left empty cost nothing but a byte a packet, yet the
  // decoder allocates and fills every sample: the stream's length bounds
  // what it may announce.
  return CheckImageFill(fileName, x - x0, y - y0, fileSize - start,
                        kMaxJpeg2000SamplesPerByte / components);
}

}  // namespace

bool LoadJpeg2000(const TString& fileName, TDecodedImage& image, uint32_t maxSide) {
  image.Clear();
  std::unique_ptr<TFile> file(OpenFile(fileName, kOpenRead));
  if (!file) {
    return false;
  }
  uint8_t signature[12] = {};
  const int32_t got = FileRead(file.get(), signature, sizeof signature);
  FileSeek(file.get(), 0, kSeekStart);
  OPJ_CODEC_FORMAT format = OPJ_CODEC_UNKNOWN;
  if (got >= 12 && std::memcmp(signature, kJp2Signature, sizeof kJp2Signature) == 0) {
    format = OPJ_CODEC_JP2;
  } else if (got >= 4 && std::memcmp(signature, kCodeStreamSignature, 4) == 0) {
    format = OPJ_CODEC_J2K;
  } else {
    return false;
  }
  if (!CheckCodeStreamHeader(*file, fileName, format, maxSide)) {
    return false;
  }

  std::unique_ptr<opj_stream_t, TStreamDeleter> stream(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE));
  std::unique_ptr<opj_codec_t, TCodecDeleter> codec(opj_create_decompress(format));
  if (!stream || !codec) {
    return false;
  }
  opj_stream_set_user_data(stream.get(), file.get(), nullptr);
  opj_stream_set_user_data_length(stream.get(), static_cast<OPJ_UINT64>(std::max(file->Size(), 0)));
  opj_stream_set_read_function(stream.get(), ReadStream);
  opj_stream_set_skip_function(stream.get(), SkipStream);
  opj_stream_set_seek_function(stream.get(), SeekStream);
  opj_set_error_handler(codec.get(), LogOpenJpegError, nullptr);
  opj_set_warning_handler(codec.get(), IgnoreMessage, nullptr);
  opj_set_info_handler(codec.get(), IgnoreMessage, nullptr);

  opj_dparameters_t parameters;
  opj_set_default_decoder_parameters(&parameters);
  if (!opj_setup_decoder(codec.get(), &parameters)) {
    return false;
  }
  opj_image_t* header = nullptr;
  if (!opj_read_header(stream.get(), codec.get(), &header)) {
    opj_image_destroy(header);
    return false;
  }
  std::unique_ptr<opj_image_t, TImageDeleter> decoded(header);
  // The size is known from the header: refuse before the decoder allocates.
  if (decoded->x1 <= decoded->x0 || decoded->y1 <= decoded->y0 ||
      !CheckImageSize(fileName, decoded->x1 - decoded->x0, decoded->y1 - decoded->y0, maxSide)) {
    return false;
  }
  if (!opj_decode(codec.get(), stream.get(), decoded.get()) ||
      !opj_end_decompress(codec.get(), stream.get())) {
    return false;
  }

  const uint32_t width = decoded->x1 - decoded->x0;
  const uint32_t height = decoded->y1 - decoded->y0;
  image.pixels.assign(static_cast<size_t>(width) * height, 0u);
  const bool grey = decoded->color_space == OPJ_CLRSPC_GRAY ||
                    (decoded->numcomps <= 2 && decoded->color_space != OPJ_CLRSPC_SRGB &&
                     decoded->color_space != OPJ_CLRSPC_SYCC);
  auto* bytes = reinterpret_cast<uint8_t*>(image.pixels.data());
  if (grey) {
    const bool haveGrey = Usable(*decoded, 0);
    const bool haveAlpha = Usable(*decoded, 1);
    for (uint32_t y = 0; y < height; ++y) {
      for (uint32_t x = 0; x < width; ++x) {
        uint8_t* pixel = bytes + (static_cast<size_t>(y) * width + x) * 4;
        if (!haveGrey) {
          continue;
        }
        const uint8_t level = SampleAt(decoded->comps[0], x, y);
        pixel[0] = pixel[1] = pixel[2] = level;
        pixel[3] = haveAlpha ? SampleAt(decoded->comps[1], x, y) : 255;
      }
    }
    image.hasAlpha = haveGrey && haveAlpha;
  } else {
    // Byte positions blue, green, red, alpha take components 2, 1, 0, 3.
    static constexpr uint32_t kComponentOf[4] = {2, 1, 0, 3};
    for (int position = 0; position < 4; ++position) {
      const uint32_t index = kComponentOf[position];
      const bool have = Usable(*decoded, index);
      for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
          uint8_t& byte = bytes[(static_cast<size_t>(y) * width + x) * 4 + position];
          byte = have ? SampleAt(decoded->comps[index], x, y) : position == 3 ? 255 : 0;
        }
      }
      if (position == 3) {
        image.hasAlpha = have;
      }
    }
  }
  image.width = width;
  image.height = height;
  return true;
}

}  // namespace RE50

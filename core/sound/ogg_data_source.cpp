#include "core/sound/ogg_data_source.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "core/files/file.h"
#include "core/log/log.h"
#include "core/settings/settings.h"

namespace RE50 {

namespace {

// Read offsets are 32-bit, so a stream claiming more is a damaged header.
constexpr int64_t kMaxDecodedBytes = INT32_MAX;
// A whole decode is made for short effects; a header claiming more than this
// (about six minutes of stereo) stays compressed even with
// "keepogguncompressed", so a damaged one cannot make a huge allocation.
constexpr int64_t kMaxWholeDecodeBytes = 64 * 1024 * 1024;
// Sounds shorter than this are decoded whole when kept in memory.
constexpr double kShortSoundSeconds = 2.0;
constexpr long kMaxRate = 192000;

// The compressed file held in memory.
struct TOggMemoryBlock {
  std::vector<uint8_t> bytes;
  size_t position = 0;
};

size_t FileReadCallback(void* buffer, size_t size, size_t count, void* source) {
  TFile* file = static_cast<TFile*>(source);
  if (size == 0 || count == 0) {
    return 0;
  }
  const size_t wanted = std::min<size_t>(size * count, INT32_MAX - INT32_MAX % size);
  const int32_t got = FileRead(file, buffer, static_cast<int32_t>(wanted));
  if (got <= 0) {
    return 0;
  }
  const size_t partial = static_cast<size_t>(got) % size;
  if (partial != 0) {
    FileSeek(file, -static_cast<int32_t>(partial), kSeekCurrent);
  }
  return static_cast<size_t>(got) / size;
}

int FileSeekCallback(void* source, ogg_int64_t offset, int origin) {
  int32_t engineOrigin = kSeekStart;
  if (origin == SEEK_CUR) {
    engineOrigin = kSeekCurrent;
  } else if (origin == SEEK_END) {
    engineOrigin = kSeekEnd;
  }
  FileSeek(static_cast<TFile*>(source), static_cast<int32_t>(offset), engineOrigin);
  return 0;
}

int FileCloseCallback(void* source) {
  FileClose(static_cast<TFile*>(source));
  return 0;
}

long FileTellCallback(void* source) {
  return FileTell(static_cast<TFile*>(source));
}

size_t MemoryReadCallback(void* buffer, size_t size, size_t count, void* source) {
  TOggMemoryBlock* block = static_cast<TOggMemoryBlock*>(source);
  const size_t left = block->bytes.size() - block->position;
  const size_t copied = std::min(size * count, left);
  if (copied == 0) {
    return 0;  // an empty block has no data pointer to copy from
  }
  std::memcpy(buffer, block->bytes.data() + block->position, copied);
  block->position += copied;
  return copied;
}

int MemorySeekCallback(void* source, ogg_int64_t offset, int origin) {
  TOggMemoryBlock* block = static_cast<TOggMemoryBlock*>(source);
  const ogg_int64_t size = static_cast<ogg_int64_t>(block->bytes.size());
  ogg_int64_t target;
  if (origin == SEEK_SET) {
    target = offset;
  } else if (origin == SEEK_CUR) {
    target = static_cast<ogg_int64_t>(block->position) + offset;
  } else if (origin == SEEK_END) {
    target = size + offset;
  } else {
    return -1;
  }
  block->position = static_cast<size_t>(std::clamp<ogg_int64_t>(target, 0, size));
  return 0;
}

int MemoryCloseCallback(void* source) {
  delete static_cast<TOggMemoryBlock*>(source);
  return 0;
}

long MemoryTellCallback(void* source) {
  return static_cast<long>(static_cast<TOggMemoryBlock*>(source)->position);
}

const ov_callbacks kFileCallbacks = {FileReadCallback, FileSeekCallback, FileCloseCallback, FileTellCallback};
const ov_callbacks kMemoryCallbacks = {MemoryReadCallback, MemorySeekCallback, MemoryCloseCallback,
                                       MemoryTellCallback};

// Never destroyed, as the registry that lists it: the loader and sound
// threads may still build sources while exit() runs the static destructors.
TOggDataSourceBuilder& OggBuilder() {
  static TOggDataSourceBuilder& builder = *new TOggDataSourceBuilder;
  return builder;
}

}  // namespace

struct TOggDataSource::TDecoder {
  OggVorbis_File file;
};

TOggDataSource::TOggDataSource() = default;

TOggDataSource::~TOggDataSource() {
  if (decoder_) {
    // Closes the file or frees the memory block through the close callback.
    ov_clear(&decoder_->file);
  }
}

bool TOggDataSource::Open(const TString& fileName, bool streaming) {
  auto file = std::make_unique<TFile>();
  if (!file->Open(fileName, kOpenRead) && !file->Open(fileName + ".ogg", kOpenRead)) {
    return false;
  }
  auto decoder = std::make_unique<TDecoder>();
  int opened;
  if (streaming) {
    TFile* source = file.release();
    // On failure the decoder leaves the source to us.
    opened = ov_open_callbacks(source, &decoder->file, nullptr, 0, kFileCallbacks);
    if (opened != 0) {
      FileClose(source);
    }
  } else {
    auto block = std::make_unique<TOggMemoryBlock>();
    file->Seek(0, kSeekEnd);
    const int32_t size = std::max(file->Tell(), 0);
    file->Seek(0, kSeekStart);
    block->bytes.resize(static_cast<size_t>(size));
    const int32_t got = size > 0 ? file->Read(block->bytes.data(), size) : 0;
    block->bytes.resize(static_cast<size_t>(std::max(got, 0)));
    file.reset();
    if (block->bytes.empty()) {
      LogWrite("OGG file could not be opened");
      return false;
    }
    TOggMemoryBlock* source = block.release();
    opened = ov_open_callbacks(source, &decoder->file, nullptr, 0, kMemoryCallbacks);
    if (opened != 0) {
      delete source;
    }
  }
  if (opened != 0) {
    LogWrite("OGG file could not be opened");
    return false;
  }

  const vorbis_info* info = ov_info(&decoder->file, -1);
  const ogg_int64_t frames = ov_pcm_total(&decoder->file, -1);
  const int64_t length = info != nullptr && frames >= 0 ? static_cast<int64_t>(frames) * info->channels * 2 : -1;
  if (info == nullptr || info->channels < 1 || info->rate < 1 || info->rate > kMaxRate || length < 0 ||
      length > kMaxDecodedBytes) {
    // An unseekable stream or a damaged header: refused like any file the
    // decoder cannot read.
    ov_clear(&decoder->file);
    LogWrite("OGG file could not be opened");
    return false;
  }
  rate_ = static_cast<int32_t>(info->rate);
  channels_ = info->channels;
  duration_ = ov_time_total(&decoder->file, -1);
  length_ = length;
  ov_pcm_seek(&decoder->file, 0);
  position_ = 0;
  decoder_ = std::move(decoder);
  return true;
}

int32_t TOggDataSource::Read(void* buffer, uint32_t offset, uint32_t count) {
  if (!decoder_) {
    return 0;
  }
  if (offset != position_) {
    // Every instance of a sound reads from this one source, each at its own
    // position.
    position_ = offset;
    ov_pcm_seek(&decoder_->file, offset / (2 * static_cast<uint32_t>(channels_)));
  }
  char* out = static_cast<char*>(buffer);
  uint32_t delivered = 0;
  while (delivered < count) {
    int section = 0;
    const int asked = static_cast<int>(std::min<uint32_t>(count - delivered, INT_MAX));
    const long got = ov_read(&decoder_->file, out + delivered, asked, 0, 2, 1, &section);
    if (got <= 0) {
      break;
    }
    delivered += static_cast<uint32_t>(got);
  }
  position_ += delivered;
  return static_cast<int32_t>(delivered);
}

std::shared_ptr<TSoundDataSource> TOggDataSourceBuilder::Build(const TString& fileName, bool streaming) {
  auto source = std::make_shared<TOggDataSource>();
  if (!source->Open(fileName, streaming)) {
    return nullptr;
  }
  if (streaming) {
    return source;
  }
  const bool decodeWhole = source->GetDuration() < kShortSoundSeconds || IsEnabled("keepogguncompressed");
  if (decodeWhole && source->GetLength() <= kMaxWholeDecodeBytes) {
    return std::make_shared<TMemDataSource>(*source);
  }
  return source;
}

void RegisterOggDataSourceBuilder() {
  RegisterSoundDataSourceBuilder("ogg", &OggBuilder());
}

}  // namespace RE50

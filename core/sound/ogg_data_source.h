#pragma once
#include <cstdint>
#include <memory>

#include "core/sound/sound_data_source.h"

namespace RE50 {

// Ogg Vorbis decoded with libvorbisfile as it is read: streamed from the
// file, or from a compressed copy of the file held in memory.
class TOggDataSource : public TSoundDataSource {
 public:
  TOggDataSource();
  ~TOggDataSource() override;

  // Opens the file (or the name plus ".ogg"). Nothing is logged for a file
  // that does not open; a file the decoder refuses logs "OGG file could not
  // be opened".
  bool Open(const TString& fileName, bool streaming);

  int32_t Read(void* buffer, uint32_t offset, uint32_t count) override;
  int64_t GetLength() const override { return length_; }
  int32_t GetRate() const override { return rate_; }
  int32_t GetChannels() const override { return channels_; }
  double GetDuration() const override { return duration_; }

 private:
  struct TDecoder;

  std::unique_ptr<TDecoder> decoder_;
  int32_t rate_ = 0;
  int32_t channels_ = 0;
  double duration_ = 0.0;
  int64_t length_ = 0;
  uint32_t position_ = 0;
};

// The one builder, for "ogg".
class TOggDataSourceBuilder : public TSoundDataSourceBuilder {
 public:
  // Streaming gives the Ogg source. In memory, a sound shorter than 2 s (or
  // any, with "keepogguncompressed") is decoded whole; a longer one keeps
  // the compressed file in memory.
  std::shared_ptr<TSoundDataSource> Build(const TString& fileName, bool streaming) override;
};

// Registers the static Ogg builder under "ogg" (engine start-up).
void RegisterOggDataSourceBuilder();

}  // namespace RE50

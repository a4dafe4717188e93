#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "core/base/engine_string.h"

namespace RE50 {

// Sound decoded to interleaved signed 16-bit little-endian PCM, readable at
// any byte offset. One frame is 2 x channels bytes. Owned by shared
// pointers: a sound asset and every stream playing it share one source.
class TSoundDataSource {
 public:
  TSoundDataSource() = default;
  TSoundDataSource(const TSoundDataSource&) = delete;
  TSoundDataSource& operator=(const TSoundDataSource&) = delete;
  virtual ~TSoundDataSource() = default;

  // Copies up to count bytes from the byte offset; answers the bytes copied.
  virtual int32_t Read(void* buffer, uint32_t offset, uint32_t count) = 0;
  // The decoded length in bytes.
  virtual int64_t GetLength() const = 0;
  virtual int32_t GetRate() const = 0;
  virtual int32_t GetChannels() const = 0;
  // The length in seconds.
  virtual double GetDuration() const = 0;
};

// A whole sound decoded into memory once, copied from when played.
class TMemDataSource : public TSoundDataSource {
 public:
  // Decodes the source whole. Where the source delivers fewer bytes than
  // its length, the rest stays silent (zeros).
  explicit TMemDataSource(TSoundDataSource& source);

  int32_t Read(void* buffer, uint32_t offset, uint32_t count) override;
  int64_t GetLength() const override { return static_cast<int64_t>(bytes_.size()); }
  int32_t GetRate() const override { return rate_; }
  int32_t GetChannels() const override { return channels_; }
  double GetDuration() const override { return duration_; }

 private:
  std::vector<uint8_t> bytes_;
  int32_t channels_;
  int32_t rate_;
  double duration_;
};

// Makes the data source of one file format.
class TSoundDataSourceBuilder {
 public:
  virtual std::shared_ptr<TSoundDataSource> Build(const TString& fileName, bool streaming) = 0;
  virtual ~TSoundDataSourceBuilder() = default;
};

// Stores the builder (a static object, not owned) under the extension
// without its dot, replacing an earlier one.
void RegisterSoundDataSourceBuilder(const TString& extension, TSoundDataSourceBuilder* builder);
// Whether a builder is registered for the extension.
bool HasDataSourceBuilder(const TString& extension);
// The file to use for a sound name: the name when that file exists, else the
// name plus "." plus the first registered extension (in name order) that
// exists; "" when none does.
TString FindSoundFile(const TString& name);
// The source for a file: by the builder of its extension when one is
// registered, else by the first registered extension whose suffix names an
// existing file; empty when nothing builds.
std::shared_ptr<TSoundDataSource> BuildSoundDataSource(const TString& fileName, bool streaming);

}  // namespace RE50

/*
 * Keeps the table of format builders, keyed by extension without its dot, and uses it to find a
 * sound's file and build its data source. TMemDataSource holds a whole decoded sound as bytes.
 * Each lookup first copies the table under its mutex, so files are probed and builders run without
 * the lock held, in the map's name order.
 */
#include "core/sound/sound_data_source.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "core/files/name_map.h"

namespace RE50 {

namespace {

// Builders are registered once at start-up, and read by the loader thread.
struct TBuilderRegistry {
  std::mutex lock;
  std::map<TString, TSoundDataSourceBuilder*> builders;
};

// Never destroyed: the loader and sound threads may still build sources
// while exit() runs the static destructors.
TBuilderRegistry& Registry() {
  static TBuilderRegistry& registry = *new TBuilderRegistry;
  return registry;
}

std::vector<std::pair<TString, TSoundDataSourceBuilder*>> RegisteredBuilders() {
  TBuilderRegistry& registry = Registry();
  std::lock_guard<std::mutex> lock(registry.lock);
  return {registry.builders.begin(), registry.builders.end()};
}

}  // namespace

TMemDataSource::TMemDataSource(TSoundDataSource& source)
    : bytes_(static_cast<uint32_t>(source.GetLength()), 0),
      channels_(source.GetChannels()),
      rate_(source.GetRate()),
      duration_(source.GetDuration()) {
  // A zero length skips the read. Bytes the source does not deliver stay zero, because the vector
  // was zero-filled.
  if (!bytes_.empty()) {
    source.Read(bytes_.data(), 0, static_cast<uint32_t>(bytes_.size()));
  }
}

int32_t TMemDataSource::Read(void* buffer, uint32_t offset, uint32_t count) {
  if (offset >= bytes_.size()) {
    return 0;
  }
  // For example, with 100 bytes, offset 90 and count 20, 10 bytes are copied and 10 returned. An
  // offset at or past the end copies nothing and returns 0.
  const uint32_t copied = std::min<uint32_t>(count, static_cast<uint32_t>(bytes_.size()) - offset);
  std::memcpy(buffer, bytes_.data() + offset, copied);
  return static_cast<int32_t>(copied);
}

void RegisterSoundDataSourceBuilder(const TString& extension, TSoundDataSourceBuilder* builder) {
  TBuilderRegistry& registry = Registry();
  std::lock_guard<std::mutex> lock(registry.lock);
  registry.builders[extension] = builder;
}

bool HasDataSourceBuilder(const TString& extension) {
  TBuilderRegistry& registry = Registry();
  std::lock_guard<std::mutex> lock(registry.lock);
  return registry.builders.count(extension) != 0;
}

TString FindSoundFile(const TString& name) {
  if (FileExists(name)) {
    return name;
  }
  for (const auto& [extension, builder] : RegisteredBuilders()) {
    const TString candidate = name + "." + extension;
    if (FileExists(candidate)) {
      return candidate;
    }
  }
  return TString();
}

std::shared_ptr<TSoundDataSource> BuildSoundDataSource(const TString& fileName, bool streaming) {
  const std::vector<std::pair<TString, TSoundDataSourceBuilder*>> builders = RegisteredBuilders();
  // The last dot marks the extension, so "music/theme.ogg" gives "ogg". A name with no dot goes
  // straight to the suffix search.
  const int32_t dot = fileName.Find('.', kBackward);
  if (dot >= 0) {
    const TString extension = fileName.Substring(dot + 1);
    for (const auto& [registered, builder] : builders) {
      if (registered == extension) {
        // The matching builder's result is returned even when it is empty, and the suffix search
        // below is not tried.
        return builder->Build(fileName, streaming);
      }
    }
  }
  // An extension without a builder (".spx"): the registered formats are
  // tried as suffixes.
  for (const auto& [extension, builder] : builders) {
    // For example, "step.spx" is tried as "step.spx.ogg" when "ogg" is registered.
    const TString candidate = fileName + "." + extension;
    if (FileExists(candidate)) {
      return builder->Build(candidate, streaming);
    }
  }
  return nullptr;
}

}  // namespace RE50

#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>

namespace RE50 {

// Fills `count` frames, beginning at frame `first`, into one float buffer per
// channel (samples in -1..1).
using TSampleFill = std::function<void(int64_t first, int32_t count, float* const* channels)>;

// Encodes `frames` frames of `channels` channels at `rate` Hz with
// libvorbisenc (variable bit rate at `quality`, -0.1 to 1) into an Ogg
// Vorbis file, making its folder first. False, with no file left behind,
// when the encoder refuses the format or the file cannot be written.
bool WriteOggVorbis(const std::filesystem::path& path, int32_t rate, int32_t channels, int64_t frames,
                    float quality, const TSampleFill& fill);

}  // namespace RE50

/*
 * Test helpers around sound files: they write synthetic tone Ogg Vorbis files, patch the granule
 * position of a file's last Ogg page, and decode a whole data source. TSoundTestFolder makes a
 * fresh temporary folder with an assets subfolder and makes it the current directory. It also
 * clears the name map and the config and points the log there; its destructor undoes each of these
 * and deletes the folder. Writing a file rescans the asset folder so new files are found by name,
 * and CountInLog searches the log file written inside the folder.
 */
#include "tests/sound/sound_test_support.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <numbers>
#include <sstream>

#include "core/files/asset_index.h"
#include "core/files/name_map.h"
#include "core/log/log.h"
#include "core/settings/settings.h"
#include "core/sound/sound_data_source.h"
#include "tools/sound_synth/vorbis_writer.h"

namespace RE50 {

namespace {

// Ogg page checksum: CRC-32 with polynomial 0x04c11db7, zero start value, no bit reflection and no
// final xor, taking each byte most significant bit first.
uint32_t OggCrc(const uint8_t* bytes, size_t size) {
  uint32_t crc = 0;
  for (size_t i = 0; i < size; ++i) {
    crc ^= static_cast<uint32_t>(bytes[i]) << 24;
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }
  }
  return crc;
}

}  // namespace

bool WriteToneOgg(const std::filesystem::path& path, int32_t rate, int32_t channels, int64_t frames,
                  float amplitude) {
  return WriteOggVorbis(path, rate, channels, frames, 0.4f,
                        [&](int64_t first, int32_t count, float* const* buffers) {
                          for (int32_t i = 0; i < count; ++i) {
                            // t is the frame index over the rate, so frame 44100 at 44100 Hz is t
                            // = 1 s; channel c is a sine at 440 + 220·c Hz, so 440 Hz on channel 0
                            // and 660 Hz on channel 1.
                            const double t = static_cast<double>(first + i) / rate;
                            for (int32_t c = 0; c < channels; ++c) {
                              buffers[c][i] = amplitude * static_cast<float>(
                                                  std::sin(2.0 * std::numbers::pi * (440.0 + 220.0 * c) * t));
                            }
                          }
                        });
}

bool SetLastGranule(const std::filesystem::path& path, int64_t granule) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // rfind finds the last capture pattern in the file, and 27 bytes is the fixed page header size,
  // so shorter tails are rejected.
  const size_t page = bytes.rfind("OggS");
  if (page == std::string::npos || bytes.size() < page + 27) {
    return false;
  }
  uint8_t* data = reinterpret_cast<uint8_t*>(bytes.data()) + page;
  for (int i = 0; i < 8; ++i) {
    // The granule position is stored little-endian in header bytes 6 to 13.
    data[6 + i] = static_cast<uint8_t>(static_cast<uint64_t>(granule) >> (8 * i));
  }
  // The checksum field, bytes 22 to 25, must read zero while the checksum is computed.
  std::memset(data + 22, 0, 4);
  // The checksum covers from the page start to the end of the file, so the last page is taken to
  // run to the file's end.
  const uint32_t crc = OggCrc(data, bytes.size() - page);
  for (int i = 0; i < 4; ++i) {
    data[22 + i] = static_cast<uint8_t>(crc >> (8 * i));
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return out.good();
}

std::vector<int16_t> ReadAllSamples(TSoundDataSource& source) {
  // GetLength is used as a byte count, with two bytes per 16-bit sample.
  std::vector<int16_t> samples(static_cast<size_t>(source.GetLength() / 2));
  const int32_t got = source.Read(samples.data(), 0, static_cast<uint32_t>(samples.size() * 2));
  // A negative return from Read yields an empty vector, and a short read trims the vector to what
  // came.
  samples.resize(static_cast<size_t>(std::max(got, 0)) / 2);
  return samples;
}

TSoundTestFolder::TSoundTestFolder() {
  // The process id plus a counter keeps the folders of successive fixtures and concurrent
  // processes apart.
  static int counter = 0;
  root_ = std::filesystem::temp_directory_path() /
          ("re50_sound_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
  std::filesystem::create_directories(root_ / "assets");
  // The index names files below "assets" of the working folder, as the
  // engine's start-up does.
  savedFolder_ = std::filesystem::current_path();
  std::filesystem::current_path(root_);
  ClearNameMap();
  ClearConfig();
  SetLogDirectory((root_.string() + "/").c_str());
}

TSoundTestFolder::~TSoundTestFolder() {
  SetLogDirectory("");
  ClearNameMap();
  ClearConfig();
  std::error_code ignored;
  // The error_code overloads keep the destructor from throwing if the old folder or the temporary
  // one cannot be reached.
  std::filesystem::current_path(savedFolder_, ignored);
  std::filesystem::remove_all(root_, ignored);
}

void TSoundTestFolder::WriteTone(const std::string& name, int32_t rate, int32_t channels, int64_t frames,
                                 float amplitude) {
  WriteToneOgg(Path(name), rate, channels, frames, amplitude);
  Rescan();
}

void TSoundTestFolder::WriteBytes(const std::string& name, const std::string& bytes) {
  std::filesystem::create_directories(Path(name).parent_path());
  std::ofstream(Path(name), std::ios::binary) << bytes;
  Rescan();
}

void TSoundTestFolder::Rescan() {
  ScanAssetFolder("assets", "");
}

std::string TSoundTestFolder::LogText() const {
  std::ifstream in(root_ / "logfile.txt", std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

int TSoundTestFolder::CountInLog(const std::string& text) const {
  const std::string log = LogText();
  int count = 0;
  // Each search resumes after the whole match, so overlapping occurrences count only once.
  for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + text.size())) {
    ++count;
  }
  return count;
}

}  // namespace RE50

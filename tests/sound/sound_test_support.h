#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace RE50 {

class TSoundDataSource;

// A sine tone written as Ogg Vorbis with libvorbisenc: frames of rate and
// channels, amplitude 0..1 (the right channel at a different pitch, so the
// channels are told apart). False when the encoder fails.
bool WriteToneOgg(const std::filesystem::path& path, int32_t rate, int32_t channels, int64_t frames,
                  float amplitude = 0.3f);

// Sets the granule position of the file's last Ogg page (its claimed length
// in frames) and mends the page's checksum, as a damaged header would.
bool SetLastGranule(const std::filesystem::path& path, int64_t granule);

// The whole decoded PCM of a source, as samples.
std::vector<int16_t> ReadAllSamples(TSoundDataSource& source);

// A scratch folder for sound files and the log, the working folder while it
// lives: the files are indexed by the file layer under their names below its
// "assets" folder ("audio/tone.ogg"), as the engine's assets are; settings
// and the index are cleared again at the end.
class TSoundTestFolder {
 public:
  TSoundTestFolder();
  ~TSoundTestFolder();
  TSoundTestFolder(const TSoundTestFolder&) = delete;
  TSoundTestFolder& operator=(const TSoundTestFolder&) = delete;

  // Writes a tone under the relative name and indexes the folder again.
  void WriteTone(const std::string& name, int32_t rate, int32_t channels, int64_t frames, float amplitude = 0.3f);
  void WriteBytes(const std::string& name, const std::string& bytes);
  // Indexes the folder again after files changed.
  void Rescan();
  std::filesystem::path Path(const std::string& name) const { return root_ / "assets" / name; }

  // The log's whole text, and how often a text occurs in it.
  std::string LogText() const;
  int CountInLog(const std::string& text) const;

 private:
  std::filesystem::path root_;
  std::filesystem::path savedFolder_;
};

}  // namespace RE50

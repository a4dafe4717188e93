/*
 * Tests how sound data sources are built from Ogg files and read. BuildSoundDataSource finds the
 * file through the registered extensions, then chooses a streamed source, a compressed in-memory
 * TOggDataSource or a fully decoded TMemDataSource. The choice depends on the streaming flag, the
 * keepogguncompressed setting and the sound's length. Every form must give the same 16-bit PCM at
 * any byte offset, while damaged, empty or oversized files are refused or kept compressed. The
 * fixture registers the Ogg builder before each test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "core/settings/settings.h"
#include "core/sound/ogg_data_source.h"
#include "core/sound/sound_data_source.h"
#include "tests/sound/sound_test_support.h"

namespace RE50 {
namespace {

class DataSourceTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterOggDataSourceBuilder(); }
  TSoundTestFolder folder_;
};

TEST_F(DataSourceTest, KeepsShortSoundsDecodedAndLongerOnesCompressed) {
  struct TCase {
    const char* name;
    int32_t channels;
    int64_t frames;
    bool streaming;
    bool keepUncompressed;
    bool decodedWhole;
  };
  // Trace: 66150 frames at 44100 Hz is 1.5 s and is decoded whole, while 88200 frames is 2.0 s and
  // stays compressed unless keepogguncompressed is 1. A streamed source is never decoded whole.
  const TCase cases[] = {
      {"stereo 1.5 s in memory", 2, 66150, false, false, true},
      {"stereo 2.0 s in memory", 2, 88200, false, false, false},
      {"stereo 2.0 s in memory, kept uncompressed", 2, 88200, false, true, true},
      {"mono 1.0 s streamed", 1, 44100, true, false, false},
      {"stereo 1.5 s streamed, setting on", 2, 66150, true, true, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    folder_.WriteTone("tone.ogg", 44100, c.channels, c.frames);
    // The setting is written for every case so none inherits the previous case's value.
    SetConfig("keepogguncompressed", c.keepUncompressed ? "1" : "0");
    std::shared_ptr<TSoundDataSource> source = BuildSoundDataSource("tone.ogg", c.streaming);
    ASSERT_TRUE(source);
    EXPECT_EQ(dynamic_cast<TMemDataSource*>(source.get()) != nullptr, c.decodedWhole);
    // Lengths are in bytes: 88200 stereo 16-bit frames give 88200 * 2 * 2 = 352800.
    EXPECT_EQ(source->GetLength(), c.frames * c.channels * 2);
    EXPECT_EQ(source->GetRate(), 44100);
    EXPECT_EQ(source->GetChannels(), c.channels);
    EXPECT_NEAR(source->GetDuration(), c.frames / 44100.0, 1e-6);
  }
}

TEST_F(DataSourceTest, EveryFormGivesTheSamePcmAtAnyOffset) {
  // 2.5 s: kept compressed in memory unless the setting says otherwise.
  folder_.WriteTone("tone.ogg", 22050, 2, 55125);
  std::shared_ptr<TSoundDataSource> streamed = BuildSoundDataSource("tone.ogg", true);
  // The compressed source is built before the setting is turned on, so only whole is decoded into
  // memory.
  std::shared_ptr<TSoundDataSource> compressed = BuildSoundDataSource("tone.ogg", false);
  SetConfig("keepogguncompressed", "1");
  std::shared_ptr<TSoundDataSource> whole = BuildSoundDataSource("tone.ogg", false);
  ASSERT_TRUE(streamed && whole && compressed);
  ASSERT_NE(dynamic_cast<TOggDataSource*>(compressed.get()), nullptr);
  ASSERT_NE(dynamic_cast<TMemDataSource*>(whole.get()), nullptr);

  const std::vector<int16_t> reference = ReadAllSamples(*whole);
  // 55125 stereo frames give 110250 samples.
  ASSERT_EQ(reference.size(), 110250u);
  EXPECT_EQ(ReadAllSamples(*streamed), reference);
  // Jumps back and forth, as two instances sharing one source do.
  for (TSoundDataSource* source : {streamed.get(), whole.get(), compressed.get()}) {
    for (uint32_t frame : {50000u, 100u, 29000u, 0u, 12345u}) {
      std::vector<int16_t> part(400);
      // Offsets and counts are bytes, with 4 bytes per stereo frame. Frame 50000 starts at byte
      // 200000, and 800 bytes are 200 frames, compared from sample frame * 2 of the reference.
      ASSERT_EQ(source->Read(part.data(), frame * 4, 800), 800);
      EXPECT_EQ(0, std::memcmp(part.data(), reference.data() + frame * 2, 800)) << "frame " << frame;
    }
    std::vector<int16_t> tail(8);
    // Asking for 16 bytes that begin 8 before the end returns only the 8 that remain.
    EXPECT_EQ(source->Read(tail.data(), 110250 * 2 - 8, 16), 8) << "the end gives what is left";
  }
  // A read starting exactly at the length returns 0 without writing, so a null buffer is accepted
  // here.
  EXPECT_EQ(whole->Read(nullptr, static_cast<uint32_t>(whole->GetLength()), 16), 0);
}

TEST_F(DataSourceTest, FindsFilesByTheRegisteredExtensions) {
  folder_.WriteTone("sfx/click.ogg", 44100, 1, 1000);
  folder_.WriteTone("voice.spx.ogg", 44100, 1, 1000);
  folder_.WriteBytes("speech.spx", "Speex, which nothing decodes");

  // FindSoundFile returns an existing name as given, adds ".ogg" to a name without extension, and
  // returns an empty string when nothing matches.
  EXPECT_EQ(FindSoundFile("sfx/click.ogg"), TString("sfx/click.ogg"));
  EXPECT_EQ(FindSoundFile("sfx/click"), TString("sfx/click.ogg"));
  EXPECT_EQ(FindSoundFile("sfx/none"), TString());

  struct TCase {
    const char* name;
    bool builds;
  };
  const TCase cases[] = {
      {"sfx/click", true},      // no dot: the ".ogg" file
      {"sfx/click.ogg", true},  // the builder of its extension
      {"voice.spx", true},      // no Speex decoder: "voice.spx.ogg"
      {"speech.spx", false},    // and no Ogg file beside it
      {"sfx/none.ogg", false},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(BuildSoundDataSource(c.name, true) != nullptr, c.builds) << c.name;
  }
}

TEST_F(DataSourceTest, RefusesFilesTheDecoderCannotUse) {
  folder_.WriteBytes("noise.ogg", std::string(5000, 'x'));
  EXPECT_FALSE(BuildSoundDataSource("noise.ogg", true));
  EXPECT_FALSE(BuildSoundDataSource("noise.ogg", false));
  // Each failed build logs once, one streamed and one in memory, so the count is 2.
  EXPECT_EQ(folder_.CountInLog("OGG file could not be opened"), 2);

  // A last page claiming 2^40 frames cannot be read at 32-bit offsets.
  folder_.WriteTone("huge.ogg", 44100, 2, 100000);
  ASSERT_TRUE(SetLastGranule(folder_.Path("huge.ogg"), int64_t{1} << 40));
  // Only the streamed build is tried here, adding one log line for a total of 3.
  EXPECT_FALSE(BuildSoundDataSource("huge.ogg", true));
  EXPECT_EQ(folder_.CountInLog("OGG file could not be opened"), 3);

  // An empty file: nothing for the decoder to read, in memory or streamed.
  folder_.WriteBytes("empty.ogg", std::string());
  EXPECT_FALSE(BuildSoundDataSource("empty.ogg", false));
  EXPECT_FALSE(BuildSoundDataSource("empty.ogg", true));
  // Both builds fail and log, taking the count to 5.
  EXPECT_EQ(folder_.CountInLog("OGG file could not be opened"), 5);
}

TEST_F(DataSourceTest, ADamagedLengthIsNeverDecodedWhole) {
  // 100 million frames claimed: 400 MB decoded. Even with the setting on,
  // such a sound stays compressed instead of allocating that much.
  folder_.WriteTone("long.ogg", 44100, 2, 100000);
  // The file still holds 100000 frames, and only the length claimed in its last page is changed.
  ASSERT_TRUE(SetLastGranule(folder_.Path("long.ogg"), 100000000));
  SetConfig("keepogguncompressed", "1");
  std::shared_ptr<TSoundDataSource> source = BuildSoundDataSource("long.ogg", false);
  ASSERT_TRUE(source);
  // The claimed length wins over the setting, so the result is the compressed form.
  EXPECT_NE(dynamic_cast<TOggDataSource*>(source.get()), nullptr);
}

// A source whose decoder gives up early.
class TShortSource : public TSoundDataSource {
 public:
  // Gives 0x7f for the first 40 bytes and nothing after, while GetLength claims 100, so anything
  // trusting the length gets a short read.
  int32_t Read(void* buffer, uint32_t offset, uint32_t count) override {
    const uint32_t given = offset < 40 ? std::min(count, 40 - offset) : 0;
    std::memset(buffer, 0x7f, given);
    return static_cast<int32_t>(given);
  }
  int64_t GetLength() const override { return 100; }
  int32_t GetRate() const override { return 8000; }
  int32_t GetChannels() const override { return 1; }
  double GetDuration() const override { return 50.0 / 8000; }
};

TEST(MemDataSourceTest, ZeroFillsWhatTheDecoderDidNotGive) {
  TShortSource shortSource;
  // The 60 bytes the source never gave must read as zero, not as the 0xaa the test buffer starts
  // with.
  TMemDataSource memory(shortSource);
  ASSERT_EQ(memory.GetLength(), 100);
  std::vector<uint8_t> bytes(100, 0xaa);
  ASSERT_EQ(memory.Read(bytes.data(), 0, 100), 100);
  EXPECT_EQ(bytes[39], 0x7f);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 40, bytes.end()), std::vector<uint8_t>(60, 0));
  EXPECT_EQ(memory.Read(bytes.data(), 100, 4), 0);
  // A read at the length gives 0, and 4 bytes asked at 98 of 100 give the 2 that remain.
  EXPECT_EQ(memory.Read(bytes.data(), 98, 4), 2);
}

}  // namespace
}  // namespace RE50

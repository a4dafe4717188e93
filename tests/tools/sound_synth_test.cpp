/*
 * Tests the sound recipe tool. ParseSoundRecipe turns recipe text into notes and settings,
 * RenderSoundRecipe fills float channel buffers for a range of frames, and WriteOggVorbis encodes
 * a recipe by calling back for one block after another. Render and Peak render a whole recipe into
 * two vectors and measure absolute peaks over a frame range. The Vorbis tests read the written
 * file back with libvorbisfile to check its rate, channels and length.
 */
#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/sound_synth/sound_recipe.h"
#include "tools/sound_synth/vorbis_writer.h"

namespace RE50 {
namespace {

struct TRendered {
  std::vector<float> left;
  std::vector<float> right;
};

// Both buffers are sized to FrameCount and zero-filled, then the whole range from frame 0 is
// rendered; two channel pointers are passed even for a mono recipe.
TRendered Render(const TSoundRecipe& recipe) {
  TRendered out;
  const auto frames = static_cast<size_t>(recipe.FrameCount());
  out.left.assign(frames, 0.0f);
  out.right.assign(frames, 0.0f);
  float* channels[2] = {out.left.data(), out.right.data()};
  RenderSoundRecipe(recipe, 0, static_cast<int32_t>(frames), channels);
  return out;
}

// Largest absolute sample in [from, to), stopping at the vector's end; 0.0 for an empty range.
float Peak(const std::vector<float>& samples, size_t from, size_t to) {
  float peak = 0.0f;
  for (size_t i = from; i < to && i < samples.size(); ++i) {
    peak = std::max(peak, std::fabs(samples[i]));
  }
  return peak;
}

// Each message must match exactly. The last case names no line because it is found only after
// parsing: the trailing comment is dropped, and no notes remain.
TEST(SoundRecipeTest, FaultsNameTheLine) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"note sin 0 1 440", "line 1: unknown wave 'sin'"},
      {"# a comment\nrate 4000\nnote sine 0 1 440", "line 2: rate wants 8000 to 48000 Hz"},
      {"channels 3", "line 1: channels wants 1 or 2"},
      {"channels 1.5", "line 1: channels wants 1 or 2"},
      {"length 301", "line 1: length wants 0 to 300 seconds"},
      {"note sine 0 1", "line 1: note wants WAVE START LENGTH FROM [TO [VOLUME]]"},
      {"note sine 0 1 440 x", "line 1: note's TO wants 0 to 20000 Hz"},
      {"note sine 0 1 440 440 2", "line 1: note's VOLUME wants 0 to 1"},
      {"note sine 0 1 440 440 0.5 7", "line 1: unexpected '7'"},
      {"seq sine 0 0.5 H4:1", "line 1: unknown pitch 'H4'"},
      {"seq sine 0 0.5 A4", "line 1: 'A4' wants PITCH:BEATS"},
      {"tempo 1\nseq sine 0 0.5 A4:400", "line 2: the run goes past 300 seconds"},
      {"volume 3", "line 1: unknown statement 'volume'"},
      {"rate 22050 # nothing plays", "the recipe makes no sound"},
  };
  for (const Case& c : cases) {
    TSoundRecipe recipe;
    std::string error;
    EXPECT_FALSE(ParseSoundRecipe(c.text, recipe, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

// A4 is 440 Hz and each semitone is a factor of 2^(1/12): C4 is nine below, 440 / 2^(9/12) ≈
// 261.626. A sharp and the flat of the next letter give the same pitch. A lowercase letter, a
// missing octave, octave 9 and extra characters are refused.
TEST(SoundRecipeTest, PitchNamesAreEqualTemperedFromA4) {
  struct Case {
    const char* name;
    double hz;
  };
  const Case cases[] = {{"A4", 440.0}, {"A3", 220.0}, {"C4", 261.626}, {"C#4", 277.183},
                        {"Db4", 277.183}, {"B0", 30.868}, {"G8", 6271.927}};
  for (const Case& c : cases) {
    double hz = 0.0;
    ASSERT_TRUE(NoteFrequency(c.name, hz)) << c.name;
    EXPECT_NEAR(hz, c.hz, 0.01) << c.name;
  }
  for (const char* bad : {"", "A", "a4", "A9", "A#", "A44", "Ax4"}) {
    double hz = 0.0;
    EXPECT_FALSE(NoteFrequency(bad, hz)) << bad;
  }
}

// A beat at tempo 120 is 0.5 s: A4:1 lasts 0.5 s from 1.0, the rest -:2 adds 1 s, so F#4 starts at
// 2.5 and lasts 0.25 s. The sound ends at 2.75 s, which at the default 22050 frames per second is
// 60637.5, expected as 60638.
TEST(SoundRecipeTest, ARunPlacesNotesOnTheBeatsAndSkipsRests) {
  TSoundRecipe recipe;
  std::string error;
  ASSERT_TRUE(ParseSoundRecipe("tempo 120\nattack 0\nrelease 0\nseq square 2 0.5 A4:1 -:2 F#4:0.5 # two notes\n",
                               recipe, error))
      << error;
  ASSERT_EQ(recipe.notes.size(), 2u);
  EXPECT_DOUBLE_EQ(recipe.notes[0].start, 1.0);
  EXPECT_DOUBLE_EQ(recipe.notes[0].length, 0.5);
  EXPECT_DOUBLE_EQ(recipe.notes[1].start, 2.5) << "the rest moves the next note on";
  EXPECT_NEAR(recipe.notes[1].fromHz, 369.994, 0.01) << "'#' inside a pitch is no comment";
  EXPECT_EQ(recipe.FrameCount(), 60638) << "the sound ends where the last note does";
}

// Rate 8000 and length 1 give 8000 frames; the square covers 2000..4000 and the noise 4000..6000.
// At pan -1 the square lies wholly on the left with peak 0.5 * sqrt(2) ≈ 0.707 for volume 0.5. A
// second render must repeat the noise exactly.
TEST(SoundRecipeTest, NotesSoundOnlyWhileTheyPlayAndPanBetweenChannels) {
  TSoundRecipe recipe;
  std::string error;
  ASSERT_TRUE(ParseSoundRecipe("rate 8000\nchannels 2\nlength 1\nattack 0\nrelease 0\n"
                               "pan -1\nnote square 0.25 0.25 100 100 0.5\n"
                               "pan 1\nnote noise 0.5 0.25 0 0 0.5\n",
                               recipe, error))
      << error;
  const TRendered out = Render(recipe);
  ASSERT_EQ(out.left.size(), 8000u);
  EXPECT_EQ(Peak(out.left, 0, 2000), 0.0f) << "silent before the first note";
  EXPECT_NEAR(Peak(out.left, 2000, 4000), 0.5f * std::sqrt(2.0f), 1e-4) << "hard left, equal power";
  EXPECT_LT(Peak(out.right, 2000, 4000), 1e-4f);
  EXPECT_GT(Peak(out.right, 4000, 6000), 0.3f);
  EXPECT_LT(Peak(out.left, 4000, 6000), 1e-4f);
  EXPECT_EQ(Peak(out.left, 6000, 8000) + Peak(out.right, 6000, 8000), 0.0f) << "silent after the notes";

  const TRendered again = Render(recipe);
  EXPECT_EQ(again.right, out.right) << "the noise is the same every time";
}

// Two identical full-volume squares add to more than 1; the peak over the first 2205 frames, 0.1 s
// at the default 22050 Hz, must be exactly 1.
TEST(SoundRecipeTest, LoudMixesAreClipped) {
  TSoundRecipe recipe;
  std::string error;
  ASSERT_TRUE(ParseSoundRecipe("attack 0\nrelease 0\nnote square 0 0.1 50 50 1\nnote square 0 0.1 50 50 1\n", recipe,
                               error));
  EXPECT_EQ(Peak(Render(recipe).left, 0, 2205), 1.0f);
}

class VorbisWriterTest : public ::testing::Test {
 protected:
  // The folder name joins the random seed and the test's name, so tests do not share a folder; it
  // is removed first in case an earlier run left it behind.
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("re50_synth_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::filesystem::path folder_;
};

TEST_F(VorbisWriterTest, ARecipeBecomesAnOggFileOfItsLength) {
  TSoundRecipe recipe;
  std::string error;
  ASSERT_TRUE(ParseSoundRecipe("rate 22050\nchannels 2\nseq sine 0 0.5 A4:1 E5:1\n", recipe, error)) << error;
  // SetUp removed the whole folder, so the sounds folder does not exist yet and the write must
  // still succeed.
  const std::filesystem::path path = folder_ / "sounds" / "two.ogg";
  // The writer asks for blocks by first frame and count, and the lambda renders exactly that range
  // into the channels it is given.
  ASSERT_TRUE(WriteOggVorbis(path, recipe.rate, recipe.channels, recipe.FrameCount(), recipe.quality,
                             [&](int64_t first, int32_t count, float* const* channels) {
                               RenderSoundRecipe(recipe, first, count, channels);
                             }));
  OggVorbis_File file;
  ASSERT_EQ(ov_fopen(path.c_str(), &file), 0);
  const vorbis_info* info = ov_info(&file, -1);
  EXPECT_EQ(info->rate, 22050);
  EXPECT_EQ(info->channels, 2);
  // ov_pcm_total with -1 gives the whole stream's length in frames, which must equal the recipe's
  // frame count exactly.
  EXPECT_EQ(ov_pcm_total(&file, -1), recipe.FrameCount());
  ov_clear(&file);
}

// A path taken by a folder must fail and leave the folder; zero channels must fail without
// creating the file. silence fills only channel 0, which is enough for one channel.
TEST_F(VorbisWriterTest, AFailedWriteLeavesNoFile) {
  const auto silence = [](int64_t, int32_t count, float* const* channels) {
    std::fill(channels[0], channels[0] + count, 0.0f);
  };
  std::filesystem::create_directories(folder_ / "taken");
  EXPECT_FALSE(WriteOggVorbis(folder_ / "taken", 22050, 1, 100, 0.3f, silence)) << "a folder stands there";
  EXPECT_TRUE(std::filesystem::is_directory(folder_ / "taken"));
  EXPECT_FALSE(WriteOggVorbis(folder_ / "odd.ogg", 22050, 0, 100, 0.3f, silence)) << "no channels";
  EXPECT_FALSE(std::filesystem::exists(folder_ / "odd.ogg"));
}

}  // namespace
}  // namespace RE50

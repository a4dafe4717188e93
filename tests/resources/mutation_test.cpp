// Seeded mutation loops over the readers that had none: string tables,
// animation definitions, rich-text markup, the hiscore file's text (sealed
// with the key after each change, so the checksum passes and the parser
// sees it), the game's token table, and vector fonts, Ogg sounds and images
// of each kind (their seeds are made here, so nothing binary is kept). The sanitizers of the test
// build catch what a changed input makes a reader do wrong.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/hiscores/hiscore_impl.h"
#include "core/image/image_codecs.h"
#include "core/sprite/animated_texture.h"
#include "core/ui/rich_text.h"
#include "core/sound/ogg_data_source.h"
#include "core/sound/sound_data_source.h"
#include "core/ui/string_table.h"
#include "core/vecdraw/builtin_font.h"
#include "core/vecdraw/mini_vec_font.h"
#include "game/data/token_table.h"
#include "tests/hiscores/hiscores_fixture.h"
#include "tests/image/image_fixture.h"
#include "tests/sound/sound_test_support.h"
#include "tests/support/mutation_loop.h"

namespace RE50 {
namespace {

// The same key seals the text and opens it in the hiscore reader.
constexpr const char* kHiscoreKey = "c2VjcmV0a2V5MTI=";

// The corpus root is set by the build; each test reads its seeds from a folder below it.
const std::string kCorpus = RE50_TEST_CORPUS;

class ReaderMutationTest : public ::testing::Test {
 protected:
  // Writes the text into the fixture's assets folder under the name given, so readers find it by
  // asset name.
  void Write(const std::string& name, const std::string& bytes) {
    folder.WriteAsset(name, std::vector<uint8_t>(bytes.begin(), bytes.end()));
  }
  TImageFolder folder;
};

TEST_F(ReaderMutationTest, StringTables) {
  // Results are ignored: a reader may refuse any input, and only what it does while reading
  // matters. Format runs on the loaded table, so parsed entries are used too.
  RunMutationLoop(kCorpus + "/strings", 300, 11, [this](const std::string& input) {
    Write("strings.xml", input);
    TStringTable table;
    table.Load("strings.xml");
    table.Format("greet", "x");
  });
}

TEST_F(ReaderMutationTest, AnimationDefinitions) {
  RunMutationLoop(kCorpus + "/anims", 300, 12, [this](const std::string& input) {
    Write("anims/m.xml", input);
    TAnimatedTexture texture("anims/m");
    // Frames are queried only after a definition reads, up to the frame count it reports, so every
    // frame index passed is in range.
    if (texture.ReadDefinition("anims/m.xml")) {
      for (int32_t i = 0; i < texture.FrameCount(); ++i) {
        texture.GetFrameBounds(i);
        texture.GetFrameSourceRect(i);
      }
      texture.GetTotalBounds();
    }
  });
}

TEST_F(ReaderMutationTest, RichTextMarkup) {
  RunMutationLoop(kCorpus + "/richtext", 600, 13, [](const std::string& input) {
    // The raw mutated bytes go straight in as markup, with no font manager.
    TRichText text(TString::FromBytes(input.data(), input.size()), 200, 100, 0, "", 16, TColor(1, 1, 1, 1), nullptr);
    text.LinesThatFit(1.0f);
  });
}

TEST_F(ReaderMutationTest, HiscoreFileText) {
  RunMutationLoop(kCorpus + "/hiscore", 600, 14, [](const std::string& input) {
    const std::string sealed = SealHiscoreText(input, kHiscoreKey);
    // The implementation is built with the sealing key, so the parser gets past the checksum and
    // reads the changed text.
    THiscoreImpl impl(kHiscoreKey, false);
    DecodeHiscoreFile(impl, std::vector<char>(sealed.begin(), sealed.end()));
  });
}

TEST_F(ReaderMutationTest, TokenTables) {
  RunMutationLoop(kCorpus + "/tokens", 300, 15, [this](const std::string& input) {
    Write("data/tokens.xml", input);
    TTokenTable table;
    // Each mutated input replaces the tokens file, and Read is run on it.
    table.Read("data/tokens.xml");
  });
}

// Seeds made by the engine's own encoders and the test fixtures, written to
// a corpus folder of the test's own.
std::string MadeSeedFolder(const TImageFolder& folder, const std::string& name,
                           const std::vector<std::vector<uint8_t>>& seeds) {
  // Each seed is written as its own file, named by its index, in a folder under the test's root.
  // RunMutationLoop then reads that folder like a corpus folder.
  const std::string path = folder.Root() + "/" + name;
  std::filesystem::create_directories(path);
  for (size_t i = 0; i < seeds.size(); ++i) {
    std::ofstream(path + "/" + std::to_string(i), std::ios::binary)
        .write(reinterpret_cast<const char*>(seeds[i].data()), static_cast<std::streamsize>(seeds[i].size()));
  }
  return path;
}

TEST_F(ReaderMutationTest, VectorFonts) {
  // The built-in font's bytes are the only seed.
  const std::vector<uint8_t> font(BuiltinFontData(), BuiltinFontData() + BuiltinFontSize());
  RunMutationLoop(MadeSeedFolder(folder, "font-seeds", {font}), 150, 16, [](const std::string& input) {
    TMiniVecFont loaded;
    loaded.Load(std::vector<uint8_t>(input.begin(), input.end()));
  });
}

TEST_F(ReaderMutationTest, OggSounds) {
  // The builder is registered first, so BuildSoundDataSource can make a source for an Ogg file.
  RegisterOggDataSourceBuilder();
  const std::string tone = folder.Root() + "/tone.ogg";
  ASSERT_TRUE(WriteToneOgg(tone, 22050, 2, 2000));
  std::ifstream in(tone, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  RunMutationLoop(MadeSeedFolder(folder, "ogg-seeds", {bytes}), 200, 17, [this](const std::string& input) {
    Write("sounds/m.ogg", input);
    // The same input is read both fully and streamed, and each source that builds is read from its
    // start.
    for (const bool streaming : {false, true}) {
      if (std::shared_ptr<TSoundDataSource> source = BuildSoundDataSource("sounds/m.ogg", streaming)) {
        std::vector<char> pcm(4096);
        source->Read(pcm.data(), 0, static_cast<uint32_t>(pcm.size()));
      }
    }
  });
}

TEST_F(ReaderMutationTest, Images) {
  std::vector<uint32_t> pixels(16 * 8);
  // Varied pixel values, so the encoders do not get a uniform image.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint32_t>(i * 0x01030507u);
  std::vector<uint8_t> png;
  std::vector<uint8_t> jpeg;
  // The pitch of 64 bytes is 16 pixels of 4 bytes each.
  ASSERT_TRUE(EncodePng(pixels.data(), 16, 8, 64, png));
  ASSERT_TRUE(EncodeJpeg(pixels.data(), 16, 8, 64, 0.8f, jpeg));
  TJp2Spec spec;
  spec.width = 4;
  spec.height = 4;
  spec.components.assign(3, std::vector<int32_t>(16, 7));
  const std::vector<uint8_t> jp2 = MakeJpeg2000(spec, folder.Root() + "/scratch.jp2");
  const std::vector<uint8_t> palette = MakePng(TPngSpec{2, 1, 8, 3, {{0, 1}}, {1, 2, 3, 4, 5, 6}, {0x80}, false, 0});
  const std::string seeds = MadeSeedFolder(folder, "image-seeds", {png, jpeg, jp2, palette});
  // Every mutated input goes to all three decoders whatever its format, each with a side limit of
  // 2048.
  RunMutationLoop(seeds, 300, 18, [this](const std::string& input) {
    Write("m.img", input);
    TDecodedImage image;
    LoadPng("m.img", image, 2048);
    LoadJpeg("m.img", image, 2048);
    LoadJpeg2000("m.img", image, 2048);
  });
}

}  // namespace
}  // namespace RE50

// The animation sheet maker: descriptions, their faults, the sheet's layout,
// and definitions that the engine's own reader takes and plays.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/sprite/animated_texture.h"
#include "core/sprite/key_frame_animation.h"
#include "core/tasks/clock.h"
#include "tests/image/image_fixture.h"
#include "tools/animgen/sheet_description.h"

namespace RE50 {
namespace {

// Includes served from memory, named by the path the reader would give.
class TIncludes {
 public:
  // Include text keyed by the bare name after "include"; a hit is served under the path "parts/" +
  // name, and that path is what a nested include then names as its including file.
  std::map<std::string, std::string> files;
  // Every request, found or not, in the order made.
  std::vector<std::pair<std::string, std::string>> asked;  // including file, name
  // The lambda captures this, so the TIncludes must outlive any parse that uses the reader; a name
  // not in files yields nullopt.
  TSheetIncludeReader Reader() {
    return [this](const std::string& including, const std::string& name) -> std::optional<TSheetInclude> {
      asked.emplace_back(including, name);
      auto found = files.find(name);
      if (found == files.end()) return std::nullopt;
      return TSheetInclude{"parts/" + name, found->second};
    };
  }
};

// Parses under the file name test.anim, with which every expected fault message begins; with no
// TIncludes it passes a default-constructed TSheetIncludeReader.
bool Parse(const std::string& text, TSheetDescription& sheet, std::string& error, TIncludes* includes = nullptr) {
  return ParseSheetDescription(text, "test.anim", includes ? includes->Reader() : TSheetIncludeReader(), sheet, error);
}

// Uses each statement. size and reg set the defaults, set gives the value for ${face}, defs goes
// into the sheet's <defs>, hover overrides reg and alpha, and the timelines are held (pause),
// looping and one-shot. Frames are numbered in order: normal 0, hover 1, down 2.
constexpr const char* kButton =
    "# a button\n"
    "size 40 20\n"
    "reg 20 10\n"
    "set face #3a6\n"
    "defs\n<linearGradient id='g'/>\nend\n"
    "frame normal\n  <rect width='40' height='20' fill='${face}'/>\nend\n"
    "frame hover reg 0 0 alpha 0.5\n<rect width='40' height='20'/>\nend\n"
    "frame down\n<rect width='40' height='20'/>\nend\n"
    "timeline normal\nnormal pause\nend\n"
    "timeline blink loop\nnormal 500\nhover 500\nend\n"
    "timeline press\ndown 100\nnormal 50\nend\n";

// Only the start of each message is compared, cut to the expected length, so wording after it may
// change. Lines count from 1; the last case has no line because its fault is found only at the end
// of the text.
TEST(AnimgenTest, FaultsNameTheFileAndLine) {
  struct TCase {
    std::string text;
    std::string error;
  };
  const std::vector<TCase> cases = {
      {"frame a\nend\n", "test.anim:1: \"size\" comes before the first frame"},
      {"size 0 10\n", "test.anim:1: a frame size"},
      {"size 10 3000\n", "test.anim:1: a frame size"},
      {"size 10 10\nframe a\n<rect/>\n", "test.anim:3: \"frame\" has no \"end\""},
      {"size 10 10\nframe a\nend\nframe a\nend\n", "test.anim:4: frame \"a\" is already drawn"},
      {"size 10 10\nframe a<b\nend\n", "test.anim:2: a frame needs a name"},
      {"size 10 10\nframe a alpha 2\nend\n", "test.anim:2: a frame takes"},
      {"size 10 10\nframe a\nend\nsize 20 10\n", "test.anim:4: the frame size cannot change"},
      {"size 10 10\nframe a\nend\ntimeline t\nb 10\nend\n", "test.anim:5: a key frame is"},
      {"size 10 10\nframe a\nend\ntimeline t\na 0\nend\n", "test.anim:5: a key frame lasts"},
      {"size 10 10\nframe a\nend\ntimeline t\nend\n", "test.anim:5: timeline \"t\" has no key frames"},
      {"size 10 10\nframe a\nend\ntimeline t\na 5\nend\ntimeline t\na 5\nend\n",
       "test.anim:7: timeline \"t\" is already written"},
      {"size 10 10\nframe a\nend\ntimeline t once\na 5\nend\n", "test.anim:4: a timeline is"},
      {"size 10 10\nframe a\n<rect fill='${colour}'/>\nend\n", "test.anim:3: \"colour\" has not been set"},
      {"include nowhere.animpart\n", "test.anim:1: cannot read \"nowhere.animpart\""},
      {"size 10 10\nbogus\n", "test.anim:2: cannot read \"bogus\""},
      {"size 10 10\n", "test.anim: the sheet has no frames"},
  };
  for (const TCase& c : cases) {
    TSheetDescription sheet;
    std::string error;
    EXPECT_FALSE(Parse(c.text, sheet, error)) << c.text;
    EXPECT_EQ(error.substr(0, c.error.size()), c.error) << c.text << " gave " << error;
  }
}

// Values are substituted as each frame is read. Frames a and b come from includes read while face
// is #fff and keep it; frame c follows the second set and gets #000. The spaces around "#fff" are
// trimmed away.
TEST(AnimgenTest, SetValuesAndIncludesShareLooksBetweenSheets) {
  TIncludes includes;
  includes.files["looks.animpart"] = "frame a\n<rect fill=\"${face}\"/>\nend\ninclude more.animpart\n";
  includes.files["more.animpart"] = "frame b\n<rect fill=\"${face}\"/>\nend\n";
  TSheetDescription sheet;
  std::string error;
  ASSERT_TRUE(Parse("size 8 8\nset face  #fff  \ninclude looks.animpart\nset face #000\nframe c\n"
                    "<rect fill=\"${face}\"/>\nend\n",
                    sheet, error, &includes))
      << error;
  ASSERT_EQ(sheet.frames.size(), 3u);
  EXPECT_EQ(sheet.frames[0].drawing, "<rect fill=\"#fff\"/>\n");
  EXPECT_EQ(sheet.frames[1].drawing, "<rect fill=\"#fff\"/>\n");
  EXPECT_EQ(sheet.frames[2].drawing, "<rect fill=\"#000\"/>\n");
  // A nested include is asked for relative to the file that names it.
  ASSERT_EQ(includes.asked.size(), 2u);
  // asked[0] is looks.animpart asked from test.anim; asked[1] is more.animpart, asked from the
  // path the reader returned for looks.animpart.
  EXPECT_EQ(includes.asked[1].first, "parts/looks.animpart");

  // A file that includes itself ends with an error, not a loop.
  includes.files["self.animpart"] = "include self.animpart\n";
  // sheet and error are reused from above; only the error's text is checked.
  EXPECT_FALSE(Parse("include self.animpart\n", sheet, error, &includes));
  EXPECT_NE(error.find("includes nest too deep"), std::string::npos) << error;
}

// For each count, every 30x12 frame must lie inside the sheet and be at least kSheetGap away from
// every other frame along one axis. Each pair is checked once (j < i).
TEST(AnimgenTest, FramesLieApartInsideTheSheet) {
  for (int count : {1, 2, 5, 16, 40}) {
    std::string text = "size 30 12\n";
    for (int i = 0; i < count; ++i) text += "frame f" + std::to_string(i) + "\nend\n";
    TSheetDescription sheet;
    std::string error;
    ASSERT_TRUE(Parse(text, sheet, error)) << error;
    ASSERT_TRUE(LayOutSheet(sheet, error)) << error;
    for (size_t i = 0; i < sheet.frames.size(); ++i) {
      const TSheetFrame& a = sheet.frames[i];
      EXPECT_GE(a.x, 0);
      EXPECT_GE(a.y, 0);
      EXPECT_LE(a.x + 30, sheet.width);
      EXPECT_LE(a.y + 12, sheet.height);
      for (size_t j = 0; j < i; ++j) {
        const TSheetFrame& b = sheet.frames[j];
        // With a gap g, frames at x 0 and x 30 + g count as apart, while frames at x 0 and x 29 +
        // g on overlapping rows do not.
        const bool apart = a.x >= b.x + 30 + kSheetGap || b.x >= a.x + 30 + kSheetGap ||
                           a.y >= b.y + 12 + kSheetGap || b.y >= a.y + 12 + kSheetGap;
        EXPECT_TRUE(apart) << count << " frames: " << i << " and " << j;
      }
    }
  }
  // Frames that cannot fit one texture are refused.
  std::string text = "size 2048 2048\n";
  // Twenty frames of 2048x2048; parsing accepts them, and only the layout must refuse, returning
  // false.
  for (int i = 0; i < 20; ++i) text += "frame f" + std::to_string(i) + "\nend\n";
  TSheetDescription sheet;
  std::string error;
  ASSERT_TRUE(Parse(text, sheet, error)) << error;
  EXPECT_FALSE(LayOutSheet(sheet, error));
}

// SheetSvg copies the defs block and nests each frame as its own <svg> at its laid-out x and y
// with a viewBox of the frame size. frames[1] is hover, and #3a6 shows ${face} filled in.
TEST(AnimgenTest, TheSheetClipsEachFrameToItsPlace) {
  TSheetDescription sheet;
  std::string error;
  ASSERT_TRUE(Parse(kButton, sheet, error)) << error;
  ASSERT_TRUE(LayOutSheet(sheet, error)) << error;
  const std::string svg = SheetSvg(sheet);
  EXPECT_NE(svg.find("<defs>\n<linearGradient id='g'/>\n</defs>"), std::string::npos) << svg;
  EXPECT_NE(svg.find("<svg id=\"frame-hover\" x=\"" + std::to_string(sheet.frames[1].x) + "\" y=\"" +
                     std::to_string(sheet.frames[1].y) + "\" width=\"40\" height=\"20\" viewBox=\"0 0 40 20\""),
            std::string::npos)
      << svg;
  EXPECT_NE(svg.find("fill='#3a6'"), std::string::npos);
}

// The definition read by the engine, and its timelines played on a clock.
class AnimgenDefinitionTest : public ::testing::Test {
 protected:
  // Parses and lays out a description, names the sheet button when it has none, and writes the
  // definition XML into the fixture's folder as button.xml. A TAnimatedTexture then reads it back.
  // Each step's failure is an EXPECT, so the test goes on and reports every failure.
  std::shared_ptr<TAnimatedTexture> Load(const std::string& description) {
    TSheetDescription sheet;
    std::string error;
    EXPECT_TRUE(Parse(description, sheet, error)) << error;
    EXPECT_TRUE(LayOutSheet(sheet, error)) << error;
    if (sheet.name.empty()) sheet.name = "button";
    const std::string xml = SheetDefinitionXml(sheet, "button.png");
    folder.WriteAsset("button.xml", std::vector<uint8_t>(xml.begin(), xml.end()));
    auto texture = std::make_shared<TAnimatedTexture>(TString("button.xml"));
    EXPECT_TRUE(texture->ReadDefinition("button.xml")) << xml;
    return texture;
  }
  // Plays one named animation from time 0 on the fixture's clock and returns the frame shown at
  // each requested time. Times are taken in order, and a time below the last one leaves the clock
  // where it is. Time moves in steps of at most 16 ms, each followed by Update: reaching 50 takes
  // 16, 32, 48, 50.
  std::vector<int32_t> Play(const std::shared_ptr<TAnimatedTexture>& texture, const char* name,
                            const std::vector<uint32_t>& times) {
    clock->SetTime(0);
    auto instance = std::static_pointer_cast<T2dAnimationInstance>(
        TAnimation::CreateInstance(texture->Data().animations[name], clock));
    std::vector<int32_t> frames;
    uint32_t now = 0;
    // One Update at time 0 before any step gives the frame shown at the very start.
    instance->Update();
    for (uint32_t t : times) {
      // In ticks of a frame, as a sprite plays (an update passes at most 200 ms).
      while (now < t) {
        now = std::min(now + 16, t);
        clock->SetTime(now);
        instance->Update();
      }
      frames.push_back(instance->CurrentFrame());
    }
    return frames;
  }

  TImageFolder folder;
  // Every instance made by Play reads this clock, so SetTime alone drives playback.
  std::shared_ptr<TClock> clock = TClock::Create();
};

// normal takes the sheet's reg of 20 10, hover overrides it with 0 0, and down keeps reg y 10. The
// log must hold no complaint about a missing totaltime.
TEST_F(AnimgenDefinitionTest, TheEngineReadsTheFramesAndPlaysTheTimelines) {
  std::shared_ptr<TAnimatedTexture> texture = Load(kButton);
  TAnimatedTextureData& d = texture->Data();
  EXPECT_EQ(d.sequenceName, "button");
  EXPECT_EQ(d.imageName, "button.png");
  ASSERT_EQ(d.frames.size(), 3u);
  EXPECT_EQ(d.frames[0].name, "normal");
  EXPECT_EQ(d.frames[0].w, 40);
  EXPECT_EQ(d.frames[0].regX, 20);
  EXPECT_EQ(d.frames[1].regX, 0);
  EXPECT_FLOAT_EQ(d.frames[1].alpha, 0.5f);
  EXPECT_EQ(d.frames[2].regY, 10);
  EXPECT_EQ(d.animations.size(), 3u);
  EXPECT_FALSE(folder.LogHas("missing totaltime"));

  // A held look, a blink that goes round and round, a one-shot that rests.
  EXPECT_EQ(Play(texture, "normal", {0, 10, 5000}), (std::vector<int32_t>{0, 0, 0}));
  // blink loops normal 500 and hover 500: 499 shows 0, 500 shows 1, 1000 is back to 0, 1500 is 1,
  // and 2100 is 100 ms into the third cycle, so 0.
  EXPECT_EQ(Play(texture, "blink", {0, 499, 500, 999, 1000, 1500, 2100}),
            (std::vector<int32_t>{0, 0, 1, 1, 0, 1, 0}));
  // press shows down (frame 2) for 100 and normal for 50, then rests: 99 still shows 2, from 100
  // on it shows 0, and at 3000 it stays on 0.
  EXPECT_EQ(Play(texture, "press", {0, 99, 100, 150, 3000}), (std::vector<int32_t>{2, 2, 0, 0, 0}));
}

// With no timeline written, one animation named main is made; it shows a at 0 and has moved to b
// by 50, where it stays.
TEST_F(AnimgenDefinitionTest, ASheetWithoutTimelinesPlaysEachFrameOnce) {
  std::shared_ptr<TAnimatedTexture> texture = Load("size 4 4\nframe a\nend\nframe b\nend\n");
  EXPECT_EQ(texture->Data().animations.size(), 1u);
  EXPECT_EQ(Play(texture, "main", {0, 50, 100, 1000}), (std::vector<int32_t>{0, 1, 1, 1}));
}

}  // namespace
}  // namespace RE50

/*
 * Tests key-frame animation playback and the reading of animation definitions. KeyFrameTest builds
 * timelines with Key and Timeline and drives a T2dAnimationInstance on a clock that moves only
 * when the test sets it, then checks the frame shown, pauses, jumps, seeking and progress.
 * AnimationFileTest writes XML or ".anm" definitions into a TImageFolder and reads them through
 * TAnimatedTexture, then checks the parsed frames and timelines, the failures and their log lines,
 * Lua key frames by folder, and clamping. TAnmBytes, AnmHeader and AnmFrame assemble the
 * little-endian ".anm" layout piece by piece.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/settings/settings.h"
#include "core/sprite/animated_texture.h"
#include "core/sprite/key_frame_animation.h"
#include "core/tasks/clock.h"
#include "tests/image/image_fixture.h"

namespace RE50 {
namespace {

// Builds one key frame from its parts; a plain frame leaves the name and target empty and the
// command 0.
T2dKeyFrame Key(int32_t time, int32_t frame, const char* name = "", int32_t command = 0,
                const char* target = "") {
  T2dKeyFrame key;
  key.time = time;
  key.frame = frame;
  key.name = name;
  key.command = command;
  key.target = target;
  return key;
}

// Builds a timeline named "main" with a 50 ms frame time. Jump targets are resolved only after
// every key is in, because a jump may name a key frame later in the list, as the numeric target
// "2" does.
std::shared_ptr<TKeyFramedAnimation> Timeline(const std::vector<T2dKeyFrame>& keys,
                                              uint32_t total = 1000) {
  auto animation = std::make_shared<TKeyFramedAnimation>("main", total, 50);
  for (const T2dKeyFrame& key : keys) animation->KeyFrames().PushBack(key);
  animation->ResolveJumpTargets();
  return animation;
}

// An instance on a clock that only moves when the test sets it.
class KeyFrameTest : public ::testing::Test {
 protected:
  // Sets the clock to 0 before the instance is made, so each time passed to At counts from the
  // start. The first Update then sets the opening frame.
  std::shared_ptr<T2dAnimationInstance> Play(const std::shared_ptr<TAnimation>& animation) {
    clock->SetTime(0);
    instance = std::static_pointer_cast<T2dAnimationInstance>(
        TAnimation::CreateInstance(animation, clock));
    instance->Update();
    return instance;
  }
  // Moves the clock to t and updates; answers the frame shown.
  int32_t At(uint32_t t) {
    // The clock is set to an absolute time, not advanced by a delta.
    clock->SetTime(t);
    instance->Update();
    return instance->CurrentFrame();
  }

  TImageFolder folder;  // the log
  std::shared_ptr<TClock> clock = TClock::Create();
  std::shared_ptr<T2dAnimationInstance> instance;
};

TEST_F(KeyFrameTest, TheDefaultTimelineShowsEachFrameFor50MsAndStopsOnTheLast) {
  auto animation = std::make_shared<TKeyFramedAnimation>("main", 150, 50);
  for (int i = 0; i < 3; ++i) animation->KeyFrames().PushBack(Key(50, i));
  Play(animation);
  EXPECT_EQ(instance->CurrentFrame(), 0);
  EXPECT_EQ(At(49), 0);
  EXPECT_EQ(At(50), 1);
  EXPECT_EQ(At(100), 2);
  EXPECT_TRUE(instance->IsPlaying());
  // Three 50 ms keys fill the 150 ms total: at 150 the last key's time is spent, so the instance
  // stops and stays on frame 2.
  EXPECT_EQ(At(150), 2);
  EXPECT_FALSE(instance->IsPlaying());
  EXPECT_LE(instance->GetProgress(), animation->GetTotalTime());
}

TEST_F(KeyFrameTest, OneUpdatePassesAtMost200Ms) {
  Play(Timeline({Key(100, 0), Key(100, 1), Key(100, 2), Key(100, 3), Key(100, 4), Key(100, 5)}));
  // From 0 to 1000 only 200 ms count, so two 100 ms keys pass and frame 2 shows. Going back from
  // 1000 to 500 adds another 200, which lands on frame 4.
  EXPECT_EQ(At(1000), 2);
  // Time that went backwards counts as a full step too.
  EXPECT_EQ(At(500), 4);
}

TEST_F(KeyFrameTest, APauseKeyFrameRestsOnTheNextUntilResumed) {
  Play(Timeline({Key(100, 0), Key(-1, 1), Key(100, 2)}));
  // The pause key is reached at 100, and the instance rests on the key after it, which is frame 2.
  EXPECT_EQ(At(100), 2);
  EXPECT_TRUE(instance->IsPaused());
  EXPECT_EQ(At(300), 2);
  // Resumed after the update at 300, frame 2's 100 ms run from there: 399 still plays it, and 400
  // ends the timeline.
  instance->SetPaused(false);
  EXPECT_EQ(At(399), 2);
  EXPECT_TRUE(instance->IsPlaying());
  At(400);
  EXPECT_FALSE(instance->IsPlaying());
}

TEST_F(KeyFrameTest, APauseTakenAtClockZeroHolds) {
  Play(Timeline({Key(100, 0), Key(100, 1)}));
  instance->SetPaused(true);
  EXPECT_TRUE(instance->IsPaused());
  EXPECT_EQ(At(150), 0);
  EXPECT_FLOAT_EQ(instance->GetElapsed(), 0.0f);
  instance->SetPaused(false);
  // Only the 100 ms after the resume at 150 count, so frame 0's 100 ms end exactly at 250.
  EXPECT_EQ(At(250), 1);
}

TEST_F(KeyFrameTest, JumpsLoopAndContinueAtTheirTargets) {
  struct TCase {
    const char* label;
    std::vector<T2dKeyFrame> keys;
    std::vector<std::pair<uint32_t, int32_t>> frames;  // time, frame shown
    const char* logLine;
  };
  // In the first case the cycle lasts 200 ms. From 400 the jump to 2000 is capped at 200 ms,
  // reaching 600, which is a whole number of cycles, so frame 0 shows.
  const std::vector<TCase> cases = {
      {"named jump to the first loops",
       {Key(100, 0, "start"), Key(100, 1), Key(0, 2, "", kKeyFrameJumpTo, "start")},
       {{100, 1}, {200, 0}, {300, 1}, {400, 0}, {2000, 0}},
       nullptr},
      {"unknown name loops to 0",
       {Key(100, 0), Key(100, 1), Key(0, 2, "", kKeyFrameJumpTo, "nowhere")},
       {{100, 1}, {200, 0}},
       "Frame name not found: nowhere"},
      {"numeric target 2 is the third key frame",
       {Key(100, 0, "", kKeyFrameJumpTo, "2"), Key(100, 1), Key(100, 2), Key(100, 3)},
       {{0, 2}, {100, 3}},
       nullptr},
      {"a zero-time key frame passes in the update that reaches it",
       {Key(100, 0), Key(0, 1), Key(100, 2)},
       {{100, 2}},
       nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.label);
    Play(Timeline(c.keys));
    for (const auto& [time, frame] : c.frames) {
      SCOPED_TRACE(time);
      EXPECT_EQ(At(time), frame);
    }
    // Each of these cases is still running at its last checked time: the loops keep going, and the
    // zero-time case sits inside its last key.
    EXPECT_TRUE(instance->IsPlaying());
    if (c.logLine != nullptr) {
      EXPECT_TRUE(folder.LogHas(c.logLine));
    }
  }
}

TEST_F(KeyFrameTest, KeyFramesThatCannotPlayOnStopTheInstanceWithALogLine) {
  struct TCase {
    const char* label;
    std::vector<T2dKeyFrame> keys;
    const char* logPart;
  };
  const std::vector<TCase> cases = {
      {"no key frames", {}, "has no key frames"},
      {"zero-time jump cycle",
       {Key(0, 0, "a"), Key(0, 1, "", kKeyFrameJumpTo, "a")},
       "without taking any time"},
      {"pauses in a zero-time cycle",
       {Key(-1, 0, "a"), Key(0, 1, "", kKeyFrameJumpTo, "a")},
       "without taking any time"},
      {"jump past the end", {Key(10, 0), Key(10, 1, "", kKeyFrameJumpTo, "7")},
       "outside its key frames"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.label);
    Play(Timeline(c.keys));
    // Two updates, after which every one of these timelines must have stopped.
    At(100);
    At(200);
    EXPECT_FALSE(instance->IsPlaying());
    EXPECT_TRUE(folder.LogHas(c.logPart));
  }
}

TEST_F(KeyFrameTest, SeekingRestartsTheKeyFramesAndNamesNonZeroOffsets) {
  Play(Timeline({Key(100, 0), Key(100, 1)}));
  EXPECT_EQ(At(250), 1);
  EXPECT_FALSE(instance->IsPlaying());
  instance->Seek(0.0f);
  EXPECT_TRUE(instance->IsPlaying());
  EXPECT_EQ(instance->CurrentFrame(), 0);
  EXPECT_FALSE(folder.LogHas("rewinding"));
  // Seek(0) restarted playback at clock 250, so 350 is 100 ms in, and frame 1 shows.
  EXPECT_EQ(At(350), 1);
  instance->Seek(2.5f);
  EXPECT_TRUE(folder.LogHas(
      "Lumeris doesn't yet support arbitrary time offsets within an animation; rewinding."));
  EXPECT_EQ(instance->CurrentFrame(), 0);
}

TEST_F(KeyFrameTest, ProgressNeverPassesTheTotalTime) {
  auto animation = std::make_shared<TKeyFramedAnimation>("main", 2147483647u, 50);
  animation->KeyFrames().PushBack(Key(50, 0));
  Play(animation);
  At(5000);
  // Progress reads in seconds and follows the clock: 5000 ms give 5.0 under a huge total, but only
  // 0.3 under a 300 ms total.
  EXPECT_FLOAT_EQ(instance->GetProgress(), 5.0f);
  Play(Timeline({Key(50, 0)}, 300));
  At(5000);
  EXPECT_FLOAT_EQ(instance->GetProgress(), 0.3f);
}

// ---------------------------------------------------------- definitions

class AnimationFileTest : public ::testing::Test {
 protected:
  void Write(const std::string& name, const std::string& text) {
    // The text goes into the assets folder byte for byte.
    folder.WriteAsset(name, std::vector<uint8_t>(text.begin(), text.end()));
  }
  // A texture that reads its definition without an image or an atlas.
  std::shared_ptr<TAnimatedTexture> Read(const std::string& path) {
    auto texture = std::make_shared<TAnimatedTexture>(TString(path.c_str()));
    // ReadAnm is chosen whenever ".anm" appears anywhere in the path. The texture is returned even
    // when the read fails, so a test can still check the log.
    read = path.find(".anm") != std::string::npos ? texture->ReadAnm(path.c_str())
                                                  : texture->ReadDefinition(path.c_str());
    return texture;
  }

  TImageFolder folder;
  bool read = false;
};

TEST_F(AnimationFileTest, XmlDefinitionsGiveFramesAnchorsAndTimelines) {
  Write("walk.xml",
        "<anim name='walk' source='walk.fla'>"
        "<img name='walk.png' regx='1' w='64' h='32'/>"
        "<framelist>"
        "<frame x='0' y='0' w='16' h='16' regx='8' regy='9' xform='2 0 0 2 5' alpha='0.5'>"
        "<anchor name='hand' x='3' y='4'/></frame>"
        "<frame x='16' y='0' w='20' h='10'/>"
        "<frame x='36' y='0' w='8' h='30' regx='1'/>"
        "</framelist>"
        "<timeline name='Run' frametime='40' totaltime='400'>"
        "<keyframe frame='1' name='first'/><keyframe frame='3' time='pause'/>"
        "<keyframe/><keyframe jumpto='first' time='0'/></timeline>"
        "<timeline frametime='10'><keyframe frame='2'/></timeline>"
        "</anim>");
  std::shared_ptr<TAnimatedTexture> texture = Read("walk.xml");
  ASSERT_TRUE(read);
  TAnimatedTextureData& d = texture->Data();
  EXPECT_EQ(d.sequenceName, "walk");
  EXPECT_EQ(d.imageName, "walk.png");
  EXPECT_EQ(d.imageRegX, 1);
  EXPECT_EQ(d.imageRegY, 0);  // a missing "regy" reads as 0
  ASSERT_EQ(d.frames.size(), 3u);
  // The widest frame is 20 (among 16, 20 and 8) and the tallest is 30 (among 16, 10 and 30).
  EXPECT_EQ(d.maxFrameWidth, 20);
  EXPECT_EQ(d.maxFrameHeight, 30);
  const TAnimFrame& first = d.frames[0];
  EXPECT_EQ(first.regX, 8);
  EXPECT_EQ(first.regY, 9);
  EXPECT_FLOAT_EQ(first.alpha, 0.5f);
  // Five numbers given: the sixth keeps its default.
  EXPECT_FLOAT_EQ(first.transform[0], 2.0f);
  EXPECT_FLOAT_EQ(first.transform[4], 5.0f);
  EXPECT_FLOAT_EQ(first.transform[5], 0.0f);
  ASSERT_EQ(first.anchors.size(), 1u);
  EXPECT_EQ(first.anchors[0].name, "hand");
  // Missing regx and xform repeat the previous frame's.
  EXPECT_EQ(d.frames[1].regX, 8);
  EXPECT_FLOAT_EQ(d.frames[1].transform[0], 2.0f);
  // The third frame gives regx alone: its regY reads 0 rather than the 9 carried on from the first
  // frame.
  EXPECT_EQ(d.frames[2].regX, 1);
  EXPECT_EQ(d.frames[2].regY, 0);

  // Timelines by name in any letter case; one without a name is "main".
  EXPECT_EQ(d.animations.size(), 2u);
  std::shared_ptr<TKeyFramedAnimation> run = d.animations["run"];
  ASSERT_TRUE(run);
  EXPECT_EQ(d.animations["MAIN"]->GetName(), "main");
  EXPECT_TRUE(folder.LogHas("missing totaltime field"));
  // With totaltime missing, the total is 2147483647 ms, the int32 maximum, which is 2147483.647
  // seconds.
  EXPECT_FLOAT_EQ(d.animations["main"]->GetTotalTime(), 2147483.647f);
  const TKeyFrameList& keys = run->GetKeyFrames();
  ASSERT_EQ(keys.Size(), 4u);
  // The XML's frame='1' is stored as frame 0, and the timeline's frametime of 40 becomes the key's
  // time.
  EXPECT_EQ(keys.At(0).frame, 0);
  EXPECT_EQ(keys.At(0).time, 40);
  // time='pause' is stored as -1, and a keyframe without a frame attribute reads frame -1.
  EXPECT_EQ(keys.At(1).time, -1);
  EXPECT_EQ(keys.At(2).frame, -1);
  EXPECT_EQ(keys.At(3).command, kKeyFrameJumpTo);
  // The jump to the key frame named "first", which sits at index 0, is stored as this text.
  EXPECT_EQ(keys.At(3).target, "0;first");
  EXPECT_EQ(keys.At(3).time, 0);
}

TEST_F(AnimationFileTest, BrokenXmlDefinitionsFailWithTheirMessages) {
  struct TCase {
    const char* text;
    const char* message;
  };
  const std::vector<TCase> cases = {
      {"<anim><framelist><frame/></framelist></anim>",
       "Animation bad.xml does not contain an img node"},
      {"<anim><img/></anim>", "Animation bad.xml does not contain a framelist node"},
      {"<anim><img/><framelist/></anim>", "Animation bad.xml does not contain any frames!"},
      {"<anim><img", "Animation bad.xml could not be read"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.message);
    // The same file name is rewritten for every case; each case's message is distinct, so LogHas
    // finds the line belonging to that case.
    Write("bad.xml", c.text);
    Read("bad.xml");
    EXPECT_FALSE(read);
    EXPECT_TRUE(folder.LogHas(c.message));
  }
}

TEST_F(AnimationFileTest, LuaKeyFramesComeOnlyFromTheAssetsFolder) {
  const std::string text =
      "<anim><img name='a.png'/><framelist><frame w='1' h='1'/></framelist>"
      "<timeline totaltime='10'><keyframe frame='1' lua='Boom()'/></timeline></anim>";
  Write("trusted.xml", text);
  std::shared_ptr<TAnimatedTexture> trusted = Read("trusted.xml");
  ASSERT_TRUE(read);
  EXPECT_EQ(trusted->Data().animations["main"]->GetKeyFrames().At(0).command, kKeyFrameRunLua);

  // Written into the user folder and read through the "user:" prefix: the same Lua key frame is
  // turned into no command, and the read logs that it was ignored.
  std::ofstream(folder.UserPath("evil.xml")) << text;
  std::shared_ptr<TAnimatedTexture> user = Read("user:evil.xml");
  ASSERT_TRUE(read);
  EXPECT_EQ(user->Data().animations["main"]->GetKeyFrames().At(0).command, kKeyFrameNoCommand);
  EXPECT_TRUE(folder.LogHas("Lua key frame ignored"));
}

// Little-endian pieces of an ".anm" file.
class TAnmBytes {
 public:
  TAnmBytes& Tag(const char* tag) {
    // Appends exactly four characters with no terminator.
    bytes.insert(bytes.end(), tag, tag + 4);
    return *this;
  }
  TAnmBytes& Int(int32_t value) {
    // Lowest byte first. The cast to uint32 keeps the shifts of negative values well defined.
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i)));
    return *this;
  }
  TAnmBytes& Float(float value) {
    int32_t bits = 0;
    // The float's bit pattern is copied unchanged and written as an int.
    std::memcpy(&bits, &value, 4);
    return Int(bits);
  }
  TAnmBytes& Str(const std::string& text) {
    // A string is an int32 length followed by its bytes, with no terminator.
    Int(static_cast<int32_t>(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
    return *this;
  }
  std::vector<uint8_t> bytes;
};

TAnmBytes AnmHeader(int32_t version) {
  TAnmBytes b;
  b.Tag("ANIM").Int(0).Int(version).Str("seq").Str("src").Tag("IMGN").Int(1).Int(2).Int(64).Int(32);
  // Only version 1 carries these four floats after the IMGN numbers.
  if (version == 1) b.Float(0).Float(0).Float(0).Float(0);
  b.Str("img.png").Str("");
  return b;
}

void AnmFrame(TAnmBytes& b, int32_t version, int32_t w, float alpha) {
  // Six ints per frame, the fifth being the width passed in and the sixth a height of 10.
  b.Int(3).Int(4).Int(0).Int(0).Int(w).Int(10);
  if (version > 1) b.Float(alpha);
  // A first transform value of kNoTransform gives a frame for which HasTransform is false.
  b.Float(TAnimFrame::kNoTransform).Float(0).Float(0).Float(0).Float(0).Float(0);
  // After the frame name "f" comes an anchor count of 1, then that anchor's two numbers and its
  // name "tip".
  b.Str("f").Int(1).Int(5).Int(6).Str("tip");
}

TEST_F(AnimationFileTest, AnmFilesOfEachVersionAndTheirChecks) {
  SetConfig("animreadoldscript", "1");
  struct TCase {
    const char* label;
    int32_t version;
    bool script;
    size_t animations;
  };
  for (const TCase& c : std::vector<TCase>{{"version 1", 1, false, 1},
                                           {"version 2 with alpha", 2, false, 1},
                                           {"script chunk, no timeline", 2, true, 0}}) {
    SCOPED_TRACE(c.label);
    TAnmBytes b = AnmHeader(c.version);
    b.Tag("FRMS").Int(2);
    AnmFrame(b, c.version, 12, 0.25f);
    AnmFrame(b, c.version, 20, 0.5f);
    if (c.script) b.Tag("SCRP").Str("print()");
    folder.WriteAsset("old.anm", b.bytes);
    std::shared_ptr<TAnimatedTexture> texture = Read("old.anm");
    ASSERT_TRUE(read);
    TAnimatedTextureData& d = texture->Data();
    ASSERT_EQ(d.frames.size(), 2u);
    EXPECT_EQ(d.maxFrameWidth, 20);
    // Version 1 frames carry no alpha, so it reads as 1.0.
    EXPECT_FLOAT_EQ(d.frames[0].alpha, c.version > 1 ? 0.25f : 1.0f);
    EXPECT_FALSE(d.frames[0].HasTransform());
    EXPECT_EQ(d.frames[1].anchors.at(0).name, "tip");
    // The script case ends with no timelines, where the other two cases have one.
    EXPECT_EQ(d.animations.size(), c.animations);
    EXPECT_EQ(d.script, c.script ? "print()" : "");
  }

  // Counts larger than the bytes left are refused before they allocate.
  TAnmBytes huge = AnmHeader(2);
  // A count of 0x7FFFFFFF frames is far more than the bytes that follow, so it is refused with a
  // log line.
  huge.Tag("FRMS").Int(0x7FFFFFFF);
  folder.WriteAsset("huge.anm", huge.bytes);
  Read("huge.anm");
  EXPECT_FALSE(read);
  EXPECT_TRUE(folder.LogHas("the frame count is larger than the file"));
  TAnmBytes longName;
  // The name's length is given as 1000000, but only four bytes follow, so the read fails.
  longName.Tag("ANIM").Int(0).Int(2).Int(1000000).Tag("xxxx");
  folder.WriteAsset("name.anm", longName.bytes);
  Read("name.anm");
  EXPECT_FALSE(read);
  TAnmBytes wrongTag;
  wrongTag.Tag("ANIX");
  folder.WriteAsset("tag.anm", wrongTag.bytes);
  Read("tag.anm");
  EXPECT_FALSE(read);
  SetConfig("animreadoldscript", "0");
}

// Numbers at the ends of int32 are clamped when the definition is read, so
// the bounds and source rectangles made of them never overflow.
TEST_F(AnimationFileTest, FrameNumbersPastTheirRangeAreClampedWhenRead) {
  SetConfig("animreadoldscript", "1");
  TAnmBytes anm = AnmHeader(2);
  anm.Tag("FRMS").Int(1);
  // Int32 extremes in the frame's six numbers, which the read clamps and logs.
  anm.Int(-2147483647 - 1).Int(8).Int(2147483647).Int(0).Int(8).Int(-2147483647 - 1);
  anm.Float(1).Float(TAnimFrame::kNoTransform).Float(0).Float(0).Float(0).Float(0).Float(0);
  anm.Str("f").Int(0);
  folder.WriteAsset("edge.anm", anm.bytes);
  Write("edge.xml",
        "<anim><img name='none.png'/><framelist>"
        "<frame x='2147483647' y='0' w='8' h='-2147483648' regx='-2147483648' regy='8'>"
        "<anchor x='2147483647' y='-2147483648'/></frame>"
        "<frame x='99999999999' y='-99999999999' w='8' h='8'/></framelist>"
        "<timeline totaltime='10'><keyframe frame='-2147483648'/></timeline></anim>");
  for (const char* path : {"edge.xml", "edge.anm"}) {
    SCOPED_TRACE(path);
    std::shared_ptr<TAnimatedTexture> texture = Read(path);
    ASSERT_TRUE(read);
    // Only one frame is written, and the log line calls it "frame 1".
    EXPECT_TRUE(folder.LogHas("frame 1 has numbers out of range; they were clamped"));
    for (int32_t i = 0; i < texture->FrameCount(); ++i) {
      const TRect bounds = texture->GetFrameBounds(i);
      const TRect source = texture->GetFrameSourceRect(i);
      EXPECT_LE(bounds.left, bounds.right);
      EXPECT_LE(bounds.top, bounds.bottom);
      EXPECT_LE(source.left, source.right);
      EXPECT_LE(source.top, source.bottom);
      // Clamping keeps the total bounds within 1 << 25, so they cannot overflow.
      EXPECT_LE(texture->GetTotalBounds().right, 1 << 25);
    }
  }
  // Read again because the loop read edge.anm last.
  std::shared_ptr<TAnimatedTexture> xml = Read("edge.xml");
  // A height of -2147483648 is clamped to 0.
  EXPECT_EQ(xml->Data().frames[0].h, 0);
  // The key's frame stays below -1, so it is not taken for the -1 that a keyframe without a frame
  // attribute reads as.
  EXPECT_LT(xml->Data().animations["main"]->GetKeyFrames().At(0).frame, -1);
  SetConfig("animreadoldscript", "0");
}

}  // namespace
}  // namespace RE50

/*
 * Unit tests for the id-to-file tables, run over a folder of five short written tones with an
 * asset manager and a sound manager. The sound manager runs on a device with no thread, so played
 * instances stay alive until they are stopped or the manager is updated. Each test writes its own
 * XML, then reads it with ReadFile or Load. Choices among an id's files go through ChoiceIndex
 * with a random source that the test fixes with Fixed, and draws_ counts how many picks were made.
 * The tests cover alias chains and their eight-step limit, instance bookkeeping, the Lua PlaySound
 * binding, music restarts and the singletons.
 */
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <climits>
#include <memory>
#include <string>

#include "core/assets/asset_manager.h"
#include "core/lua/script.h"
#include "core/sound/ogg_data_source.h"
#include "core/sound/sound.h"
#include "core/sound/sound_instance.h"
#include "core/sound/sound_manager.h"
#include "game/audio/id_file_table.h"
#include "game/audio/music_table.h"
#include "game/audio/sound_table.h"
#include "platform/host/audio/sound_device.h"
#include "tests/sound/sound_test_support.h"

using RE50::TString;

namespace {

// The tables over a folder of short tones, an asset manager and a sound
// manager on a manual device (no thread): instances play until they are
// killed or the test advances the device.
class SoundTablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RE50::RegisterOggDataSourceBuilder();
    RE50::RegisterSoundAssetKinds(assets_);
    for (const char* name : {"sfx/a.ogg", "sfx/b.ogg", "sfx/c.ogg", "music/one.ogg", "music/two.ogg"}) {
      // Each tone is written with the arguments 22050, 1 and 2205, short enough that a test never
      // waits on a sound.
      folder_.WriteTone(name, 22050, 1, 2205);
    }
    manager_ = std::make_unique<RE50::TSoundManager>(std::make_unique<RE50::TSoundDevice>(), false);
  }
  void TearDown() override { manager_.reset(); }

  void WriteData(const std::string& name, const std::string& xml) {
    folder_.WriteBytes(name, xml);
    // The rescan lets the asset lookup find a file written after the folder was first scanned.
    folder_.Rescan();
  }

  // A random source that answers the given value and counts its draws.
  std::function<int()> Fixed(int value) {
    // The lambda captures this, so draws_ counts every pick across all tables that use this
    // source.
    return [this, value] {
      ++draws_;
      return value;
    };
  }

  std::string Eval(RE50::TScript& script, const std::string& expression) {
    // tostring turns Lua's result into text, so booleans come back as "true" or "false" and nil
    // comes back as "nil".
    script.DoLuaString(("return tostring(" + expression + ")").c_str(), -1, 1);
    return script.PopString().CStr();
  }

  RE50::TSoundTestFolder folder_;
  RE50::TAssetManager assets_;
  std::unique_ptr<RE50::TSoundManager> manager_;
  int draws_ = 0;
};

TEST(IdFileTableTest, TheChoiceIsRPlusOneModNWithoutOverflow) {
  struct Case {
    int r;
    size_t n;
    size_t index;
  };
  // The index is (r + 1) mod n, kept in range for any int. For INT_MAX and 3, 2^31 mod 3 is 2. For
  // INT_MIN and 3, INT_MIN + 1 is -2147483647, whose non-negative remainder mod 3 is 2. For -1 and
  // 4, r + 1 is 0, which gives index 0.
  const Case cases[] = {
      {0, 1, 0},       {12345, 1, 0},   {0, 2, 1},        {1, 2, 0},       {5, 3, 0},
      {INT_MAX, 2, 0},  // 2^31 is even: INT_MAX + 1 would have wrapped to a negative index
      {INT_MAX, 3, 2},  {INT_MAX, 7, 2}, {INT_MAX - 1, 2, 1}, {-1, 4, 0},   {INT_MIN, 3, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TIdFileTable::ChoiceIndex(c.r, c.n), c.index) << c.r << " of " << c.n;
  }
}

TEST_F(SoundTablesTest, EntriesAreReadWhateverTheirTag) {
  WriteData("data/sounds.xml", R"(<?xml version="1.0"?>
    <other/>
    <sounds>
      <sound id="ONE"><file file="sfx/a.ogg"/><file file=""/><file/></sound>
      <anything id="TWO"><f file="sfx/a.ogg"/><g file="sfx/b.ogg"/></anything>
      <sound><file file="sfx/c.ogg"/></sound>
      <sound id=""><file file="sfx/c.ogg"/></sound>
      <sound id="BOTH" alias="ONE"><file file="sfx/c.ogg"/></sound>
      <sound id="ONE"><file file="sfx/c.ogg"/></sound>
    </sounds>)");
  TSoundTable table(nullptr);
  table.ReadFile("data/sounds.xml");
  struct Case {
    int r;
    const char* id;
    const char* file;
  };
  // ONE's files are a (the empty and missing file attributes add nothing) and then c, from its
  // second entry. With r of 0, (0 + 1) mod 2 is 1, which gives c. TWO's list is a, b, so r of
  // INT_MAX gives 2^31 mod 2, which is 0, and picks a.
  const Case cases[] = {
      {0, "ONE", "sfx/c.ogg"},  // an id met twice goes on with its list: a, c
      {1, "ONE", "sfx/a.ogg"},
      {INT_MAX, "TWO", "sfx/a.ogg"},
      {0, "TWO", "sfx/b.ogg"},
      {0, "BOTH", "sfx/c.ogg"},  // an alias beside files keeps only the alias (to ONE)
      {0, "", ""},
      {0, "NONE", ""},
  };
  for (const Case& c : cases) {
    // The source is set again for each case, so each pick sees that case's r.
    table.Ids().SetRandomSource(Fixed(c.r));
    EXPECT_EQ(table.PickFile(c.id), TString(c.file)) << c.id << " r=" << c.r;
  }
  // HasAlias is true for an id that resolves to files, whether or not it is itself an alias.
  EXPECT_TRUE(table.HasAlias("BOTH"));
  EXPECT_FALSE(table.HasAlias("NONE"));
}

TEST_F(SoundTablesTest, AMissingFileOrRootLeavesTheTableEmpty) {
  WriteData("data/wrong.xml", "<music><key id=\"A\"><file file=\"sfx/a.ogg\"/></key></music>");
  TSoundTable table(nullptr);
  // Neither file fills the table: one is absent, and the other's root is music where sounds is
  // expected. Each logs its own error once.
  table.ReadFile("data/none.xml");
  table.ReadFile("data/wrong.xml");
  EXPECT_FALSE(table.HasAlias("A"));
  EXPECT_FALSE(table.Play("A", false));
  EXPECT_EQ(folder_.CountInLog("ERROR: game data data/none.xml could not be read"), 1);
  EXPECT_EQ(folder_.CountInLog("ERROR: game data data/wrong.xml has no <sounds> element"), 1);
}

TEST_F(SoundTablesTest, AliasesAreFollowedAtMostEightSteps) {
  // S0 -> S1 -> ... -> S8 has files: eight steps. L0 -> ... -> L9 has files: nine.
  std::string xml = "<sounds>";
  // Ids S0 to S7 each alias the next and S8 has a file, so S0 is eight alias steps from a file.
  // The L chain has one step more, so L0 fails while L1 stays within the limit.
  for (int i = 0; i < 8; ++i) {
    xml += "<s id=\"S" + std::to_string(i) + "\" alias=\"S" + std::to_string(i + 1) + "\"/>";
  }
  xml += "<s id=\"S8\"><f file=\"sfx/a.ogg\"/></s>";
  for (int i = 0; i < 9; ++i) {
    xml += "<s id=\"L" + std::to_string(i) + "\" alias=\"L" + std::to_string(i + 1) + "\"/>";
  }
  xml += "<s id=\"L9\"><f file=\"sfx/a.ogg\"/></s>";
  xml += "<s id=\"CYCLE\" alias=\"LOOP\"/><s id=\"LOOP\" alias=\"CYCLE\"/>";
  xml += "<s id=\"SELF\" alias=\"SELF\"/><s id=\"LOST\" alias=\"NOWHERE\"/></sounds>";
  WriteData("data/sounds.xml", xml);
  TSoundTable table(nullptr);
  table.ReadFile("data/sounds.xml");

  EXPECT_TRUE(table.HasAlias("S0"));
  EXPECT_EQ(table.PickFile("S0"), TString("sfx/a.ogg"));
  EXPECT_TRUE(table.Play("S0", false));
  // The instance is counted under S0, the id that was asked for, not under S8, which holds the
  // file.
  EXPECT_EQ(table.InstanceCount("S0"), 1u) << "kept under the id asked for";
  EXPECT_TRUE(table.HasAlias("L1")) << "eight steps from L1";
  for (const char* id : {"L0", "CYCLE", "SELF", "LOST"}) {
    EXPECT_FALSE(table.HasAlias(id)) << id;
    EXPECT_FALSE(table.Play(id, false)) << id;
    EXPECT_TRUE(table.PickFile(id).IsEmpty()) << id;
  }
  // CYCLE and LOOP are asked for by HasAlias, Play and PickFile, yet the error is logged only
  // once.
  EXPECT_EQ(folder_.CountInLog("ERROR: sound id CYCLE: its aliases go on past 8 steps (a cycle?); it is not played"), 1)
      << "once, however often it is asked for";
  EXPECT_EQ(folder_.CountInLog("ERROR: sound id L0:"), 1);
  EXPECT_EQ(folder_.CountInLog("ERROR: sound id LOST:"), 0) << "an alias to nothing is no chain fault";
}

TEST_F(SoundTablesTest, PlayKeepsInstancesStopEndsThemUpdateDropsThem) {
  WriteData("data/sounds.xml", R"(<sounds>
      <s id="A"><f file="sfx/a.ogg"/></s>
      <s id="B"><f file="sfx/b.ogg"/></s>
      <s id="GONE"><f file="sfx/missing.ogg"/></s>
    </sounds>)");
  TSoundTable table(nullptr);
  table.ReadFile("data/sounds.xml");
  ASSERT_TRUE(table.Play("A", false));
  // PlaySound adds a second instance under A, beside the one Play made.
  ASSERT_TRUE(table.PlaySound("A"));
  ASSERT_TRUE(table.Play("B", true));
  EXPECT_EQ(table.InstanceCount("A"), 2u);
  EXPECT_EQ(table.InstanceCount("B"), 1u);

  table.Stop("NEVER");
  table.Stop("UNKNOWN-ID");
  // Stopping unknown ids touches nothing, so this update leaves both of A's instances in place.
  table.Update();
  EXPECT_EQ(table.InstanceCount("A"), 2u) << "nothing else stops";

  table.Stop("A");
  EXPECT_EQ(table.InstanceCount("A"), 2u) << "Update drops them, not Stop";
  // Only an update removes stopped instances. B was played with true and, as a loop, is still
  // alive afterwards.
  table.Update();
  EXPECT_EQ(table.InstanceCount("A"), 0u);
  EXPECT_EQ(table.InstanceCount("B"), 1u) << "the loop goes on";

  // Play reports that a file was chosen. The missing file adds no instance and leaves its name in
  // the log.
  EXPECT_TRUE(table.Play("GONE", false)) << "a file was chosen, even if it does not load";
  EXPECT_EQ(table.InstanceCount("GONE"), 0u);
  EXPECT_GE(folder_.CountInLog("sfx/missing.ogg"), 1);
}

TEST_F(SoundTablesTest, PlaySoundIsBoundInLuaUntilTheTableGoes) {
  WriteData("data/sounds.xml", "<sounds><s id=\"A\"><f file=\"sfx/a.ogg\"/></s></sounds>");
  RE50::TScript script;
  auto table = std::make_unique<TSoundTable>(script.GetState());
  table->ReadFile("data/sounds.xml");
  // PlaySound answers false for an id the table does not know.
  EXPECT_EQ(Eval(script, "PlaySound('A')"), "true");
  EXPECT_EQ(Eval(script, "PlaySound('B')"), "false");
  EXPECT_EQ(table->InstanceCount("A"), 1u);
  script.DoLuaString("kept = PlaySound");

  // Once the table is gone, both the global name and the copy the script kept return nothing and
  // log an error each, which makes two log lines.
  table.reset();
  // The parentheses keep only the first value returned, so tostring sees nil.
  EXPECT_EQ(Eval(script, "(PlaySound('A'))"), "nil") << "logs and returns";
  EXPECT_EQ(Eval(script, "(kept('A'))"), "nil") << "a copy a script kept goes dead too";
  EXPECT_EQ(folder_.CountInLog("ERROR: Lua function PlaySound called after its owner was destroyed"), 2);

  // A table that outlives the Lua state leaves it alone when it goes.
  auto script2 = std::make_unique<RE50::TScript>();
  auto late = std::make_unique<TSoundTable>(script2->GetState());
  // The Lua state is destroyed before the table, so the table must go without touching that state.
  script2.reset();
  late.reset();
}

TEST_F(SoundTablesTest, MusicReadsTheFirstEntryAndThenOnlyKeys) {
  WriteData("data/music.xml", R"(<music>
      <first id="A"><f file="music/one.ogg"/></first>
      <song id="B"><f file="music/one.ogg"/></song>
      <key id="C"><f file="music/two.ogg"/></key>
      <key><f file="music/two.ogg"/></key>
      <key id="D" alias="C"><f file="music/one.ogg"/></key>
    </music>)");
  TMusicTable music;
  music.ReadFile("data/music.xml");
  // The first child is read whatever its tag. After it, only key children are read, and others are
  // skipped without ending the list.
  EXPECT_TRUE(music.HasId("A")) << "the first entry, whatever its tag";
  EXPECT_FALSE(music.HasId("B")) << "a second child not tagged key is not read";
  EXPECT_TRUE(music.HasId("C")) << "nor does it end the list";
  EXPECT_TRUE(music.HasId("D"));
  EXPECT_FALSE(music.Play("B", false));
  // D keeps only its alias to C, and C has one file. INT_MAX gives 2^31 mod 1, which is 0.
  music.Ids().SetRandomSource(Fixed(INT_MAX));
  EXPECT_TRUE(music.Play("D", false));
  EXPECT_EQ(music.GetCurrentId(), TString("C"));
  EXPECT_EQ(music.GetCurrentFile(), TString("music/two.ogg"));
}

TEST_F(SoundTablesTest, MusicGoesOnThroughAnAliasAndRestartsAfterStop) {
  WriteData("data/music.xml", R"(<music>
      <key id="TITLE"><f file="music/one.ogg"/><f file="music/two.ogg"/></key>
      <key id="INTRO" alias="TITLE"/>
      <key id="MENU" alias="INTRO"/>
      <key id="LOST" alias="NOWHERE"/>
      <key id="RING" alias="ROUND"/><key id="ROUND" alias="RING"/>
    </music>)");
  TMusicTable music;
  music.ReadFile("data/music.xml");
  music.Ids().SetRandomSource(Fixed(0));

  // MENU leads to INTRO and then to TITLE, whose two files give index (0 + 1) mod 2 = 1, which is
  // two.ogg.
  ASSERT_TRUE(music.Play("MENU", true));
  EXPECT_EQ(music.GetCurrentId(), TString("TITLE")) << "the id the aliases lead to";
  EXPECT_EQ(music.GetCurrentFile(), TString("music/two.ogg")) << "(0 + 1) mod 2";
  const std::shared_ptr<RE50::TSound> first = music.GetCurrentSound();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->GetGroup(), 1) << "the music group";
  // The manager's count reflects new sounds only after an update.
  manager_->Update();
  EXPECT_EQ(manager_->GetPlayingCount(), 1u);

  // Every one of these ids resolves to TITLE, which is already playing, so no file is drawn and
  // the sound stays the same.
  for (const char* again : {"MENU", "INTRO", "TITLE"}) {
    EXPECT_TRUE(music.Play(again, true)) << again;
  }
  EXPECT_EQ(draws_, 1) << "no restart: no new file was chosen";
  EXPECT_EQ(music.GetCurrentSound(), first);
  manager_->Update();
  EXPECT_EQ(manager_->GetPlayingCount(), 1u);

  // Stop clears the current id and file but keeps the sound object. The next update shows nothing
  // playing.
  EXPECT_TRUE(music.Stop());
  EXPECT_TRUE(music.GetCurrentId().IsEmpty());
  EXPECT_TRUE(music.GetCurrentFile().IsEmpty());
  EXPECT_EQ(music.GetCurrentSound(), first) << "the sound is kept until the next Play";
  manager_->Update();
  EXPECT_EQ(manager_->GetPlayingCount(), 0u);
  // With no current id, INTRO starts TITLE again and draws a file, which makes two draws.
  EXPECT_TRUE(music.Play("INTRO", true));
  EXPECT_EQ(draws_, 2) << "after Stop the same id starts again";
  manager_->Update();
  EXPECT_EQ(manager_->GetPlayingCount(), 1u);

  // Each refused id leaves the current music as it was. Only the cycle logs an error, and LOST
  // does not.
  EXPECT_FALSE(music.Play("LOST", true)) << "an alias to an unknown id";
  EXPECT_FALSE(music.Play("RING", true)) << "a cycle ends after eight steps";
  EXPECT_FALSE(music.Play("UNKNOWN", true));
  EXPECT_EQ(music.GetCurrentId(), TString("TITLE")) << "refused ids leave the music playing";
  EXPECT_EQ(folder_.CountInLog("ERROR: music id RING: its aliases go on past 8 steps (a cycle?); it is not played"), 1);
}

TEST_F(SoundTablesTest, TheSingletonsAreMadeOnceAndDestroyed) {
  WriteData("data/sounddata.xml", "<sounds><s id=\"A\"><f file=\"sfx/a.ogg\"/></s></sounds>");
  WriteData("data/musicdata.xml", "<music><key id=\"M\"><f file=\"music/one.ogg\"/></key></music>");
  TSoundTable::Load("data/sounddata.xml");
  TMusicTable::Load("data/musicdata.xml");
  TSoundTable* sound = GetSoundTable();
  TMusicTable* music = GetMusicTable();
  ASSERT_NE(sound, nullptr);
  ASSERT_NE(music, nullptr);
  // A second Load keeps the table made first and does not read the other file, so A and M are
  // still present.
  TSoundTable::Load("data/other.xml");
  TMusicTable::Load("data/other.xml");
  EXPECT_EQ(GetSoundTable(), sound);
  EXPECT_EQ(GetMusicTable(), music);
  EXPECT_TRUE(sound->HasAlias("A"));
  EXPECT_TRUE(music->HasId("M"));
  // With no root window script, the first Load logs that PlaySound is unbound. The second Load
  // logs nothing, because it made no table.
  EXPECT_EQ(folder_.CountInLog("ERROR: no root window script: Lua function PlaySound is not bound"), 1);
  DestroySoundTable();
  DestroyMusicTable();
  // Destroying the tables resets both getters to null, so a later Load could make them again.
  EXPECT_EQ(GetSoundTable(), nullptr);
  EXPECT_EQ(GetMusicTable(), nullptr);
}

}  // namespace

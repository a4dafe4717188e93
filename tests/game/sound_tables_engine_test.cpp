/*
 * Runs the engine once with game hooks that build the sound and music tables over the staged sound
 * data and sounds, and checks that every id in those files plays. IdsOf reads the entry ids
 * straight from the XML, so the list of ids to try does not depend on how the tables parse the
 * files. onInit does all of the playing, onUpdate updates the sound table each frame, and
 * onShutdown destroys both tables. After RunEngine returns, the test checks the Lua answer, the
 * unplayable list, the intro comic's music id, that the sound table is gone and that the log holds
 * no asset or error lines.
 */
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/engine/engine.h"
#include "core/engine/engine_main.h"
#include "core/lua/script.h"
#include "core/sound/sound.h"
#include "core/ui/window_manager.h"
#include "core/ui/window_script.h"
#include "game/audio/music_table.h"
#include "game/audio/sound_table.h"
#include "tests/engine/engine_fixture.h"

using RE50::TString;

namespace {

// The ids of a shipped data file's entries, read here without the tables.
std::vector<std::string> IdsOf(const std::filesystem::path& path, const char* root) {
  std::vector<std::string> ids;
  TiXmlDocument document(path.c_str());
  if (!document.LoadFile()) {
    ADD_FAILURE() << "cannot read " << path;
    return ids;
  }
  // Every child element of the root counts as an entry, whatever its tag.
  for (const TiXmlElement* entry = document.FirstChildElement(root)->FirstChildElement(); entry != nullptr;
       entry = entry->NextSiblingElement()) {
    ids.push_back(entry->Attribute("id"));
  }
  return ids;
}

// The tables as the game makes them at init, over the game's own staged
// data and sounds, on the engine's sound manager with SDL's dummy driver.
class SoundTablesEngineTest : public RE50::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Only the two data files and the sounds folder are copied. A file's parent folder is made
    // first, because copy does not create it.
    const std::filesystem::path staged = RE50_STAGED_ASSETS;
    for (const char* part : {"data/sounddata.xml", "data/musicdata.xml", "sounds"}) {
      std::filesystem::create_directories((AssetsFolder() / part).parent_path());
      std::filesystem::copy(staged / part, AssetsFolder() / part, std::filesystem::copy_options::recursive);
    }
  }
};

TEST_F(SoundTablesEngineTest, TheGamesOwnIdsPlayFromLuaAndFromTheTables) {
  const std::vector<std::string> soundIds = IdsOf(AssetsFolder() / "data/sounddata.xml", "sounds");
  const std::vector<std::string> musicIds = IdsOf(AssetsFolder() / "data/musicdata.xml", "music");
  ASSERT_FALSE(soundIds.empty());
  ASSERT_FALSE(musicIds.empty());
  std::vector<std::string> unplayable;
  std::string luaAnswer;
  TString titleId;

  RE50::GameRecord().quitAfterUpdates = 3;
  // The tables are loaded inside the running engine, where the window manager's script exists, so
  // that Load can bind PlaySound for the Lua call below.
  RE50::GameRecord().onInit = [&] {
    TSoundTable::Load("data/sounddata.xml");
    TMusicTable::Load("data/musicdata.xml");
    RE50::TWindowScript* script = RE50::GetWindowManager(RE50::GetEngine())->GetScript();
    script->DoLuaString("return tostring(PlaySound('SWAPTOKENS'))", -1, 1);
    luaAnswer = script->PopString().CStr();
    for (const std::string& id : soundIds) {
      // Each sound's chosen file is loaded and played directly rather than through the table,
      // because the table's Play reports success even when the chosen file does not load.
      const TString file = GetSoundTable()->PickFile(id.c_str());
      std::shared_ptr<RE50::TSound> sound = RE50::TSound::Get(file, true);
      if (!sound || !sound->Play(false, 0.0f)) {
        unplayable.push_back("sound " + id);
      }
    }
    for (const std::string& id : musicIds) {
      if (!GetMusicTable()->Play(id.c_str(), true) || !GetMusicTable()->GetCurrentSound() ||
          !GetMusicTable()->GetCurrentSound()->Play(false, 0.0f)) {
        unplayable.push_back("music " + id);
      }
    }
    // INTROCOMIC is expected to resolve through its aliases, so the current id is the one they
    // lead to and not the id asked for.
    GetMusicTable()->Play("INTROCOMIC", true);
    titleId = GetMusicTable()->GetCurrentId();
  };
  RE50::GameRecord().onUpdate = [] { GetSoundTable()->Update(); };
  RE50::GameRecord().onShutdown = [] {
    DestroySoundTable();
    DestroyMusicTable();
  };
  EXPECT_EQ(RunEngine(""), 0);
  EXPECT_EQ(luaAnswer, "true");
  // The streamed message is only evaluated when the expectation fails, so front() is only reached
  // when the list is not empty.
  EXPECT_TRUE(unplayable.empty()) << unplayable.front();
  EXPECT_EQ(titleId, TString("TITLE")) << "the intro comic's music is the title's";
  EXPECT_EQ(GetSoundTable(), nullptr);
  const std::vector<std::string> log = LogMessages();
  EXPECT_EQ(RE50::IndexOfPrefix(log, "Sound asset not found"), -1);
  // IndexOfPrefix gives -1 when no line matches. The max keeps the index at 0 or above, and the
  // message is only built on failure.
  EXPECT_EQ(RE50::IndexOfPrefix(log, "ERROR"), -1) << log[std::max(0, RE50::IndexOfPrefix(log, "ERROR"))];
}

}  // namespace

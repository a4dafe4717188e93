/*
 * Tests the game session through its C++ calls and the Lua functions it registers: making,
 * choosing, renaming and deleting players, per-player data and settings in the players' store,
 * volumes and the flash file, game modes and medals, display settings, and the life of the Lua
 * functions. Each TEST_F runs its body inside the fixture's RunInGame, which hands over the live
 * session. Run executes script text, and Lua returns a script's result as a string. Some tests
 * read the store file between runs to tell whether a step wrote it. The last two tests check
 * SetDefaultSettings against the config alone, with no session.
 */
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "core/engine/engine.h"
#include "core/files/file.h"
#include "core/files/name_map.h"
#include "core/prefs/prefs_db.h"
#include "core/lua/script.h"
#include "core/settings/settings.h"
#include "core/sound/sound_manager.h"
#include "core/ui/modal_window.h"
#include "core/ui/string_table.h"
#include "core/ui/window_manager.h"
#include "core/ui/window_script.h"
#include "game/data/player_data.h"
#include "game/session/app_state.h"
#include "game/session/default_settings.h"
#include "game/session/game_session.h"
#include "tests/game/game_fixture.h"
#include "tests/support/small_disk.h"

using RE50::TString;

namespace {

class GameSessionTest : public GameTest {
 protected:
  // Resolves the "user:" name with ResolvePath and returns the file's raw bytes, so tests can
  // compare the store before and after a step.
  static std::string ReadUserFile(const char* name) {
    return ReadFile(RE50::ResolvePath(name, false).CStr());
  }
  // The players' store's file change counter (SQLite's, big-endian at byte
  // 24): one more for every transaction that wrote the store.
  static uint32_t StoreWrites() {
    const std::string bytes = ReadUserFile("user:prefsdb.dat");
    uint32_t count = 0;
    // Folds bytes 24 to 27 big-endian: 00 00 01 02 gives 258. A file shorter than 28 bytes folds
    // only the bytes it has, so an empty result gives 0.
    for (size_t i = 24; i < 28 && i < bytes.size(); ++i) count = (count << 8) | static_cast<uint8_t>(bytes[i]);
    return count;
  }
};

// Each start selects the stored player again; the store is not written for
// that (a commit waits for the disk, before the title's first picture).
TEST_F(GameSessionTest, AStartSelectsTheStoredPlayerWithoutWritingTheStore) {
  // Ann, the only player, lands in slot 0 and becomes current.
  RunInGame([&](TGameSession& session) {
    Run("CreateNewUser('Ann')");
    EXPECT_EQ(session.GetCurrentUser(), 0);
  });
  // Read between runs, so the count includes every transaction of the first run, her creation
  // among them.
  const uint32_t written = StoreWrites();
  ASSERT_GT(written, 0u);
  // A second run starts the game again; picking Ann up from the store must leave the counter where
  // it was.
  RunInGame([&](TGameSession& session) {
    EXPECT_EQ(session.GetCurrentUser(), 0);
    EXPECT_EQ(session.GetCurrentUserName(), TString("Ann"));
    EXPECT_EQ(StoreWrites(), written);
    // -1 means no player; choosing it costs exactly one transaction at once.
    session.SelectUser(-1);
    EXPECT_EQ(session.GetCurrentUser(), -1);
    EXPECT_EQ(StoreWrites(), written + 1) << "a change of player is written at once";
  });
  // A third start shows that the -1 choice was kept.
  RunInGame([&](TGameSession& session) { EXPECT_EQ(session.GetCurrentUser(), -1); });
}

TEST_F(GameSessionTest, PlayersAreMadeSelectedAndDeletedFromLua) {
  std::filesystem::path store;
  RunInGame([&](TGameSession& session) {
    store = RE50::ResolvePath("user:prefsdb.dat", false).CStr();
    EXPECT_EQ(Lua("GetNumUsers()"), "0");
    EXPECT_EQ(session.GetCurrentUser(), -1);
    Run("CreateNewUser('Ann') CreateNewUser('Bob')");
    // Bob turns his sound down; a new player still starts at 750, 750, 0.
    session.GetPrefs()->SetInt("soundlevel", 100, RE50::TPrefsDB::kCurrentUser, true);
    session.GetPrefs()->SetInt("soundoff", 1, RE50::TPrefsDB::kCurrentUser, true);
    Run("CreateNewUser('Cy')");
    EXPECT_EQ(Lua("GetNumUsers()"), "3");
    EXPECT_EQ(session.GetCurrentUser(), 2);
    EXPECT_EQ(session.GetCurrentUserName(), TString("Cy"));
    // Reads by slot number (2, Cy) show that the defaults do not come from Bob's row.
    EXPECT_EQ(session.GetPrefs()->GetInt("soundlevel", -1, 2), 750);
    EXPECT_EQ(session.GetPrefs()->GetInt("musiclevel", -1, 2), 750);
    EXPECT_EQ(session.GetPrefs()->GetInt("soundoff", -1, 2), 0);
    // The name check is case-sensitive: "Bob" is in use, "bob" is not.
    EXPECT_EQ(Lua("IsNameInUse('Bob')"), "true");
    EXPECT_EQ(Lua("IsNameInUse('bob')"), "false");

    // -1, the count 3 and -2 all lie outside slots 0 to 2; each call must change neither the count
    // nor the choice.
    for (const char* outside : {"DeleteUser(-1)", "DeleteUser(3)", "DeleteUser(-2)"}) {
      Run(outside);
      EXPECT_EQ(Lua("GetNumUsers()"), "3") << outside;
      EXPECT_EQ(session.GetCurrentUser(), 2) << outside;
    }
    // Deleting Ann shifts Bob to 0 and Cy to 1, and Cy stays current in her new slot.
    Run("DeleteUser(0)");
    EXPECT_EQ(Lua("GetNumUsers()"), "2");
    EXPECT_EQ(session.GetCurrentUser(), 1) << "the new last slot";
    EXPECT_EQ(session.GetUserName(0), TString("Bob"));
    EXPECT_EQ(Lua("IsNameInUse('Ann')"), "false");

    Run("SetCurrentUser(0)");
    EXPECT_EQ(session.GetCurrentUserName(), TString("Bob"));
    Run("SetCurrentUser(5)");
    EXPECT_EQ(session.GetCurrentUser(), 0) << "a slot past the count selects nothing";
    Run("ChangeCurrentUserName('Bea')");
    EXPECT_EQ(session.GetUserName(0), TString("Bea"));

    // Any negative slot is stored as -1 in the install-wide globals.
    session.SelectUser(-2);
    EXPECT_EQ(session.GetPrefs()->GetInt("curuser", 99, RE50::TPrefsDB::kInstallGlobals), -1)
        << "no negative slot but -1 is stored";
    // Bea is current at 0; two deletes at slot 0 remove both remaining players, and the last
    // delete leaves no player current.
    Run("SetCurrentUser(0) DeleteUser(0) DeleteUser(0)");
    EXPECT_EQ(Lua("GetNumUsers()"), "0");
    EXPECT_EQ(session.GetCurrentUser(), -1) << "the last one gone";
    // Having no players left does not end the game.
    EXPECT_EQ(Lua("IsGameOver()"), "false");
  });
  // Checked after the run; the mode bits masked by perms::all must be exactly owner read and
  // write.
  ASSERT_TRUE(std::filesystem::exists(store));
  EXPECT_EQ(std::filesystem::status(store).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
      << "the players' store is theirs alone";
}

// Whoever asks for a player (the chooser's script, the game's own code),
// none is made with a name the chooser's name box would refuse: empty, only
// blanks, or a player's name already once the blanks around it are gone.
// The comparison is the name box's own: exact, so another case is another
// name.
TEST_F(GameSessionTest, NoPlayerIsMadeWithoutANameOrWithANameInUse) {
  // Each case feeds one Lua literal to CreateNewUser while Ann and Bob exist. The C++ "\\t"
  // becomes a Lua escape, so the third case is every whitespace kind. "'  Cy  '" is stored trimmed
  // as "Cy".
  struct TCase {
    const char* lua;   // the name as a Lua literal
    const char* made;  // the name stored; "" when none is made
  } const cases[] = {
      {"''", ""}, {"'   '", ""}, {"' \\t\\n\\r\\v\\f'", ""}, {"'Ann'", ""},
      {"'  Ann '", ""}, {"'Bob\\t'", ""}, {"'ann'", "ann"}, {"'  Cy  '", "Cy"},
  };
  RunInGame([&](TGameSession& session) {
    for (const TCase& c : cases) {
      SCOPED_TRACE(c.lua);
      while (session.GetNumUsers() > 0) session.DeleteUser(0);
      // Every case starts from Ann in slot 0 and Bob in slot 1 with Ann current, so slot 2 exists
      // only if the case makes a player.
      ASSERT_TRUE(session.CreateNewUser("Ann"));
      ASSERT_TRUE(session.CreateNewUser("Bob"));
      session.SetCurrentUser(0);
      // An empty expected name marks a refused case.
      const bool made = *c.made != '\0';
      EXPECT_EQ(Lua("CreateNewUser(" + std::string(c.lua) + ")"), made ? "true" : "false");
      EXPECT_EQ(session.GetNumUsers(), made ? 3 : 2);
      EXPECT_STREQ(session.GetCurrentUserName().CStr(), made ? c.made : "Ann")
          << "the new player, else the one current before";
      // For a refused case there is no slot 2, and the name read back must be empty.
      EXPECT_STREQ(session.GetUserName(2).CStr(), c.made);
    }
    // The game's own code is refused alike, and the log says why.
    EXPECT_FALSE(session.CreateNewUser(" Bob"));
    EXPECT_EQ(session.GetNumUsers(), 3);
    const std::vector<std::string> log = LogMessages();
    // The log quotes the name after trimming.
    EXPECT_NE(std::find(log.begin(), log.end(), "CreateNewUser: \"Bob\" is a player's name already; no player is made"),
              log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "CreateNewUser: no player is made without a name"), log.end());
  });
}

// Removing a player who is not current leaves the current one current, in
// the slot he moves to, and none current when none was; removing the current
// player selects the one before him, or the last one.
TEST_F(GameSessionTest, RemovingAnotherPlayerKeepsTheCurrentOne) {
  // Slot current before, slot removed, expected current slot after, and expected current name.
  struct TCase {
    int32_t current;
    int32_t removed;
    int32_t slotAfter;
    const char* currentAfter;
  } const cases[] = {
      {3, 1, 2, "Dee"}, {1, 3, 1, "Bob"}, {0, 2, 0, "Ann"}, {2, 0, 1, "Cy"},
      {2, 2, 1, "Bob"}, {0, 0, 2, "Dee"}, {-1, 1, -1, ""},
  };
  RunInGame([&](TGameSession& session) {
    for (const TCase& c : cases) {
      SCOPED_TRACE(testing::Message() << "current " << c.current << ", removed " << c.removed);
      while (session.GetNumUsers() > 0) session.DeleteUser(0);
      for (const char* name : {"Ann", "Bob", "Cy", "Dee"}) session.CreateNewUser(name);
      // Traces: {3,1} moves Dee from 3 to 2 and keeps her; {2,2} removes current Cy and picks Bob
      // at 1, the one before; {0,0} removes Ann with no one before her and picks the last, Dee,
      // now at 2; {-1,1} keeps none.
      session.SetCurrentUser(c.current);
      session.DeleteUser(c.removed);
      EXPECT_EQ(session.GetNumUsers(), 3);
      EXPECT_EQ(session.GetCurrentUser(), c.slotAfter);
      EXPECT_EQ(session.GetCurrentUserName(), TString(c.currentAfter));
      // The store's "name" for the current player must agree with the session's own choice.
      EXPECT_EQ(session.GetPrefs()->GetValue("name", "", RE50::TPrefsDB::kCurrentUser), TString(c.currentAfter))
          << "the store's current player";
    }
  });
}

// A wrong Lua type is never read as 0, "" or false where that acts on the
// wrong thing: nothing happens and the log says why.
TEST_F(GameSessionTest, WrongArgumentTypesDeleteSelectAndSetNothing) {
  RunInGame([&](TGameSession& session) {
    // The player data whose relaxed flag the rejected calls must leave alone.
    TPlayerData* player = CreatePlayerData();
    Run("CreateNewUser('Ann') CreateNewUser('Bob') SetRelaxed(true)");
    ASSERT_TRUE(player->IsRelaxed());
    // The store's bytes before the calls; every rejected call must leave the file identical.
    const std::string store = ReadUserFile("user:prefsdb.dat");
    // Each call gives a missing, nil, string, boolean, table, fractional or far-too-large value
    // where a slot, flag, name, score or mode is expected; "'0'" counts as a string even though it
    // looks numeric.
    const char* calls[] = {
        "DeleteUser()", "DeleteUser(nil)", "DeleteUser('not a slot')", "DeleteUser('0')", "DeleteUser(true)",
        "DeleteUser({})", "DeleteUser(0.5)", "DeleteUser(2^40)", "SetCurrentUser('0')", "SetCurrentUser()",
        "SetRelaxed()", "SetRelaxed('x')", "SetRelaxed({})", "SetRelaxed(0.5)", "CreateNewUser()",
        "CreateNewUser(5)", "CreateNewUser({})", "ChangeCurrentUserName()", "ChangeCurrentUserName(7)",
        "LogHighScore()", "LogHighScore('900')", "LogHighScore(900, 'yes')", "LogHighScore(1.5)",
        "SetCurrentGameMode()", "SetCurrentGameMode('1')",
    };
    for (const char* call : calls) {
      Run(call);
      EXPECT_EQ(Lua("GetNumUsers()"), "2") << call;
      // Bob, made last, stays current in slot 1.
      EXPECT_EQ(session.GetCurrentUser(), 1) << call;
      EXPECT_EQ(session.GetUserName(1), TString("Bob")) << call;
      EXPECT_TRUE(player->IsRelaxed()) << call;
      // No medal means none of the rejected LogHighScore calls recorded anything.
      EXPECT_EQ(Lua("NumEarnedMedals()"), "0") << call;
      EXPECT_EQ(session.GetGameMode(), 0) << call;
      EXPECT_EQ(ReadUserFile("user:prefsdb.dat"), store) << call;
    }
    // A string index to GetMedalName gives an empty answer.
    EXPECT_EQ(Lua("GetMedalName('0')"), "");
    const std::vector<std::string> log = LogMessages();
    EXPECT_NE(std::find(log.begin(), log.end(), "ERROR: DeleteUser needs a slot number; nothing is done"), log.end());
    // The right types still work: booleans and whole numbers for the flag.
    Run("SetRelaxed(false)");
    EXPECT_FALSE(player->IsRelaxed());
    // A whole number 1 is taken as true for the flag.
    Run("SetRelaxed(1) LogHighScore(900)");
    EXPECT_TRUE(player->IsRelaxed());
    // A valid slot still deletes after all the rejections.
    Run("DeleteUser(1)");
    EXPECT_EQ(Lua("GetNumUsers()"), "1");
  });
}

// Each player keeps his own progress and mode: a new one starts with three
// lives against the clock, choosing a player loads his, another
// play-through counts a win.
TEST_F(GameSessionTest, PlayerDataIsKeptPerPlayerThroughTheSession) {
  RunInGame([&](TGameSession& session) {
    TPlayerData* player = CreatePlayerData();
    // With no players, a reset counts no win.
    Run("ResetCurrentUser()");
    EXPECT_EQ(player->GetWins(), 0) << "no users: nothing";
    Run("CreateNewUser('Ann')");
    EXPECT_EQ(player->GetLives(), 3);
    Run("SetRelaxed(1)");
    // The relaxed flag is written into the player's XML as an attribute.
    EXPECT_NE(session.GetPlayerDataXml().FindString("relaxed=\"1\""), -1) << session.GetPlayerDataXml().CStr();
    player->SetLives(17);
    // Saving puts Ann's 17 lives into her stored text, which choosing her later reads back.
    player->Save();
    Run("CreateNewUser('Bob')");
    EXPECT_EQ(player->GetLives(), 3);
    // Relaxed play was Ann's choice: Bob plays against the clock.
    EXPECT_FALSE(player->IsRelaxed());
    EXPECT_NE(session.GetPlayerDataXml().FindString("relaxed=\"0\""), -1) << session.GetPlayerDataXml().CStr();
    Run("SetCurrentUser(0)");
    EXPECT_EQ(player->GetLives(), 17);
    EXPECT_TRUE(player->IsRelaxed());
    // A nonzero game state that the reset must clear.
    session.SetUserGameState(4);
    Run("ResetCurrentUser()");
    // The reset starts a new play-through: lives return to 3 and wins rise by one.
    EXPECT_EQ(player->GetLives(), 3);
    EXPECT_EQ(player->GetWins(), 1);
    EXPECT_TRUE(player->IsRelaxed()) << "her choice stays for her next play-through";
    EXPECT_EQ(session.GetUserGameState(), 0);
    // Leaving Ann and choosing her again reloads her from the store, so the win count shows what
    // was saved.
    Run("SetCurrentUser(1) SetCurrentUser(0)");
    EXPECT_EQ(player->GetWins(), 1) << "the win was saved";
    // Pairs with CreatePlayerData at the start of this run.
    DestroyPlayerData();
  });
}

// A player's stored text cut short, or damaged in the middle (an attribute
// without its "=", after the player's tag or in it after his lives and
// wins): choosing him takes his own lives, read from the part before the
// damage, not those of the player before, and the damaged text survives the
// next save.
TEST_F(GameSessionTest, CutPlayerDataIsReadAsFarAsItGoesAndKeptAside) {
  // Each text holds lives 80, relaxed 0 and wins 2 before its damage: cut off inside an attribute,
  // a plan attribute without "=", and a player attribute without a value after the wins.
  const char* const damagedTexts[] = {
      "<player version=\"1\" lives=\"80\" relaxed=\"0\" wins=\"2\" /><plans><PLAN ID=\"lair\" st",
      "<player version=\"1\" lives=\"80\" relaxed=\"0\" wins=\"2\" /><plans><PLAN ID \"lair\" /></plans>",
      "<player version=\"1\" lives=\"80\" relaxed=\"0\" wins=\"2\" levellosses /><plans><PLAN ID=\"lair\" /></plans>",
  };
  RunInGame([&](TGameSession& session) {
    TPlayerData* player = CreatePlayerData();
    // Each text goes to a player of its own, followed by another player.
    int32_t owner = 0;
    for (const char* text : damagedTexts) {
      SCOPED_TRACE(text);
      Run("CreateNewUser('Ann" + std::to_string(owner) + "')");
      const TString damaged(text);
      session.SetPlayerDataXml(damaged);
      Run("CreateNewUser('Bob" + std::to_string(owner) + "')");
      player->SetLives(8);
      player->SetRelaxed(true);
      // Bob saves 8 lives and relaxed play, the opposite of Ann's values, so any value that stays
      // over from him shows up in the checks below.
      player->Save();
      Run("SetCurrentUser(" + std::to_string(owner) + ")");
      EXPECT_EQ(player->GetLives(), 80);
      EXPECT_FALSE(player->IsRelaxed());
      EXPECT_EQ(player->GetWins(), 2);
      // The damaged text is kept, unchanged, under "damagedplayerdata" for its owner only; Bob's
      // slot has none.
      EXPECT_EQ(session.GetPrefs()->GetValue("damagedplayerdata", "", owner), damaged);
      EXPECT_EQ(session.GetPrefs()->GetValue("damagedplayerdata", "", owner + 1), TString(""));
      // The save rewrites Ann's player text from the values read, while the kept damaged copy
      // remains next to it.
      player->Save();
      EXPECT_NE(session.GetPlayerDataXml().FindString("lives=\"80\""), -1) << session.GetPlayerDataXml().CStr();
      EXPECT_EQ(session.GetPrefs()->GetValue("damagedplayerdata", "", owner), damaged) << "kept past the save";
      owner += 2;
    }
    DestroyPlayerData();
  });
}

// The flash file is written at every volume change: on a full disk each
// write fails, and the log says so once, with the count as the engine ends.
// The disk has run out of file names, so the log (made before) still grows.
TEST_F(GameSessionTest, AFlashFileThatCannotBeWrittenIsLoggedOnceAndCountedAtExit) {
  // Mounts a 16 MB file system limited to 64 inodes at XDG_DATA_HOME; without the rights to mount,
  // the test is skipped.
  RE50::TSmallDisk disk(std::getenv("XDG_DATA_HOME"), "16m,nr_inodes=64");
  if (!disk.Mounted()) GTEST_SKIP() << "mounting a small file system needs root";
  std::string flashFile;
  RunInGame([&](TGameSession& session) {
    Run("CreateNewUser('Ann')");
    flashFile = RE50::ResolvePath("user:flashvolume.xml", false).CStr();
    // Called after Ann is made, so the store and the log exist before the disk is full.
    ASSERT_TRUE(disk.TakeAllNames());
    // Five volume changes, each of which tries to write the flash file.
    for (int i = 0; i < 5; ++i) session.ApplyVolumes();
  });
  // One line from the save with the resolved path and the system error, one from the game with the
  // "user:" name.
  const std::string saveLine =
      "ERROR: could not save " + flashFile + ": creating a temporary file failed (No space left on device)";
  const std::string gameLine = "ERROR: could not write user:flashvolume.xml";
  const std::vector<std::string> log = LogMessages();
  std::string flashLines;
  // Gathers the flash file's lines for the failure message only.
  for (const std::string& line : log) {
    if (line.find("flashvolume") != std::string::npos) flashLines += line + "\n";
  }
  for (const std::string& line : {saveLine, gameLine}) {
    EXPECT_EQ(std::count(log.begin(), log.end(), line), 1) << line << "\nthe log on the flash file:\n" << flashLines;
    // The count summary comes as the engine ends, after RunInGame returns, so it must stand at or
    // after the first line.
    EXPECT_GE(RE50::IndexOf(log, line + " (logged once; it came 5 times)"), RE50::IndexOf(log, line)) << line;
  }
}

TEST_F(GameSessionTest, VolumesFollowThePlayerAndReachTheFlashFile) {
  RunInGame([](TGameSession& session) {
    Run("CreateNewUser('Ann')");
    RE50::TSoundManager* sound = RE50::TSoundManager::Instance();
    ASSERT_NE(sound, nullptr);
    struct Case {
      int32_t level;
      float volume;
      const char* percent;
    };
    // Level to sound-group volume and percent text: 50 gives 0.05 and "5", 1000 gives 1.0 and
    // "100", while 40 and 49 give silence.
    const Case cases[] = {{40, 0.0f, "0"}, {49, 0.0f, "0"}, {50, 0.05f, "5"}, {1000, 1.0f, "100"}};
    for (const Case& c : cases) {
      session.GetPrefs()->SetInt("soundlevel", c.level, RE50::TPrefsDB::kCurrentUser, true);
      session.ApplyVolumes();
      EXPECT_FLOAT_EQ(sound->GetGroupVolume(0), c.volume) << c.level;
      // The string table holds the percent text that goes to the flash file.
      EXPECT_EQ(RE50::GetStringTable()->RawText("FLASH_soundvolume"), TString(c.percent)) << c.level;
    }
    session.GetPrefs()->SetInt("musiclevel", 500, RE50::TPrefsDB::kCurrentUser, true);
    session.ApplyVolumes();
    // musiclevel 500 gives "50", and soundlevel is still 1000 from the last case, so "100"; the
    // file must match exactly, trailing tabs included.
    EXPECT_EQ(ReadUserFile("user:flashvolume.xml"),
              "<Row>\n"
              "<Cell ss:StyleID=\"s21\"><Data ss:Type=\"String\">FLASH_musicvolume</Data></Cell>\n"
              "<Cell ss:StyleID=\"s21\"><Data ss:Type=\"String\">50</Data></Cell>\n"
              "</Row>\n"
              "<Row>\n"
              "<Cell ss:StyleID=\"s21\"><Data ss:Type=\"String\">FLASH_soundvolume</Data></Cell>\n"
              "<Cell ss:StyleID=\"s21\"><Data ss:Type=\"String\">100</Data></Cell>\n"
              "</Row>\n"
              "<Row>\n"
              "<Cell ss:StyleID=\"s21\"><Data ss:Type=\"String\">FLASH_soundmuted</Data></Cell>\n"
              "<Cell ss:StyleID=\"s21\"><Data ss:Type=\"String\">0</Data></Cell>\n"
              "</Row>\n"
              "<Row>\n"
              "<Cell ss:StyleID=\"s21\"><Data ss:Type=\"String\">FLASH_fullvolume</Data></Cell>\n"
              "<Cell ss:StyleID=\"s21\"><Data ss:Type=\"String\">100</Data></Cell>\n"
              "</Row>\n"
              "\t\t");

    // Muting sets the master volume to 0, and the flash texts report effective volumes, so music
    // reads 0 while muted.
    Run("ToggleSoundMute()");
    EXPECT_TRUE(session.IsSoundOff());
    EXPECT_FLOAT_EQ(sound->GetMasterVolume(), 0.0f);
    EXPECT_EQ(RE50::GetStringTable()->RawText("FLASH_soundmuted"), TString("1"));
    EXPECT_EQ(RE50::GetStringTable()->RawText("FLASH_musicvolume"), TString("0")) << "effective volumes";
    // Setting the sound again while muted keeps the master volume at 0.
    Run("SetSound()");
    EXPECT_FLOAT_EQ(sound->GetMasterVolume(), 0.0f);
    // Unmuting restores the master volume to full.
    Run("ToggleSoundMute()");
    EXPECT_FALSE(session.IsSoundOff());
    EXPECT_FLOAT_EQ(sound->GetMasterVolume(), 1.0f);
  });
}

TEST_F(GameSessionTest, GameModesAndIdTexts) {
  RunInGame([](TGameSession& session) {
    EXPECT_EQ(session.GetGameMode(), 0);
    Run("SetCurrentGameMode(1)");
    EXPECT_EQ(session.GetGameMode(), 1);
    // Only modes 0 and 1 are accepted; 2 and -1 leave mode 1 in place.
    for (const char* ignored : {"SetCurrentGameMode(2)", "SetCurrentGameMode(-1)"}) {
      Run(ignored);
      EXPECT_EQ(session.GetGameMode(), 1) << ignored;
    }
    struct Case {
      const char* call;
      const char* answer;
    };
    // Medal names exist for indices 0 and 1 only; with no player there is no earned medal, so
    // GetMedalName(0) is empty and the count is 0.
    const Case cases[] = {
        {"GetZTMedalName(-1)", ""},  {"GetZTMedalName(2)", ""}, {"GetZTMedalName(0)", "lumeris_medal1"},
        {"GetZTMedalName(1)", "lumeris_medal2"}, {"GetZTGameModeName(1)", "lumeris_gamemode2"},
        {"GetZTGameModeName(7)", ""}, {"GetMedalName(0)", ""}, {"GetMedalType(3)", "0"},
        {"NumEarnedMedals()", "0"},
    };
    for (const Case& c : cases) {
      EXPECT_EQ(Lua(c.call), c.answer) << c.call;
    }
    // This high score earns Ann one medal, and its name is the first medal name.
    Run("CreateNewUser('Ann') LogHighScore(700, true, false)");
    EXPECT_EQ(Lua("NumEarnedMedals()"), "1");
    EXPECT_EQ(Lua("GetMedalName(0)"), "lumeris_medal1");
    EXPECT_EQ(Lua("GetMedalGameData(0)"), "12345");
  });
}

TEST_F(GameSessionTest, QuitToMainMenuClosesEverythingAboveTheScreen) {
  RunInGame([](TGameSession& session) {
    // Applying the display puts the screen window at the bottom of the modal stack.
    session.ApplyDisplaySettings();
    RE50::TWindowManager* manager = RE50::GetWindowManager(RE50::GetEngine());
    ASSERT_NE(manager->GetTopModal(), nullptr) << "the display installs the screen";
    RE50::TModalWindow* screen = manager->GetTopModal();
    Run("QuitToMainMenu()");
    EXPECT_EQ(manager->GetTopModal(), screen) << "only the screen: nothing closes";
    manager->PushModal(new RE50::TModalWindow("first"));
    manager->PushModal(new RE50::TModalWindow("second"));
    // QuitToMainMenu pops both pushed windows and stops at the screen.
    Run("QuitToMainMenu()");
    EXPECT_EQ(manager->GetTopModal(), screen);
  });
}

TEST_F(GameSessionTest, TheDisplayIsSetFromThePreferences) {
  // Read before the run so that any interruption counted inside it shows as a difference.
  const int32_t interrupts = gInterruptCount;
  RunInGame([&](TGameSession& session) {
    RE50::TPrefsDB& prefs = *session.GetPrefs();
    // With full screen off in the install-wide globals, the display is an 800 by 600 window with
    // vsync "0".
    prefs.SetInt("fullscreen", 0, RE50::TPrefsDB::kInstallGlobals, true);
    session.ApplyDisplaySettings();
    EXPECT_FALSE(session.IsFullScreen());
    EXPECT_EQ(RE50::GetConfig("vsync", ""), TString("0")) << "vertical sync only in full screen";
    int32_t width = 0;
    int32_t height = 0;
    // Null pointers skip the other mode fields; only width and height are asked for.
    RE50::GetEngine()->GetDisplayMode(&width, &height, nullptr, nullptr, nullptr);
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);

    // Letterbox until the player switches it off; what was stored is kept.
    EXPECT_TRUE(session.IsLetterbox()) << "nothing stored yet";
    // The toggle reports success and stores the new value at once.
    EXPECT_EQ(Lua("ToggleLetterbox()"), "true");
    EXPECT_FALSE(session.IsLetterbox());
    EXPECT_EQ(prefs.GetInt("letterbox", -1, RE50::TPrefsDB::kInstallGlobals), 0);
    EXPECT_EQ(gInterruptCount, interrupts) << "a letterbox switch is no interruption";
    session.ApplyDisplaySettings();
    EXPECT_FALSE(session.IsLetterbox()) << "a stored 0";
    EXPECT_EQ(Lua("ToggleLetterbox()"), "true");
    EXPECT_EQ(prefs.GetInt("letterbox", -1, RE50::TPrefsDB::kInstallGlobals), 1);
    session.ApplyDisplaySettings();
    EXPECT_TRUE(session.IsLetterbox()) << "a stored 1";

    // ToggleFullScreen may refuse; only when it succeeds are the stored 1 and vsync "1" checked,
    // and then it switches back.
    if (Lua("ToggleFullScreen()") == "true") {
      EXPECT_TRUE(session.IsFullScreen());
      EXPECT_EQ(prefs.GetInt("fullscreen", -1, RE50::TPrefsDB::kInstallGlobals), 1);
      EXPECT_EQ(RE50::GetConfig("vsync", ""), TString("1"));
      EXPECT_EQ(Lua("ToggleFullScreen()"), "true");
      EXPECT_FALSE(session.IsFullScreen());
    } else {
      EXPECT_EQ(prefs.GetInt("fullscreen", -1, RE50::TPrefsDB::kInstallGlobals), 0) << "refused: nothing stored";
    }
    // Whether it switches or refuses, the full-screen attempt counts at least one interruption,
    // unlike the letterbox toggles.
    EXPECT_GE(gInterruptCount, interrupts + 1);
    // The display is windowed on either branch, so saving stores 0.
    session.SaveFullScreen();
    EXPECT_EQ(prefs.GetInt("fullscreen", -1, RE50::TPrefsDB::kInstallGlobals), 0);
  });
}

TEST_F(GameSessionTest, TheLuaFunctionsGoDeadWithTheSession) {
  std::string after;
  RunInGame([&](TGameSession&) {
    // A Lua global keeps a reference to the function, which lasts beyond the session's own
    // registration.
    Run("keptCount = GetNumUsers");
    DestroyGameSession();
    // Both the registered name and the kept reference must give nil; the parentheses cut the
    // result to one value.
    after = Lua("(GetNumUsers())") + "," + Lua("(keptCount())");
  });
  EXPECT_EQ(after, "nil,nil");
  // Calling the dead function logs an error that names it.
  EXPECT_GE(RE50::IndexOf(LogMessages(), "ERROR: Lua function GetNumUsers called after its owner was destroyed"), 0);
}

TEST(DefaultSettingsTest, TheGamesSettingsReplaceTheFiles) {
  RE50::ClearConfig();
  // Values as if read from the settings file, which SetDefaultSettings must overwrite.
  RE50::SetConfig("gamename", "FromTheFile");
  RE50::SetConfig("encryptionkey", "FileKeyAbcde");
  SetDefaultSettings();
  struct Case {
    const char* key;
    const char* value;
  };
  const Case cases[] = {{"deferfirststream", "1"},      {"gamename", "Vxm"},
                        {"vsync", "1"},                 {"publisher", "Copperline Works"},
                        {"softwaretextureculling", "1"}, {"flashmajorversion", "8"},
                        {"encryptionkey", kGameEncryptionKey}, {"ztgamehandle", "Vx.M"},
                        {"ztgamemodename1", "lumeris_gamemode1"}, {"ztgamemodename2", "lumeris_gamemode2"}};
  for (const Case& c : cases) {
    EXPECT_EQ(RE50::GetConfig(c.key, "-"), TString(c.value)) << c.key;
  }
  // The game's key is twelve characters long.
  EXPECT_EQ(TString(kGameEncryptionKey).Length(), 12);
  RE50::ClearConfig();
}

// The key is the game's own; the shipped file sets nothing the engine
// refuses, so no start logs a refusal.
TEST(DefaultSettingsTest, TheShippedSettingsLeaveTheKeyToTheGame) {
  // RE50_SOURCE_ASSETS is the source assets directory given at build time.
  TiXmlDocument document(RE50_SOURCE_ASSETS "/settings.xml");
  ASSERT_TRUE(document.LoadFile());
  RE50::ClearConfig();
  ASSERT_TRUE(RE50::ApplySettingsDocument(document));
  // The "-" fallback shows that the shipped file sets no encryption key.
  EXPECT_EQ(RE50::GetConfig("encryptionkey", "-"), TString("-"));
  // No setting from the file was refused by the engine.
  EXPECT_TRUE(RE50::TakeRefusedFileSettings().empty());
  SetDefaultSettings();
  // SetDefaultSettings supplies the game's own key after the file.
  EXPECT_EQ(RE50::GetConfig("encryptionkey", ""), TString(kGameEncryptionKey));
  RE50::ClearConfig();
}

}  // namespace

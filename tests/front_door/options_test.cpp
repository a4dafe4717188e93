// The options screen swapped in for the title menu: the controls from the
// player's settings, the sliders on the sound groups with the "TEST"
// sound, the stored levels and the once-a-second step.
#include "core/prefs/prefs_db.h"
#include "core/sound/sound_manager.h"
#include "core/ui/button.h"
#include "core/ui/slider.h"
#include "core/ui/window_manager.h"
#include "game/entry/game_callbacks.h"
#include "game/menus/options_window.h"
#include "game/session/game_session.h"
#include "tests/front_door/front_door_fixture.h"

namespace RE50 {
namespace {

class OptionsTest : public FrontDoorTest {
 protected:
  void OpenOptions() {
    if (GetGameSession() == nullptr || Find("mainmenu") == nullptr) {
      OpenTitle();
    }
    if (Session().GetNumUsers() == 0) {
      Session().CreateNewUser("Ann");
    }
    Run("ProcessStart('scripts/options.lua')");
    ASSERT_TRUE(FramesUntil([this] { return Find("options") != nullptr; }));
  }
  TSlider& Sfx() { return *FindAs<TSlider>("sfxlevelslider"); }
  TSlider& MusicSlider() { return *FindAs<TSlider>("musiclevelslider"); }
  static TSoundManager& Sound() { return *TSoundManager::Instance(); }
  int32_t Stored(const char* key) { return Session().GetPrefs()->GetInt(key, -1, TPrefsDB::kCurrentUser); }
  // One step of the options window (1000 ms of engine time).
  void Step() { Frames(51); }
};

TEST_F(OptionsTest, APlayerWithoutStoredVolumesHearsThreeQuarters) {
  OpenTitle();
  Session().CreateNewUser("Ann");
  Sound().SetGroupVolume(0, 0.2f);
  Sound().SetGroupVolume(1, 0.2f);
  OpenOptions();
  EXPECT_FLOAT_EQ(Sfx().GetValue(), 0.75f);
  EXPECT_FLOAT_EQ(MusicSlider().GetValue(), 0.75f);
  EXPECT_FLOAT_EQ(Sound().GetGroupVolume(0), 0.75f);
  EXPECT_FLOAT_EQ(Sound().GetGroupVolume(1), 0.75f);
  EXPECT_EQ(TestSoundsStarted(), 1u) << "the effects level changed";
}

TEST_F(OptionsTest, TheEffectsSliderSetsItsGroupAndPlaysTheTestSoundOnChange) {
  OpenOptions();
  const size_t before = TestSoundsStarted();
  struct Case {
    float slider;
    float group;
    size_t tests;
  };
  const Case cases[] = {{0.04f, 0.0f, 1}, {0.02f, 0.0f, 0}, {0.5f, 0.5f, 1}, {0.5f, 0.5f, 0}, {1.0f, 1.0f, 1}};
  size_t expected = before;
  for (const Case& c : cases) {
    Sfx().SetValue(c.slider, false);
    expected += c.tests;
    EXPECT_FLOAT_EQ(Sound().GetGroupVolume(0), c.group) << c.slider;
    EXPECT_EQ(TestSoundsStarted(), expected) << c.slider;
  }
  MusicSlider().SetValue(0.03f, false);
  EXPECT_FLOAT_EQ(Sound().GetGroupVolume(1), 0.0f);
  EXPECT_EQ(TestSoundsStarted(), expected) << "the music slider plays no test sound";
}

TEST_F(OptionsTest, LevelsAreStoredInThousandthsAndKeptAcrossVisits) {
  OpenOptions();
  Sfx().SetValue(0.3337f, false);
  MusicSlider().SetValue(0.7f, false);
  Run("SaveVolumes()");
  EXPECT_EQ(Stored("soundlevel"), 333);
  EXPECT_EQ(Stored("musiclevel"), 700);
  // Read back into a slider and stored again, a level stays what it was.
  for (int visit = 0; visit < 3; ++visit) {
    Run("SwapToModal('scripts/mainmenu.lua')");
    ASSERT_TRUE(FramesUntil([this] { return Find("mainmenu") != nullptr; }));
    OpenOptions();
    Step();
  }
  EXPECT_EQ(Stored("soundlevel"), 333);
  EXPECT_EQ(Stored("musiclevel"), 700);
}

TEST_F(OptionsTest, TheStepLiftsTheMasterVolumeUnlessMutedAndNeverAMuteHold) {
  OpenOptions();
  Sound().SetMasterVolume(0.0f);
  Step();
  EXPECT_FLOAT_EQ(Sound().GetMasterVolume(), 1.0f);

  // The mute box: "soundoff" on, the master down, and the step leaves it.
  ClickOn("mutebox");
  ASSERT_TRUE(FindAs<TButton>("mutebox")->GetToggleState());
  ASSERT_TRUE(Session().IsSoundOff());
  EXPECT_FLOAT_EQ(Sound().GetMasterVolume(), 0.0f);
  Step();
  EXPECT_FLOAT_EQ(Sound().GetMasterVolume(), 0.0f);
  ClickOn("mutebox");
  ASSERT_FALSE(Session().IsSoundOff());

  // A game-state mute is a hold of its own: the step cannot lift it.
  Sound().SetMuteHold(TMuteHold::GameState, true);
  Step();
  EXPECT_FLOAT_EQ(Sound().GetEffectiveVolume(0), 0.0f);
  EXPECT_FLOAT_EQ(Sound().GetEffectiveVolume(1), 0.0f);
  Sound().SetMuteHold(TMuteHold::GameState, false);
  EXPECT_GT(Sound().GetEffectiveVolume(0), 0.0f);
}

TEST_F(OptionsTest, TheBoxesShowTheSettingsAndTheChoicesSurviveARestart) {
  OpenTitle();
  Session().CreateNewUser("Ann");
  Session().ToggleSoundMute();
  OpenOptions();
  EXPECT_TRUE(FindAs<TButton>("mutebox")->GetToggleState());
  EXPECT_EQ(FindAs<TButton>("fullscreen")->GetToggleState(), Session().IsFullScreen());
  EXPECT_EQ(FindAs<TButton>("letterbox")->GetToggleState(), Session().IsLetterbox());
  Sfx().SetValue(0.4f, false);
  MusicSlider().SetValue(0.6f, false);
  ClickOn("done");
  ASSERT_TRUE(FramesUntil([this] { return Find("mainmenu") != nullptr; }));

  // The game ends and starts again: the session reads the stored choices.
  EndGame();
  Sound().SetGroupVolume(0, 1.0f);
  Sound().SetGroupVolume(1, 1.0f);
  StartGame();
  EXPECT_EQ(Session().GetCurrentUserName(), TString("Ann"));
  EXPECT_TRUE(Session().IsSoundOff());
  EXPECT_FLOAT_EQ(Sound().GetMasterVolume(), 0.0f);
  EXPECT_EQ(Stored("soundlevel"), 400);
  EXPECT_EQ(Stored("musiclevel"), 600);
  EXPECT_FLOAT_EQ(Sound().GetGroupVolume(0), 0.0f) << "muted";
  Sound().SetMasterVolume(1.0f);
  EXPECT_FLOAT_EQ(Sound().GetGroupVolume(0), 0.4f);
  EXPECT_FLOAT_EQ(Sound().GetGroupVolume(1), 0.6f);
}

// Volumes and the sound switch chosen before there is any player belong to
// the one who chose them: the first player made keeps them, also after a
// restart; a later player starts from the defaults.
TEST_F(OptionsTest, TheSoundChosenBeforeTheFirstPlayerIsTheirs) {
  OpenTitle();
  ASSERT_EQ(Session().GetNumUsers(), 0);
  Run("ProcessStart('scripts/options.lua')");
  ASSERT_TRUE(FramesUntil([this] { return Find("options") != nullptr; }));
  Sfx().SetValue(0.3f, false);
  MusicSlider().SetValue(0.6f, false);
  ClickOn("mutebox");
  ClickOn("done");
  ASSERT_TRUE(FramesUntil([this] { return Find("mainmenu") != nullptr; }));

  // As the new-player dialog makes a player.
  Run("CreateNewUser('Ann')");
  ASSERT_EQ(Session().GetCurrentUserName(), TString("Ann"));
  const auto expectChosen = [this](const char* when) {
    EXPECT_EQ(Stored("soundlevel"), 300) << when;
    EXPECT_EQ(Stored("musiclevel"), 600) << when;
    EXPECT_TRUE(Session().IsSoundOff()) << when;
    EXPECT_FLOAT_EQ(Sound().GetMasterVolume(), 0.0f) << when;
    EXPECT_FLOAT_EQ(Sound().GetGroupVolume(0), 0.0f) << when << ": muted";
  };
  expectChosen("made");
  EndGame();
  Sound().SetMasterVolume(1.0f);
  StartGame();
  expectChosen("after a restart");
  Sound().SetMasterVolume(1.0f);
  EXPECT_FLOAT_EQ(Sound().GetGroupVolume(0), 0.3f);
  EXPECT_FLOAT_EQ(Sound().GetGroupVolume(1), 0.6f);

  Run("CreateNewUser('Bob')");
  ASSERT_EQ(Session().GetCurrentUserName(), TString("Bob"));
  EXPECT_EQ(Stored("soundlevel"), 750);
  EXPECT_EQ(Stored("musiclevel"), 750);
  EXPECT_FALSE(Session().IsSoundOff());
}

}  // namespace
}  // namespace RE50

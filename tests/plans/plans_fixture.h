#pragma once
#include <cstdint>
#include <string>

#include "core/services/manual_timer.h"
#include "game/session/game_session.h"
#include "tests/ui/widget_harness.h"

// The window harness with the game's part as its init makes it: the sound,
// music, plan and popup tables over files the test writes, the movie
// player, the player data and the session with one new player "Ann", and
// the game's window types. Engine time moves only by hand and rand() starts
// from a fixed seed.
class PlansTest : public RE50::WidgetTest {
 protected:
  void BeforeEngine() override;
  void SetUp() override;
  void TearDown() override;
  // Written into the assets before the engine starts; the slide file is
  // left out when empty.
  virtual std::string SlidesFile() { return ""; }
  // The plan data; by default three plans of one level each.
  virtual std::string PlansFile();
  // With the game's popup dialog and movie screen scripts, popups stay up
  // until a button closes them and comics show; without, a popup ends as
  // soon as it would open.
  virtual bool WithGameScripts() { return false; }

  TGameSession& Session() { return *GetGameSession(); }
  // Frames of the step's length until ms have passed; with popups, the
  // popup manager's frame runs too, as the game's update does.
  void Step(uint32_t ms, uint32_t step = 50, bool popups = true);
  // Runs Lua text with the screen as the parent of the windows it makes.
  void Build(const std::string& lua);
  void Run(const std::string& lua);

  RE50::TManualTimer timer{1000};
};

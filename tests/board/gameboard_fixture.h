/*
 * Builds a real Gameboard window inside the engine for tests. BeforeEngine writes the token,
 * upgrade and sound data, plus one shared tone file, into the assets folder. SetUp then loads
 * those tables, registers the game window types and pushes a "level" dialog holding a full-screen
 * recorder named "screen". Build runs a script that creates the board under that recorder, so the
 * board's game messages land there. Steps advances the hand-moved clock 16 ms per frame, and
 * TearDown destroys the tables before the base teardown.
 */
#pragma once
// The board as the level screen gets it: a "Gameboard" window made by a
// screen table inside the engine (recording renderer, hand-moved clock),
// under a level screen stand-in that records the game messages reaching it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/services/manual_timer.h"
#include "core/ui/window_manager.h"
#include "game/audio/sound_table.h"
#include "game/board/board_speeds.h"
#include "game/board/gameboard.h"
#include "game/data/token_table.h"
#include "game/data/upgrade_table.h"
#include "game/entry/window_types.h"
#include "game/ui/game_message.h"
#include "tests/sound/sound_test_support.h"
#include "tests/ui/widget_harness.h"

namespace RE50 {

// One game message as the level screen got it.
struct TSeenMessage {
  // Copied from the general message's text, value, value2, text2 and point, in that order.
  std::string text;
  int32_t value = 0;
  int32_t value2 = 0;
  std::string text2;
  TPoint point;
};

// A level screen stand-in: notes each game message that reaches it.
class TMessageRecorder : public TWindow {
 public:
  // Only general messages are recorded, but true is returned for every message.
  bool OnMessage(TMessage* message) override {
    if (const TGeneralMsg* general = CastToGeneralMsg(message)) {
      seen.push_back(general->text.CStr());
      messages.push_back({general->text.CStr(), general->value, general->value2, general->text2.CStr(),
                          general->point});
    }
    return true;
  }
  // Counts exact text matches among everything recorded since the last Clear.
  int Count(const std::string& text) const { return static_cast<int>(std::count(seen.begin(), seen.end(), text)); }
  // The last message of that text (an empty record when none came).
  TSeenMessage Last(const std::string& text) const {
    // Searches newest first, so a repeated message yields its latest values.
    for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
      if (it->text == text) return *it;
    }
    return TSeenMessage();
  }
  // Both lists are cleared together so they stay the same length and order.
  void Clear() {
    seen.clear();
    messages.clear();
  }
  // Holds texts only, for Count; messages holds the full record of each entry.
  std::vector<std::string> seen;
  std::vector<TSeenMessage> messages;
};

class GameboardWindowTest : public WidgetTest {
 protected:
  // Token kinds of the test tables.
  static constexpr int32_t kA = 0;
  // These match the order a, b, c, wall in the tokens.xml written below; wall is the only brick.
  static constexpr int32_t kB = 1;
  static constexpr int32_t kC = 2;
  static constexpr int32_t kWall = 3;

  // Writes the asset files that SetUp loads by relative path. The upgrade list includes bomb (var1
  // 1.5) and the clocks and freeze rays with their values.
  void BeforeEngine() override {
    WriteFile(AssetsFolder() / "data" / "tokens.xml",
              "<tokens><token name='a' type='component' component='chemical' points='10' sprite='tokens/a'/>"
              "<token name='b' type='component' component='monster' points='10' sprite='tokens/b'/>"
              "<token name='c' type='component' component='mechanical' points='10' sprite='tokens/c'/>"
              "<token name='wall' type='brick' sprite='tokens/wall'/></tokens>");
    WriteFile(AssetsFolder() / "data" / "upgradedata.xml",
              "<upgrades><upgrade id='hammer'/><upgrade id='claw'/><upgrade id='laser'/>"
              "<upgrade id='bomb' var1='1.5'/><upgrade id='freezeray' var1='8'/><upgrade id='freezeray2' var1='12'/>"
              "<upgrade id='blackhole'/><upgrade id='goggles'/><upgrade id='goggles2'/>"
              "<upgrade id='clock' var1='15'/><upgrade id='clock2' var1='30'/></upgrades>");
    // ASSERT ends setup if the tone cannot be written. Every sound id below plays this same file.
    ASSERT_TRUE(WriteToneOgg(AssetsFolder() / "sfx" / "tone.ogg", 22050, 1, 2205, 0.3f));
    std::string sounds = "<sounds>";
    for (const char* id : {"ROLLOVER", "UPGRADEDO", "UPGRADEDO-bomb", "UPGRADECLICK-claw", "SWAPTOKENS",
                           "SWAPTOKENS-NOMATCH"}) {
      sounds += std::string("<sound id='") + id + "'><file file='sfx/tone.ogg'/></sound>";
    }
    WriteFile(AssetsFolder() / "data" / "sounddata.xml", sounds + "</sounds>");
  }
  void SetUp() override {
    WidgetTest::SetUp();
    // Seeds the C library generator so anything drawing from std::rand repeats from run to run.
    std::srand(1);
    ResetBoardSpeeds();
    TTokenTable::Load("data/tokens.xml");
    TUpgradeTable::Load("data/upgradedata.xml");
    TSoundTable::Load("data/sounddata.xml");
    // Must come before Build, whose script names the Gameboard type.
    RegisterGameWindowTypes(Manager());
    TRecModal* level = PushDialog("level");
    recorder_ = new TMessageRecorder();
    recorder_->SetName("screen");
    level->AddChild(recorder_);
    // The recorder covers the whole screen.
    recorder_->SetSize(kScreenWidth, kScreenHeight);
  }
  void TearDown() override {
    // Tables are destroyed before the base teardown, in the reverse order to SetUp's loads.
    DestroySoundTable();
    DestroyTokenTable();
    DestroyUpgradeTable();
    WidgetTest::TearDown();
  }
  TGameboard* Build(const std::string& fields) {
    // The fields are spliced unescaped into the script, then the board is looked up by the name
    // given there.
    Manager().RunScriptOnWindow(recorder_, ("MakeDialog{ Gameboard{ name='gameboard', " + fields + " } }").c_str());
    TWindow* window = recorder_->FindChild("gameboard");
    EXPECT_NE(window, nullptr);
    // If the board is missing or not a TGameboard, this returns nullptr; the EXPECT records the
    // failure but the test keeps running.
    return window && window->IsKindOf(&TGameboard::ClassId) ? static_cast<TGameboard*>(window) : nullptr;
  }
  static TLevelDefinition Level() {
    // A 5 x 5 grid of existing cells whose centre (2,2) is also coloured and frozen. It deals only
    // a, b and c at equal odds, never wall.
    TLevelDefinition level;
    level.name = "window";
    level.x = 100;
    level.y = 40;
    level.w = 300;
    level.h = 300;
    level.gridx = 20;
    level.gridy = 20;
    level.blocksize = 40;
    for (int32_t x = 0; x < 5; ++x) {
      for (int32_t y = 0; y < 5; ++y) level.cells[x][y] = kCellExists;
    }
    level.cells[2][2] = kCellExists | kCellColoured | kCellFrozen;
    level.tokenNames = {"a", "b", "c"};
    level.tokenOdds = {10, 10, 10};
    return level;
  }
  void Steps(int count) {
    for (int i = 0; i < count; ++i) {
      // Each frame moves the manual clock 16 ms before running it.
      timer_.Advance(16);
      Frame();
    }
  }
  void Send(TGameboard* board, const char* text, int32_t value = 0, const char* text2 = "") {
    // Wraps a general message with value2 0 and hands it straight to the board.
    TWindow::DeliverMessage(board, CreateGeneralMsg(text, value, 0, text2));
  }
  using WidgetTest::Send;

  // The clock starts at 1000 rather than 0.
  TManualTimer timer_{1000};
  TMessageRecorder* recorder_ = nullptr;
};

}  // namespace RE50

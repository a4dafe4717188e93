// The game-state service through the engine's own objects: offers, answers,
// increments, the mute, the polls and the Lua functions.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "core/engine/engine.h"
#include "core/gamestate/game_state.h"
#include "core/sound/sound_manager.h"
#include "tests/gamestate/gamestate_fixture.h"

namespace RE50 {
namespace {

using Journal = std::vector<std::string>;

TEST(GameStateWithoutEngine, IsNotMadeBeforeTheEngineExists) {
  ASSERT_EQ(GetEngine(), nullptr);
  EXPECT_EQ(TGameState::Instance(), nullptr);
  EXPECT_EQ(TGameState::Existing(), nullptr);
}

TEST_F(GameStateTest, OffersStatesInOrderUntilOneIsTakenAndTearsDownInOrder) {
  StartEngine();
  AddGameStateHandler(new TRecordingHandler("a"));
  AddGameStateHandler(new TRecordingHandler("b", true));
  AddGameStateHandler(new TRecordingHandler("c"));
  Service().SetState("level", "3");
  Service().SetStateInt("score", -12);
  // Taken by b, but stored all the same.
  HandlerJournal().clear();
  EXPECT_EQ(Service().GetState("level"), "3");
  TGameState::DestroyInstance();
  EXPECT_EQ(HandlerJournal(),
            (Journal{"a query level sees \"3\"", "b query level sees \"3\"", "c query level sees \"3\"", "a shutdown",
                     "a deleted", "b shutdown", "b deleted", "c shutdown", "c deleted"}));
  EXPECT_EQ(TGameState::Existing(), nullptr);
  // Nothing left to destroy: a second call does nothing; a new service is
  // made fresh while the engine exists.
  TGameState::DestroyInstance();
  EXPECT_EQ(HandlerJournal().size(), 9u);
  EXPECT_EQ(Service().GetState("level"), "");
}

TEST_F(GameStateTest, AnswersPassThroughEveryHandlerAndAreNotStored) {
  StartEngine();
  auto* first = new TRecordingHandler("a");
  first->answerKey = "systemmode";
  first->answer = "qwix";
  AddGameStateHandler(first);
  AddGameStateHandler(new TRecordingHandler("b"));
  EXPECT_EQ(Service().GetState("systemmode"), "qwix");
  EXPECT_EQ(HandlerJournal(), (Journal{"a query systemmode sees \"\"", "b query systemmode sees \"qwix\""}));
  first->answerKey.clear();
  EXPECT_EQ(Service().GetState("systemmode"), "") << "the handler's answer was never stored";
}

TEST_F(GameStateTest, IncrementsCountFromTheAnsweredNumber) {
  StartEngine();
  auto* answering = new TRecordingHandler("a");
  AddGameStateHandler(answering);
  struct TCase {
    std::string stored;   // set first ("-" for never)
    std::string answer;   // what the handler answers for the key ("" passes it on)
    int increments;
    std::string expected;
  };
  const std::vector<TCase> cases = {
      {"-", "", 3, "3"},
      {"abc", "", 1, "1"},
      {"5x", "", 1, "6"},
      {"7", "10", 1, "11"},
      {"-3", "", 1, "-2"},
      {std::to_string(std::numeric_limits<int32_t>::max()), "", 1, std::to_string(std::numeric_limits<int32_t>::max())},
  };
  int index = 0;
  for (const TCase& test : cases) {
    const std::string key = "count" + std::to_string(index++);
    if (test.stored != "-") {
      Service().SetState(key.c_str(), test.stored.c_str());
    }
    answering->answerKey = test.answer.empty() ? "" : key;
    answering->answer = test.answer;
    for (int i = 0; i < test.increments; ++i) {
      Service().SetState(("++" + key).c_str(), "ignored");
    }
    answering->answerKey.clear();
    EXPECT_EQ(std::string(Service().GetState(key.c_str()).CStr()), test.expected) << key;
  }
  // The handlers hear the plain key with the new number.
  EXPECT_NE(std::find(HandlerJournal().begin(), HandlerJournal().end(), "a count0=3"), HandlerJournal().end());
}

TEST_F(GameStateTest, MuteHoldsTheSoundWhileOnAndKeepsThePlayersVolume) {
  StartEngine();
  Sound().SetMasterVolume(0.8f);
  struct TStep {
    const char* value;
    bool held;
  };
  const TStep steps[] = {{"1", true}, {"1", true}, {"0", false}, {"0", false}, {"2", true}, {"abc", false}};
  for (const TStep& step : steps) {
    Service().SetState("mute", step.value);
    EXPECT_EQ(Sound().IsMuteHeld(TMuteHold::GameState), step.held) << step.value;
    EXPECT_FLOAT_EQ(Sound().GetEffectiveVolume(0), step.held ? 0.0f : 0.8f) << step.value;
    EXPECT_FLOAT_EQ(Sound().GetMasterVolume(), 0.8f) << step.value;
  }

  // The player turns the volume down while muted: unmuting keeps that.
  Service().SetState("mute", "1");
  Sound().SetMasterVolume(0.3f);
  Service().SetState("mute", "0");
  EXPECT_FLOAT_EQ(Sound().GetEffectiveVolume(0), 0.3f);

  // A handler that takes "mute" (the portal's) leaves the sound alone.
  AddGameStateHandler(new TRecordingHandler("portal", true));
  Service().SetState("mute", "1");
  EXPECT_FALSE(Sound().IsMuteHeld());
}

TEST_F(GameStateTest, AServiceGoneMutedLeavesNoHoldBehind) {
  StartEngine();
  Service().SetState("mute", "1");
  ASSERT_TRUE(Sound().IsMuteHeld());
  TGameState::DestroyInstance();
  EXPECT_FALSE(Sound().IsMuteHeld());
}

TEST_F(GameStateTest, PollsStopAtTheFirstTrueAnswer) {
  StartEngine();
  auto* first = new TRecordingHandler("a");
  auto* second = new TRecordingHandler("b");
  auto* third = new TRecordingHandler("c");
  second->restart = true;
  third->restart = true;
  AddGameStateHandler(first);
  AddGameStateHandler(second);
  AddGameStateHandler(third);
  EXPECT_TRUE(Service().QueryRestartMode());
  EXPECT_EQ(HandlerJournal(), (Journal{"a asked restart", "b asked restart"}));

  HandlerJournal().clear();
  EXPECT_FALSE(Service().QueryMuteGame()) << "no handler mutes and no \"mute\" state";
  EXPECT_EQ(HandlerJournal(), (Journal{"a asked mute", "b asked mute", "c asked mute", "a query mute sees \"\"",
                                       "b query mute sees \"\"", "c query mute sees \"\""}));
  Service().SetState("mute", "1");
  EXPECT_TRUE(Service().QueryMuteGame());
  second->mute = true;
  HandlerJournal().clear();
  EXPECT_TRUE(Service().QueryMuteGame());
  EXPECT_EQ(HandlerJournal(), (Journal{"a asked mute", "b asked mute"}));
  EXPECT_FALSE(Service().QueryJumpToMenu());
}

TEST_F(GameStateTest, LuaFunctionsReachTheServiceThatExistsWhenCalled) {
  StartEngine();
  ASSERT_NE(TGameState::Instance(), nullptr);
  AddGameStateHandler(new TRecordingHandler("a"));
  EXPECT_EQ(Lua("_SetState('level', 4) return GetState('level')"), "4");
  EXPECT_EQ(Lua("_SetState('mute', '1') return tostring(QueryMuteGame())"), "true");
  EXPECT_EQ(Lua("return tostring(QueryRestartMode()) .. tostring(QueryJumpToMenu())"), "falsefalse");
  EXPECT_EQ(HandlerJournal().front(), "a level=4");

  // The service goes: the functions answer as if nothing were stored, and
  // setting a state reaches nothing (ASan would see a freed service).
  TGameState::DestroyInstance();
  EXPECT_EQ(Lua("_SetState('level', 5) return GetState('level')"), "");
  EXPECT_EQ(Lua("return tostring(QueryMuteGame()) .. tostring(QueryRestartMode()) .. tostring(QueryJumpToMenu())"),
            "falsefalsefalse");
  // A new service answers the functions from then on.
  TGameState::Instance()->SetState("level", "6");
  EXPECT_EQ(Lua("return GetState('level')"), "6");
}

}  // namespace
}  // namespace RE50

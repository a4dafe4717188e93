// The level-end dialog made by a level-end script as the game registers its
// type: the tally counting up, the mood and its sound, the relax-mode offer
// after every fourth lost level and its answer.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/ui/modal_window.h"
#include "core/ui/text_widget.h"
#include "core/ui/window_manager.h"
#include "game/data/player_data.h"
#include "game/levelend/level_end_dialog.h"
#include "game/levelend/level_result.h"
#include "tests/popup/popup_fixture.h"

namespace RE50 {
namespace {

// The dialog's parts as a level-end script gives them; the failed text only
// when asked.
std::string DialogScript(bool withFailedText) {
  // Each widget gets the name the cases look up. The counters sit in `tallywindow` in the order
  // the tests index them: chemical, monster, mechanical, coins (kinds 0 to 3). The dialog is left
  // open with a trailing comma so the optional failed text and the closing braces can be appended.
  std::string script =
      "MakeDialog{ LevelEndDialog{ name='levelend', w=600, h=400,"
      " Text{ name='levelend-title', w=200, h=30, label='#' },"
      " Text{ name='levelend-text', y=40, w=200, h=30, label='#passed' },"
      " Text{ name='levelend-passed', y=80, w=200, h=30, label='#' },"
      " Text{ name='levelend-failed', y=80, w=200, h=30, label='#' },"
      " Window{ name='tallywindow', y=120, w=400, h=40,"
      "  Text{ name='count-chemical', w=80, h=30, label='#' },"
      "  Text{ name='count-monster', x=100, w=80, h=30, label='#' },"
      "  Text{ name='count-mechanical', x=200, w=80, h=30, label='#' },"
      "  Text{ name='count-coins', x=300, w=80, h=30, label='#' } },"
      " AnimSprite{ name='vxm', y=200 },";
  // Leaving this text out is the case where a lost level shows no mood and plays no sound.
  if (withFailedText) {
    script += " Text{ name='levelend-text-failed', y=40, w=200, h=30, label='#' },";
  }
  // Closes the LevelEndDialog table, then the MakeDialog table.
  return script + " } }";
}

// Each case starts and ends with a reset level result, so a case sets only the fields it tests.
// The C generator is seeded with a fixed value so that any pick the dialog makes through rand
// repeats from run to run.
class LevelEndTest : public PopupTest {
 protected:
  void SetUp() override {
    PopupTest::SetUp();
    // Reset after the base SetUp and before the case fills it, because the dialog reads the level
    // result while it is built in Open.
    LevelResult().Reset();
    std::srand(7);
  }
  void TearDown() override {
    LevelResult().Reset();
    PopupTest::TearDown();
  }
  // The script runs only after the case has set the level result and the loss count, because the
  // dialog takes them as it is made. If no `levelend` of the dialog type exists, the cast yields
  // null, the case records a failure, and null is returned.
  TLevelEndDialog* Open(bool withFailedText = true) {
    modal = PushDialog("levelend.lua");
    Manager().RunScriptOnWindow(modal, DialogScript(withFailedText).c_str());
    auto* dialog = WindowCast<TLevelEndDialog>(modal->FindChild("levelend"));
    EXPECT_NE(dialog, nullptr);
    return dialog;
  }
  std::string Text(const char* name) {
    auto* text = WindowCast<TText>(modal->FindChild(name));
    return text != nullptr ? text->GetText().CStr() : "<none>";
  }
  // Precondition: the named child exists, because the FindChild result is used unchecked.
  bool Visible(const char* name) { return (modal->FindChild(name)->GetFlags() & kVisible) != 0; }
  // Sets the stored loss count to exactly `losses` by clearing it and adding one at a time. For
  // example, Lose(4) reaches the count at which the relax offer is queued.
  void Lose(int32_t losses, bool relaxed = false) {
    LevelResult().levelWon = false;
    GetPlayerData()->ClearLevelLosses();
    for (int32_t i = 0; i < losses; ++i) GetPlayerData()->AddLevelLoss();
    GetPlayerData()->SetRelaxed(relaxed);
  }

  // The modal pushed by Open. The cases pop it themselves, and one sets it to null after doing so.
  TModalWindow* modal = nullptr;
};

TEST_F(LevelEndTest, AWonLevelCountsEachComponentUpAndStopsAtItsTarget) {
  LevelResult().collected = {0, 950, 150, 20};
  TLevelEndDialog* dialog = Open();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(Text("levelend-title"), "Won");
  EXPECT_TRUE(Visible("levelend-text"));
  EXPECT_FALSE(Visible("levelend-text-failed"));
  EXPECT_FALSE(Visible("levelend-failed"));
  EXPECT_EQ(Text("count-monster"), "x0");
  EXPECT_TRUE(dialog->IsPositive());

  const char* names[] = {"count-chemical", "count-monster", "count-mechanical", "count-coins"};
  // The amount each counter should climb per tick. Every tick must show no climb, exactly one
  // step, or a jump to the target when the remainder is smaller than a step. For example, monster
  // reaches 950 in 19 steps of 50, coins reach 20 in 10 steps of 2, and chemical, whose target is
  // 0, never moves.
  const int32_t steps[] = {0, 50, 5, 2};
  const int32_t targets[] = {0, 950, 150, 20};
  std::vector<int32_t> previous(4, 0);
  // 100 ticks are expected to be enough for every counter to reach its target, which the loop
  // after this one checks.
  for (int tick = 0; tick < 100; ++tick) {
    Step(TLevelEndDialog::kTickMs);
    for (int32_t kind = 0; kind < 4; ++kind) {
      const int32_t shown = dialog->GetShown(kind);
      EXPECT_EQ(Text(names[kind]), "x" + std::to_string(shown));
      const int32_t climb = shown - previous[kind];
      EXPECT_TRUE(climb == 0 || climb == steps[kind] || shown == targets[kind])
          << names[kind] << " climbed " << climb << " at tick " << tick;
      previous[kind] = shown;
    }
    if (tick < 19) {
      EXPECT_EQ(dialog->GetShown(1), 0) << "nothing counts in the first second, tick " << tick;
    }
  }
  for (int32_t kind = 0; kind < 4; ++kind) {
    EXPECT_EQ(dialog->GetShown(kind), targets[kind]) << names[kind];
  }
}

TEST_F(LevelEndTest, TheMoodAndItsSoundComeAfterHalfASecond) {
  TLevelEndDialog* dialog = Open();
  const std::string mood = dialog->GetPendingMood().CStr();
  EXPECT_TRUE(mood == "hooray" || mood == "happy1" || mood == "happy2" || mood == "pleased") << mood;
  // 450 ms in, the mood is still pending and no sound has played. By 600 ms the mood has been
  // taken and the positive sound has played exactly once.
  Run(450);
  EXPECT_EQ(std::string(dialog->GetPendingMood().CStr()), mood);
  EXPECT_EQ(Played("LEVEL-END-POSITIVE"), 0u);
  Run(150);
  EXPECT_TRUE(dialog->GetPendingMood().IsEmpty());
  EXPECT_EQ(Played("LEVEL-END-POSITIVE"), 1u);
  EXPECT_EQ(Played("LEVEL-END-NEGATIVE"), 0u);
}

TEST_F(LevelEndTest, EachWayOfLosingHasItsTitleTextAndMood) {
  struct TCase {
    bool manualQuit, gameOver;
    const char* title;
    const char* text;
    std::vector<std::string> moods;
  };
  const TCase cases[] = {
      {true, false, "Quit", "You quit", {"sad", "oops"}},
      {false, true, "Over", "No lives left", {"mad"}},
      {false, false, "Lost", "You failed", {"sad", "oops"}},
  };
  for (const TCase& c : cases) {
    // One loss is below the fourth loss, so no relax offer comes from the loss count. The
    // game-over case can still queue one regardless.
    Lose(1);
    LevelResult().manualQuit = c.manualQuit;
    LevelResult().gameOver = c.gameOver;
    TLevelEndDialog* dialog = Open();
    EXPECT_EQ(Text("levelend-title"), c.title);
    EXPECT_EQ(Text("levelend-text-failed"), c.text);
    EXPECT_FALSE(Visible("levelend-text"));
    EXPECT_FALSE(Visible("levelend-passed"));
    const std::string mood = dialog->GetPendingMood().CStr();
    EXPECT_NE(std::find(c.moods.begin(), c.moods.end(), mood), c.moods.end()) << mood;
    EXPECT_FALSE(dialog->IsPositive());
    // The tally shows what the level brings home: nothing, and it does not
    // count up.
    EXPECT_TRUE(Visible("tallywindow"));
    EXPECT_TRUE(Visible("levelend-failed"));
    // 1.5 s is more than long enough for a won tally to start counting, so "x0" at the end shows
    // that a lost tally stays still.
    Run(1500);
    for (const char* counter : {"count-chemical", "count-monster", "count-mechanical", "count-coins"}) {
      EXPECT_EQ(Text(counter), "x0") << counter;
    }
    // Pops this dialog and runs one frame, so the next case opens a fresh one.
    Manager().DoPopModal(modal->GetIdString());
    Step(10);
  }
}

TEST_F(LevelEndTest, ALostLevelWithoutAFailedTextShowsNoMoodAndPlaysNothing) {
  Lose(1);
  TLevelEndDialog* dialog = Open(false);
  EXPECT_TRUE(dialog->GetPendingMood().IsEmpty());
  Run(1000);
  EXPECT_EQ(Played("LEVEL-END-NEGATIVE"), 0u);
  EXPECT_EQ(Played("LEVEL-END-POSITIVE"), 0u);
}

TEST_F(LevelEndTest, RelaxModeIsOfferedAfterEveryFourthLostLevel) {
  struct TCase {
    int32_t losses;
    bool relaxed, manualQuit, gameOver, offered;
  };
  // Offered at 4 and 8 losses but not at 5 to 7; not after a manual quit; not when already
  // relaxed; and after a game over even with no losses counted.
  const TCase cases[] = {
      {4, false, false, false, true},  {5, false, false, false, false}, {6, false, false, false, false},
      {7, false, false, false, false}, {8, false, false, false, true},  {4, false, true, false, false},
      {4, true, false, false, false},  {0, false, false, true, true},
  };
  for (const TCase& c : cases) {
    Lose(c.losses, c.relaxed);
    LevelResult().manualQuit = c.manualQuit;
    LevelResult().gameOver = c.gameOver;
    TLevelEndDialog* dialog = Open();
    const std::string at = std::to_string(c.losses) + (c.relaxed ? " relaxed" : "") + (c.manualQuit ? " quit" : "");
    // The offer is queued as a popup while the dialog is built. An ASSERT stops the case, so the
    // Front() call below never runs on an empty queue.
    ASSERT_EQ(Popups().QueueSize(), c.offered ? 1u : 0u) << at;
    if (c.offered) {
      const TPopupRequest* offer = Popups().Front();
      // The request's result slot is the dialog's own answer slot, which is how the button pressed
      // reaches the dialog.
      EXPECT_EQ(offer->result, dialog->GetRelaxAnswer()) << at;
      EXPECT_STREQ(offer->msg.CStr(), "Relax?");
      EXPECT_STREQ(offer->label1.CStr(), "Yes");
      EXPECT_STREQ(offer->label2.CStr(), "No");
      EXPECT_TRUE(offer->cancel && offer->shade);
      ShowNext();
      // Button 2 ("No") keeps relax mode off for the next case.
      CloseWith(2);
    }
    Manager().DoPopModal(modal->GetIdString());
    // 400 ms covers the popup's 300 ms fade-out and gap before the next case opens its dialog.
    Run(400);
  }
}

TEST_F(LevelEndTest, YesSetsRelaxModeAndItsTextWithinOneStepAndNoDoesNot) {
  // The offer comes after a fourth lost life and after a game over; a yes
  // tells of relaxed play in place of the lives.
  struct TCase {
    bool gameOver;
    int32_t button;
    const char* text;
  };
  const TCase cases[] = {
      {false, 2, "You failed"},
      {false, 1, "Failed, relaxed"},
      {true, 2, "No lives left"},
      {true, 1, "No lives left, relaxed"},
  };
  for (const TCase& c : cases) {
    const std::string at = std::string(c.gameOver ? "game over" : "lost") + ", button " + std::to_string(c.button);
    // Four losses trigger the offer on a plain loss. A game over triggers it with none.
    Lose(c.gameOver ? 0 : 4);
    LevelResult().gameOver = c.gameOver;
    TLevelEndDialog* dialog = Open();
    ShowNext();
    Lua("ClosePopup(" + std::to_string(c.button) + ")");
    // 300 ms lets the popup fade out, so its answer is in the slot.
    Step(300);
    EXPECT_FALSE(Popups().IsShowing()) << at;
    // One more dialog tick takes the answer. The slot is expected to read 0 afterwards, and relax
    // mode and the failed text follow button 1 ("Yes").
    Step(TLevelEndDialog::kTickMs);
    EXPECT_EQ(*dialog->GetRelaxAnswer(), 0) << at;
    EXPECT_EQ(GetPlayerData()->IsRelaxed(), c.button == 1) << at;
    EXPECT_EQ(Text("levelend-text-failed"), c.text) << at;
    Manager().DoPopModal(modal->GetIdString());
    Run(400);
  }
}

TEST_F(LevelEndTest, ADialogClosedBeforeItsOfferIsAnsweredLeavesTheAnswerHarmless) {
  Lose(4);
  Open();
  ASSERT_EQ(Popups().QueueSize(), 1u);
  // The script takes the dialog down while the offer still waits out the
  // gap before it opens.
  Manager().DoPopModal(modal->GetIdString());
  modal = nullptr;
  ShowNext();
  // Yes is written into the shared slot, which the request also holds, so it outlives the dialog.
  // Nothing reads it, and relax mode stays off.
  CloseWith(1);
  EXPECT_EQ(Popups().QueueSize(), 0u);
  EXPECT_FALSE(GetPlayerData()->IsRelaxed());
}

}  // namespace
}  // namespace RE50

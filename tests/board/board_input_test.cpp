// The board played with the mouse: platform events through the window
// manager's HandleEvent into the "Gameboard" window, its messages recorded
// by a level screen stand-in, the clock moved by hand.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "core/platform/event.h"
#include "core/sprite/sprite.h"
#include "tests/board/gameboard_fixture.h"
#include "tests/ui/ui_harness.h"

namespace RE50 {

inline bool operator==(const TPoint& a, const TPoint& b) { return a.x == b.x && a.y == b.y; }

namespace {

class BoardInputTest : public GameboardWindowTest {
 protected:
  void BeforeEngine() override {
    GameboardWindowTest::BeforeEngine();
    // The asset index is read at start-up: each "var1" a test sets has its
    // own file.
    for (const auto& [id, var1] : kVar1s) {
      WriteFile(AssetsFolder() / Var1File(id, var1),
                std::string("<upgrades><upgrade id='") + id + "' var1='" + var1 + "'/></upgrades>");
    }
  }
  void SetUp() override {
    GameboardWindowTest::SetUp();
    board_ = Build("entrytime=0");
    ASSERT_NE(board_, nullptr);
    ASSERT_TRUE(board_->BuildBoard(BigLevel()));
    // Kinds that make no line anywhere: neighbours differ across and down.
    for (int32_t x = 0; x < kSlots; ++x) {
      for (int32_t y = 0; y < kSlots; ++y) {
        if (Model().TokenAt(x, y)) Model().SetTokenKind({x, y}, (x + 2 * y) % 3);
      }
    }
    Steps(1);
    recorder_->Clear();
  }

  static constexpr int32_t kSlots = 10;
  // A 10 x 10 board at (100, 40) with its slots from (20, 20), 40 apart;
  // (9, 9) is a hole.
  static TLevelDefinition BigLevel() {
    TLevelDefinition level = Level();
    level.w = 440;
    level.h = 440;
    for (int32_t x = 0; x < kSlots; ++x) {
      for (int32_t y = 0; y < kSlots; ++y) level.cells[x][y] = kCellExists;
    }
    level.cells[9][9] = 0;
    return level;
  }
  TBoardModel& Model() { return board_->Board(); }
  // The screen position of a slot, as the board's messages give it.
  static TPoint OnScreen(int32_t x, int32_t y) { return TPoint(100 + 20 + 40 * x, 40 + 20 + 40 * y); }
  void Move(int32_t x, int32_t y) {
    const TPoint p = OnScreen(x, y);
    Send(kEventMouseMove, p.x, p.y);
  }
  void Down(int32_t x, int32_t y) {
    const TPoint p = OnScreen(x, y);
    Send(kEventLeftDown, p.x, p.y);
  }
  void Up(int32_t x, int32_t y) {
    const TPoint p = OnScreen(x, y);
    Send(kEventLeftUp, p.x, p.y);
  }
  // Pointer onto the slot, pressed and released there.
  void ClickSlot(int32_t x, int32_t y) {
    Move(x, y);
    Down(x, y);
    Up(x, y);
  }
  void Arm(const char* id) { Send(board_, "upgrade-on", 0, id); }
  size_t Played(const char* id) { return GetSoundTable()->InstanceCount(id); }
  static constexpr std::pair<const char*, const char*> kVar1s[] = {
      {"bomb", "1.0"},        {"bomb", "1.5"},       {"bomb", "1e30"},      {"bomb", "0"},
      {"freezeray", "8"},     {"freezeray2", "12"},  {"freezeray", "1e30"}, {"freezeray", "-4"},
      {"clock", "15"},        {"clock2", "3600.5"},  {"clock", "nan"},
  };
  static std::string Var1File(const std::string& id, const std::string& var1) {
    return "data/var1-" + id + "-" + var1 + ".xml";
  }
  void SetVar1(const std::string& id, const std::string& var1) {
    ASSERT_TRUE(GetUpgradeTable()->Read(Var1File(id, var1).c_str())) << id << " " << var1;
  }
  bool Hovered() { return Model().HoverGlow() && Model().HoverGlow()->IsVisible(); }

  TGameboard* board_ = nullptr;
};

TEST_F(BoardInputTest, HoveringShowsTheGlowOnlyOverTokensThatCanBeChosen) {
  Model().TokenAt(2, 2)->SetFrozen(true);
  Model().SetTokenKind({3, 3}, kWall);
  Model().TokenAt(4, 4)->SetGone(true);
  struct TCase {
    const char* what;
    TSlot slot;
    const char* armed;
    bool shown;
  };
  const std::vector<TCase> cases = {
      {"a token", {1, 1}, "", true},       {"ice", {2, 2}, "", false},
      {"a brick", {3, 3}, "", false},      {"an empty slot", {4, 4}, "", true},
      {"a hole", {9, 9}, "", false},       {"goggles armed", {5, 5}, "goggles", false},
      {"clock armed", {6, 5}, "clock", false}, {"a bomb armed", {6, 6}, "bomb", true},
  };
  for (const TCase& c : cases) {
    Arm(c.armed);
    Move(7, 0);
    const size_t rollovers = Played("ROLLOVER");
    Move(c.slot.x, c.slot.y);
    EXPECT_EQ(Hovered(), c.shown) << c.what;
    const TSlot expected = c.shown ? c.slot : TSlot{-1, -1};
    EXPECT_EQ(Model().HoveredSlot(), expected) << c.what;
    EXPECT_EQ(Played("ROLLOVER"), rollovers + (c.shown ? 1u : 0u)) << c.what;
  }
  // Moving inside the same slot plays nothing more.
  Move(6, 6);
  const size_t rollovers = Played("ROLLOVER");
  Send(kEventMouseMove, OnScreen(6, 6).x + 5, OnScreen(6, 6).y + 3);
  EXPECT_EQ(Played("ROLLOVER"), rollovers);
}

// Moves past the board's edge go to other windows; the glow must not stay on
// the last token the pointer crossed.
TEST_F(BoardInputTest, ThePointerLeavingTheBoardTakesTheGlowAway) {
  Move(0, 0);
  ASSERT_TRUE(Hovered());
  Send(kEventMouseMove, 20, 20);
  EXPECT_FALSE(Hovered());
  EXPECT_EQ(Model().HoveredSlot(), (TSlot{-1, -1}));

  // Back over the board, the token under the pointer glows again.
  const size_t rollovers = Played("ROLLOVER");
  Move(0, 0);
  EXPECT_TRUE(Hovered());
  EXPECT_EQ(Played("ROLLOVER"), rollovers + 1);
}

// A press the board took ends with the hand's release wherever it comes:
// past the board's edge, or out of the game's window after the pointer left
// it (where the focus loss also lets go of it). A bare move onto the
// pressed token's neighbour afterwards asks for no swap.
TEST_F(BoardInputTest, APressEndsWithItsReleaseWhereverItComes) {
  struct TCase {
    const char* what;
    TPoint letGo;
    bool leftTheWindow;
  } const cases[] = {
      {"let go past the board's edge", TPoint(20, 20), false},
      {"let go in the window below the board", TPoint(300, 560), false},
      {"let go out of the game's window", TPoint(300, 700), true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    Move(1, 1);
    Down(1, 1);
    ASSERT_TRUE(Model().IsMouseHeld());
    Send(kEventMouseMove, c.letGo.x, c.letGo.y);
    if (c.leftTheWindow) {
      Send(kEventMouseLeave);
    }
    Send(kEventLeftUp, c.letGo.x, c.letGo.y);
    EXPECT_FALSE(Model().IsMouseHeld());
    Steps(1);
    Move(2, 1);
    EXPECT_NE(Model().NextSelectionState(), kSelectSwap) << "the bare move dragged";
    Steps(1);
  }
}

// While it holds a press, a stopped board (an upgrade's pause, the game
// over) lets the moves go on to the windows over it: it holds the pointer
// for the release, not to keep the moves from them.
TEST_F(BoardInputTest, AStoppedBoardHoldingAPressLetsTheMovesGoOn) {
  AddRec(recorder_, "bar", TRect(0, 500, 800, 560));
  Send(board_, "gb-stop", 1);
  Move(1, 1);
  Down(1, 1);
  Journal().clear();
  Send(kEventMouseMove, 300, 530);
  EXPECT_NE(IndexOfPrefix(Journal(), "bar OnMouseMove"), -1);
  Send(kEventLeftUp, 300, 530);
  EXPECT_FALSE(Model().IsMouseHeld());
}

TEST_F(BoardInputTest, ASecondPressOnANeighbourAsksForTheSwapElsewhereChoosesAgain) {
  ClickSlot(1, 1);
  EXPECT_EQ(Model().NextSelectionState(), kSelectFirst);
  Steps(1);
  EXPECT_EQ(Model().GetSelectionState(), kSelectFirst);
  EXPECT_EQ(Model().FirstSelected(), (TSlot{1, 1}));
  EXPECT_TRUE(Model().FirstGlow()->IsVisible());

  // A press on a far token makes it the first choice.
  ClickSlot(4, 1);
  EXPECT_EQ(Model().NextSelectionState(), kSelectFirst);
  EXPECT_EQ(Model().FirstSelected(), (TSlot{4, 1}));
  Steps(1);

  // A press on its neighbour asks for the swap, made at the next step.
  Move(4, 2);
  Down(4, 2);
  EXPECT_EQ(Model().NextSelectionState(), kSelectSwap);
  Up(4, 2);
  Steps(1);
  EXPECT_EQ(Played("SWAPTOKENS-NOMATCH"), 1u);
  EXPECT_EQ(recorder_->Count("unidle-board"), 1);
  EXPECT_EQ(Model().TokenAt(4, 1)->GetState(), kTokenSwapOut) << "the refused swap moves both tokens";
  EXPECT_EQ(Model().TokenAt(4, 2)->GetState(), kTokenSwapOut);
}

TEST_F(BoardInputTest, DraggingTheFirstChoiceOntoANeighbourAsksForTheSwap) {
  Move(2, 2);
  Down(2, 2);
  Steps(1);
  EXPECT_EQ(Model().GetSelectionState(), kSelectFirst);
  // Onto a far token while held: no swap.
  Move(4, 4);
  EXPECT_EQ(Model().NextSelectionState(), -1);
  EXPECT_EQ(Model().SecondSelected(), (TSlot{-1, -1}));
  Move(2, 3);
  EXPECT_EQ(Model().NextSelectionState(), kSelectSwap);
  EXPECT_EQ(Model().SecondSelected(), (TSlot{2, 3}));
  Up(2, 3);
  Steps(1);
  EXPECT_EQ(Played("SWAPTOKENS-NOMATCH"), 1u);

  // Not held: moving over a neighbour only hovers.
  Steps(30);
  ClickSlot(5, 5);
  Steps(1);
  Move(5, 6);
  EXPECT_EQ(Model().NextSelectionState(), -1);
}

TEST_F(BoardInputTest, ReleasingOnTheFirstChoiceKeepsItAndOnAFarSlotDeselects) {
  Move(3, 3);
  Down(3, 3);
  Steps(1);
  Up(3, 3);
  Steps(1);
  EXPECT_EQ(Model().GetSelectionState(), kSelectFirst);
  EXPECT_EQ(Model().FirstSelected(), (TSlot{3, 3}));

  // Pressed again and dragged onto a far token: let go there, deselected.
  Down(3, 3);
  Move(6, 7);
  Up(6, 7);
  EXPECT_EQ(Model().NextSelectionState(), kSelectNone);
  Steps(1);
  EXPECT_EQ(Model().GetSelectionState(), kSelectNone);
  EXPECT_FALSE(Model().FirstGlow()->IsVisible());

  // Released over a hole: deselected too.
  ClickSlot(8, 8);
  Steps(1);
  Down(8, 8);
  Move(9, 9);
  Up(9, 9);
  EXPECT_EQ(Model().NextSelectionState(), kSelectNone);
}

// A release whose press the board never took (made on a button over it and
// carried off) ends nothing of the board's: the first choice stays, on a
// neighbour, a far token, itself or beside the cells. The board's own click
// on the neighbour afterwards still swaps.
TEST_F(BoardInputTest, AReleaseWithoutThePressOfTheBoardsOwnChangesNoChoice) {
  struct TCase {
    const char* what;
    TPoint at;
  } const cases[] = {
      {"on the first choice's neighbour", OnScreen(2, 1)},
      {"on a far token", OnScreen(6, 7)},
      {"on the first choice", OnScreen(1, 1)},
      {"beside the cells", TPoint(520, 100)},
  };
  ClickSlot(1, 1);
  Steps(1);
  ASSERT_EQ(Model().GetSelectionState(), kSelectFirst);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    Send(kEventMouseMove, c.at.x, c.at.y);
    Send(kEventLeftUp, c.at.x, c.at.y);
    EXPECT_EQ(Model().NextSelectionState(), -1);
    Steps(1);
    EXPECT_EQ(Model().GetSelectionState(), kSelectFirst);
    EXPECT_EQ(Model().FirstSelected(), (TSlot{1, 1}));
  }
  ClickSlot(2, 1);
  EXPECT_EQ(Model().NextSelectionState(), kSelectSwap);
}

TEST_F(BoardInputTest, AStoppedBoardTakesPressesWithoutActingButStillReapsABonus) {
  Model().TokenAt(3, 1)->SetBonus(true);
  Send(board_, "gb-stop", 1);
  // The pointer never reached the bonus: a stopped board hovers nothing.
  Move(3, 1);
  EXPECT_EQ(Model().HoveredSlot(), (TSlot{-1, -1}));
  Down(5, 5);
  Up(5, 5);
  EXPECT_EQ(Model().NextSelectionState(), -1);
  EXPECT_FALSE(Model().IsMouseHeld());

  Down(3, 1);
  const TSeenMessage reap = recorder_->Last("reap-bonus");
  EXPECT_EQ(reap.text, "reap-bonus");
  EXPECT_EQ(TPoint(reap.value, reap.value2), OnScreen(3, 1));
  EXPECT_TRUE(Model().TokenAt(3, 1)->IsGone());
  EXPECT_FALSE(Model().TokenAt(3, 1)->IsBonus());
  // The pressed slot's cell explodes: the hovered slot is none, which has
  // no cell.
  Up(3, 1);

  // After the game is over presses do nothing either.
  Send(board_, "gb-stop", 0);
  Send(board_, "gb-game-over", 1);
  ClickSlot(6, 6);
  EXPECT_EQ(Model().NextSelectionState(), kSelectNone);
  EXPECT_FALSE(Hovered());
}

TEST_F(BoardInputTest, ABoardWithoutGlowsTakesInputWithoutThem) {
  // Made but never built: no glow, no slot; it lies over the built one.
  Manager().RunScriptOnWindow(recorder_, "MakeDialog{ Gameboard{ name='bare', x=0, y=0, w=800, h=600 } }");
  TWindow* window = recorder_->FindChild("bare");
  ASSERT_TRUE(window && window->IsKindOf(&TGameboard::ClassId));
  TGameboard* bare = static_cast<TGameboard*>(window);
  EXPECT_EQ(bare->Board().HoverGlow(), nullptr);
  for (const char* armed : {"", "goggles", "bomb"}) {
    Send(bare, "upgrade-on", 0, armed);
    Send(kEventMouseMove, 200, 200);
    Send(kEventLeftDown, 200, 200);
    Send(kEventMouseMove, 240, 200);
    Send(kEventLeftUp, 240, 200);
    Steps(2);
  }
  Send(bare, "gb-game-over", 1);
  Steps(1);
  EXPECT_EQ(bare->Board().HoveredSlot(), (TSlot{-1, -1}));
}

// Upgrades that strike slots: which tokens are emptied and scored, and
// where the use is reported.
TEST_F(BoardInputTest, StrikingUpgradesEmptyAndScoreTheirSlots) {
  using TInside = std::function<bool(int32_t i, int32_t j)>;
  struct TCase {
    const char* id;
    const char* var1;  // null: as the table has it
    TSlot slot;
    bool frozenBoard;
    TInside struck;
    bool reportsSlot;  // "upgrade-trigger" carries the slot's position
    const char* sound;
  };
  const auto within = [](float r) {
    return [r](int32_t i, int32_t j) { return (i - 5) * (i - 5) + (j - 5) * (j - 5) <= r * r; };
  };
  const std::vector<TCase> cases = {
      {"bomb", "1.0", {5, 5}, false, within(1.0f), true, "UPGRADEDO-bomb"},
      {"bomb", "1.5", {5, 5}, false, [](int32_t i, int32_t j) { return std::abs(i - 5) <= 1 && std::abs(j - 5) <= 1; },
       true, "UPGRADEDO-bomb"},
      {"bomb", "1e30", {5, 5}, false, [](int32_t, int32_t) { return true; }, true, "UPGRADEDO-bomb"},
      {"bomb", "0", {5, 5}, false, within(0.0f), true, "UPGRADEDO-bomb"},
      {"laser", nullptr, {3, 7}, false, [](int32_t i, int32_t j) { return i == 3 || j == 7; }, true, "UPGRADEDO"},
      {"laser", nullptr, {3, 7}, true, [](int32_t i, int32_t j) { return i == 3 || j == 7; }, true, "UPGRADEDO"},
      {"hammer", nullptr, {6, 2}, true, [](int32_t i, int32_t j) { return i == 6 && j == 2; }, false, "UPGRADEDO"},
  };
  for (const TCase& c : cases) {
    const std::string what = std::string(c.id) + " " + (c.var1 ? c.var1 : "") + (c.frozenBoard ? " frozen" : "");
    for (int32_t x = 0; x < kSlots; ++x) {
      for (int32_t y = 0; y < kSlots; ++y) {
        if (Model().TokenAt(x, y)) Model().SetTokenKind({x, y}, (x + 2 * y) % 3);
      }
    }
    Model().SetFlag(kBoardFrozen, c.frozenBoard);
    if (c.var1) SetVar1(c.id, c.var1);
    recorder_->Clear();
    const size_t sounds = Played(c.sound);
    Arm(c.id);
    ClickSlot(c.slot.x, c.slot.y);

    int struck = 0;
    for (int32_t x = 0; x < kSlots; ++x) {
      for (int32_t y = 0; y < kSlots; ++y) {
        const TGameToken* t = Model().TokenAt(x, y);
        if (!t) continue;
        EXPECT_EQ(t->IsGone(), c.struck(x, y)) << what << " at " << x << "," << y;
        struck += t->IsGone() ? 1 : 0;
      }
    }
    EXPECT_EQ(recorder_->Count("score-part"), struck) << what;
    for (const TSeenMessage& m : recorder_->messages) {
      if (m.text == "score-part") {
        EXPECT_EQ(m.value2, c.frozenBoard ? 20 : 10) << what;
      }
    }
    EXPECT_EQ(recorder_->Count("add-sparkle"), 0) << what;
    const TSeenMessage trigger = recorder_->Last("upgrade-trigger");
    EXPECT_EQ(trigger.text2, c.id) << what;
    const TPoint expected = c.reportsSlot ? OnScreen(c.slot.x, c.slot.y) : TPoint();
    EXPECT_EQ(TPoint(trigger.value, trigger.value2), expected) << what;
    EXPECT_EQ(recorder_->Count("unidle-board"), 1) << what;
    EXPECT_EQ(Played(c.sound), sounds + 1) << what;
    EXPECT_TRUE(Model().ArmedUpgrade().IsEmpty()) << what;
    Steps(1);
  }
}

TEST_F(BoardInputTest, AHammerStrikeLeavesItsSlotChosenAndAHoleKeepsItArmed) {
  Arm("hammer");
  ClickSlot(9, 9);
  Model().TokenAt(2, 8)->SetGone(true);
  ClickSlot(2, 8);
  EXPECT_EQ(recorder_->Count("upgrade-trigger"), 0);
  EXPECT_STREQ(board_->GetArmedUpgrade().CStr(), "hammer") << "a hole or an empty slot leaves it armed";
  Steps(1);

  ClickSlot(4, 4);
  EXPECT_TRUE(Model().TokenAt(4, 4)->IsGone());
  EXPECT_EQ(recorder_->Count("upgrade-trigger"), 1);
  Steps(1);
  EXPECT_EQ(Model().GetSelectionState(), kSelectFirst);
  EXPECT_EQ(Model().FirstSelected(), (TSlot{4, 4}));
}

TEST_F(BoardInputTest, TheClawSwapsAnyTwoTokensWithoutARun) {
  Arm("claw");
  const TGameToken* first = Model().TokenAt(1, 1);
  const TGameToken* second = Model().TokenAt(6, 8);
  ClickSlot(1, 1);
  EXPECT_EQ(Played("UPGRADECLICK-claw"), 1u);
  Steps(1);
  ClickSlot(6, 8);
  EXPECT_EQ(Model().NextSelectionState(), kSelectSwap);
  EXPECT_EQ(recorder_->Count("upgrade-trigger"), 0);
  Steps(1);
  EXPECT_EQ(Model().TokenAt(1, 1), second);
  EXPECT_EQ(Model().TokenAt(6, 8), first);
  EXPECT_EQ(recorder_->Last("upgrade-trigger").text2, "claw");
  EXPECT_EQ(Played("UPGRADEDO"), 1u);
  EXPECT_EQ(Played("SWAPTOKENS"), 1u);
  EXPECT_TRUE(board_->GetArmedUpgrade().IsEmpty());
}

// Upgrades that strike nothing: the messages each sends, "var1" clamped.
TEST_F(BoardInputTest, UntargetedUpgradesSendTheirMessages) {
  struct TCase {
    const char* id;
    const char* var1;
    const char* message;
    int32_t value;
  };
  const std::vector<TCase> cases = {
      {"freezeray", "8", "freeze-on", 8000},      {"freezeray2", "12", "freeze-on", 12000},
      {"freezeray", "1e30", "freeze-on", 3600000}, {"freezeray", "-4", "freeze-on", 0},
      {"clock", "15", "add-time", 15000},         {"clock2", "3600.5", "add-time", 3600000},
      {"clock", "nan", "add-time", 0},
  };
  for (const TCase& c : cases) {
    const std::string what = std::string(c.id) + " " + c.var1;
    SetVar1(c.id, c.var1);
    Model().SetFlag(kBoardFrozen, false);
    recorder_->Clear();
    Arm(c.id);
    ClickSlot(7, 3);
    EXPECT_EQ(recorder_->Count(c.message), 1) << what;
    EXPECT_EQ(recorder_->Last(c.message).value, c.value) << what;
    EXPECT_EQ(recorder_->Last("upgrade-trigger").text2, c.id) << what;
    EXPECT_EQ(recorder_->Count("unidle-board"), 1) << what;
    if (std::string(c.message) == "freeze-on") {
      EXPECT_TRUE(Model().IsFrozen()) << what;
    }
    if (std::string(c.message) == "add-time") {
      const TSeenMessage sparkle = recorder_->Last("gs-sparkle-time");
      EXPECT_EQ(TPoint(sparkle.value, sparkle.value2), OnScreen(7, 3)) << what;
    }
    EXPECT_TRUE(board_->GetArmedUpgrade().IsEmpty()) << what;
  }
}

TEST_F(BoardInputTest, GogglesShowTheBestMoveAndSparkleToIt) {
  // One move: (3, 0) swapped left makes A A A along the top row.
  Model().SetTokenKind({0, 0}, kA);
  Model().SetTokenKind({1, 0}, kA);
  Model().SetTokenKind({2, 0}, kB);
  Model().SetTokenKind({3, 0}, kA);
  Steps(1);  // a new kind settles at the next step
  Arm("goggles");
  EXPECT_TRUE(board_->IsUntargetedUpgradeArmed());
  ClickSlot(6, 6);
  EXPECT_EQ(recorder_->Count("set-hint"), 0) << "the board keeps its own hint request";
  const TSlot hint = Model().HintSlot();
  ASSERT_NE(hint, (TSlot{-1, -1}));
  EXPECT_TRUE(Model().TokenAt(hint.x, hint.y)->HasFlag(kTokenHinted));
  const TSeenMessage sparkle = recorder_->Last("gs-sparkle-hint");
  EXPECT_EQ(TPoint(sparkle.value, sparkle.value2), OnScreen(hint.x, hint.y));
  EXPECT_EQ(sparkle.point, OnScreen(6, 6));
  EXPECT_EQ(recorder_->Last("upgrade-trigger").text2, "goggles");
  EXPECT_EQ(recorder_->Count("unidle-board"), 0) << "goggles leave the board idle";
  EXPECT_FALSE(board_->IsUntargetedUpgradeArmed());
}

TEST_F(BoardInputTest, AnIdTheTableDoesNotKnowIsUsedUpByThePress) {
  for (const char* id : {"ray-gun", "blackhole"}) {
    recorder_->Clear();
    const size_t fallback = Played("UPGRADEDO");
    Arm(id);
    ClickSlot(9, 9);  // even over a hole
    EXPECT_EQ(recorder_->Last("upgrade-trigger").text2, id);
    EXPECT_EQ(TPoint(recorder_->Last("upgrade-trigger").value, recorder_->Last("upgrade-trigger").value2), TPoint());
    EXPECT_EQ(recorder_->Count("unidle-board"), 1) << id;
    EXPECT_EQ(Played("UPGRADEDO"), fallback + 1) << id;
    EXPECT_TRUE(board_->GetArmedUpgrade().IsEmpty()) << id;
  }
}

TEST_F(BoardInputTest, UpgradeOffDisarmsWithoutFiring) {
  Arm("bomb");
  Send(board_, "upgrade-off");
  ClickSlot(5, 5);
  EXPECT_FALSE(Model().TokenAt(5, 5)->IsGone());
  EXPECT_EQ(recorder_->Count("upgrade-trigger"), 0);
}

}  // namespace
}  // namespace RE50

// The movie stand-in: no Flash player exists, so every start fails the way
// a missing player did and leaves nothing behind; and the platform's gate
// that hands button presses and wheel turns to a movie that takes input.
#include <string>
#include <vector>

#include "core/engine/engine.h"
#include "core/settings/settings.h"
#include "core/ui/flash_host.h"
#include "platform/platform.h"
#include "tests/ui/ui_harness.h"

namespace RE50 {
namespace {

class FlashHostTest : public UiTest {};

// Counts lines that contain the text anywhere, not lines equal to it; a line with the text twice
// still counts once.
int CountLines(const std::vector<std::string>& log, const std::string& part) {
  int count = 0;
  for (const std::string& line : log) {
    count += line.find(part) != std::string::npos ? 1 : 0;
  }
  return count;
}

TEST_F(FlashHostTest, StartFailsAndLeavesNothingBehind) {
  TPlatform* platform = GetEngine()->GetPlatform();
  // Taken before any start so the check at the end shows that failed starts left the cursor as it
  // was.
  const bool cursorBefore = platform->cursorShown;
  // Empties the recorded device calls so the "Clear" check below sees only calls made by this
  // test's starts.
  Device().Calls().clear();

  // Every way of starting fails alike, "dxbroken" or not.
  for (const char* broken : {"0", "1"}) {
    // Each round builds a fresh host under each "dxbroken" setting, so neither setting can lean on
    // state left by the other.
    SetConfig("dxbroken", broken);
    TFlashHost host("movies/intro.swf");
    EXPECT_FALSE(host.Start(true, true, true)) << broken;
    EXPECT_FALSE(host.Start(false, false, false)) << broken;
    EXPECT_FALSE(host.IsPlaying());
    host.SetVariable("title", "ignored");
    // With no movie playing, the read hands back the caller's default; the "title" value set just
    // before has no effect.
    EXPECT_STREQ(host.GetVariable("title", "fallback").CStr(), "fallback");
    host.Stop();
  }

  EXPECT_FALSE(Manager().GetMovieInput()) << "the movie-input gate stays shut";
  EXPECT_EQ(platform->cursorShown, cursorBefore);
  EXPECT_FALSE(platform->dialogBoxMode);
  EXPECT_TRUE(Device().CallsStartingWith("Clear").empty()) << "no blank frame after a failed start";
  EXPECT_FALSE(IsFlashInstalled());
  EXPECT_EQ(GetFlashVersion(), 0);
  // One line per run says why; earlier tests of this run may have said it.
  EXPECT_LE(CountLines(Log(), "movies are not available"), 1);
}

// A function-local static, so the capture-less callback below can reach it; it outlives each test,
// so typesSeen empties it before every run.
std::vector<TEvent>& GameEvents() {
  static std::vector<TEvent> events;
  return events;
}

// Stores a copy of the event, so the list stays valid after the platform's own event goes away.
bool RecordGameEvent(TEvent* event) {
  GameEvents().push_back(*event);
  return true;
}

THostMessage Button(THostMessageKind kind, int32_t button) {
  THostMessage message;
  message.kind = kind;
  message.button = button;
  message.x = 10;
  message.y = 20;
  return message;
}

TEST_F(FlashHostTest, AMovieThatTakesInputGetsThePressesAndTheWheel) {
  TPlatform* platform = GetEngine()->GetPlatform();
  // Installs the recorder as the only game callback; reset to all null at the end so later tests
  // record nothing here.
  platform->SetGameCallbacks(nullptr, nullptr, &RecordGameEvent, nullptr);
  THostMessage wheel;
  wheel.kind = THostMessageKind::Wheel;
  wheel.wheel = 1;
  const std::vector<THostMessage> messages = {
      Button(THostMessageKind::ButtonDown, kHostButtonLeft),  Button(THostMessageKind::ButtonUp, kHostButtonLeft),
      Button(THostMessageKind::ButtonDown, kHostButtonRight), Button(THostMessageKind::ButtonUp, kHostButtonRight),
      Button(THostMessageKind::ButtonDown, kHostButtonMiddle), wheel,
  };
  // Sets the gate, replays all six messages in order and returns each delivered event as a (type,
  // code) pair.
  const auto typesSeen = [&](bool movieInput) {
    Manager().SetMovieInput(movieInput);
    GameEvents().clear();
    for (const THostMessage& message : messages) {
      platform->HandleHostMessage(message);
    }
    std::vector<std::pair<int32_t, int32_t>> seen;
    for (const TEvent& event : GameEvents()) {
      seen.emplace_back(event.type, event.code);
    }
    return seen;
  };
  using Seen = std::vector<std::pair<int32_t, int32_t>>;
  // Gate shut: all six reach the game, the left button as its own event types with code 0 and the
  // rest as button events carrying a code.
  EXPECT_EQ(typesSeen(false), (Seen{{kEventLeftDown, 0},
                                    {kEventLeftUp, 0},
                                    {kEventButton, kButtonRightDown},
                                    {kEventButton, kButtonRightUp},
                                    {kEventButton, kButtonMiddleDown},
                                    {kEventButton, kButtonWheelForward}}));
  // Gate open: the left and right presses and the wheel turn stay with the movie; the two releases
  // and the middle press still reach the game.
  EXPECT_EQ(typesSeen(true),
            (Seen{{kEventLeftUp, 0}, {kEventButton, kButtonRightUp}, {kEventButton, kButtonMiddleDown}}));
  // Shuts the gate again, since the first test here expects it shut.
  Manager().SetMovieInput(false);
  platform->SetGameCallbacks(nullptr, nullptr, nullptr, nullptr);
}

}  // namespace
}  // namespace RE50

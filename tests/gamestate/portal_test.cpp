// The portal link and handler through the engine's own objects: calls go out
// through the platform's host socket to the test's end of a socketpair, and
// the host's numbers come back through the socket's reader thread and the
// main loop's wake as the state "windowmessage".
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/engine/engine.h"
#include "core/gamestate/builtin_handlers.h"
#include "core/gamestate/portal_link.h"
#include "core/services/engine_services.h"
#include "core/services/manual_timer.h"
#include "core/sound/sound_manager.h"
#include "core/tasks/clock.h"
#include "platform/host/framework/host_framework.h"
#include "platform/platform.h"
#include "tests/gamestate/gamestate_fixture.h"

namespace RE50 {
namespace {

// Writes the word low byte first, so 0x0400 becomes the bytes 00 04 00 00. This is the same order
// the skipped-record test writes by hand.
void PutWord(unsigned char* bytes, uint32_t word) {
  for (int i = 0; i < 4; ++i) {
    bytes[i] = static_cast<unsigned char>(word >> (8 * i));
  }
}

// Reads the same low-byte-first order back. The top byte is cast to uint32_t before its shift of
// 24, so a byte of 0x80 or more is not shifted into the sign bit of an int.
uint32_t GetWord(const unsigned char* bytes) {
  return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// The portal host's end of the pair.
class PortalTest : public GameStateTest {
 protected:
  // The portal link is reset after the base setup, so each test starts with no link state left
  // over from an earlier test.
  void SetUp() override {
    GameStateTest::SetUp();
    ResetPortalLink();
  }
  // The game state and the engine are destroyed before the test's end of the pair is closed. The
  // link is then reset once more, so nothing from this test is still joined when the next one
  // starts.
  void TearDown() override {
    TGameState::DestroyInstance();
    DestroyEngine();
    // host_ stays -1 when StartLinked never ran, or failed before the pair was made.
    if (host_ >= 0) {
      close(host_);
    }
    ResetPortalLink();
    GameStateTest::TearDown();
  }

  // The engine with its platform joined to a fresh host socket.
  void StartLinked(const std::function<void()>& makeHandlers) {
    // The engine and its framework callbacks must exist before SetHostWindow can hand the platform
    // its end of the socket.
    StartEngine();
    Platform().RegisterFrameworkCallbacks();
    int pair[2];
    // SOCK_SEQPACKET keeps the boundary of each send, so one recv in Records yields exactly one
    // record, and a 5- or 16-byte record arrives as it was sent.
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, pair), 0);
    host_ = pair[0];
    // pair[0] stays with the test as the host's end, and pair[1] becomes the platform's host
    // window.
    ASSERT_TRUE(Platform().SetHostWindow(static_cast<uintptr_t>(pair[1])));
    // The platform's end must carry close-on-exec, so programs the engine starts do not inherit
    // the host socket.
    EXPECT_NE(fcntl(pair[1], F_GETFD) & FD_CLOEXEC, 0);
    // The handlers are made once the link is joined and before "cmdline" is set, so they are in
    // place when the command line arrives as a state; "systemmode" and "-com_interval" depend on
    // that.
    makeHandlers();
    Service().SetState("cmdline", TString(commandLine.c_str()));
  }

  TPlatform& Platform() { return *GetEngine()->GetPlatform(); }

  // Every datagram waiting at the host, as raw 12-byte records.
  std::vector<std::vector<unsigned char>> Records() {
    // Each recv without waiting drains one record. The 64-byte buffer exceeds the 12-byte shape,
    // so a longer record shows up as a size mismatch in Calls.
    std::vector<std::vector<unsigned char>> records;
    for (;;) {
      unsigned char buffer[64];
      const ssize_t received = recv(host_, buffer, sizeof(buffer), MSG_DONTWAIT);
      // An empty queue (-1) and a zero-length record both end the list.
      if (received <= 0) {
        return records;
      }
      records.emplace_back(buffer, buffer + received);
    }
  }

  // The calls the host reassembles from the waiting records.
  std::vector<std::string> Calls() {
    // Each record holds the header word, then 8 bytes of call text. Pieces are joined until a zero
    // byte, which ends one call.
    std::vector<std::string> calls;
    std::string current;
    for (const auto& record : Records()) {
      EXPECT_EQ(record.size(), 12u);
      EXPECT_EQ(GetWord(record.data()), 0x0400u);
      for (size_t i = 4; i < 12; ++i) {
        if (record[i] == 0) {
          calls.push_back(current);
          current.clear();
          break;  // the rest of the last piece means nothing
        }
        current.push_back(static_cast<char>(record[i]));
      }
    }
    // A call whose pieces never reached a zero byte is reported rather than silently dropped.
    EXPECT_TRUE(current.empty()) << "an unterminated call: " << current;
    return calls;
  }

  // The host sends a number and the main loop runs until the game has it.
  void HostSends(uint32_t number) {
    // A host record has the same 12-byte shape as a call's record: the header word, the number,
    // and a zero word.
    unsigned char record[12];
    PutWord(record, 0x0400);
    PutWord(record + 4, number);
    PutWord(record + 8, 0);
    ASSERT_EQ(send(host_, record, sizeof(record), 0), 12);
    const std::string expected = std::to_string(number);
    // Each pass of the main loop may deliver the number from the socket's reader thread. The
    // watcher stores it as decimal text, so 7 is matched as "7". Without WatchWindowMessages,
    // seen_ is never set, and this fails after 200 passes.
    for (int pass = 0; pass < 200; ++pass) {
      Platform().Framework().RunPass();
      if (seen_ == expected) {
        // Cleared so that the same number sent twice is waited for again rather than matched at
        // once.
        seen_.clear();
        return;
      }
    }
    FAIL() << "the number " << number << " never reached the game";
  }

  // Put behind the portal handler: the handler takes "windowmessage", so a
  // recorder placed before it notes each one.
  void WatchWindowMessages() {
    class TWatcher : public TGameStateHandler {
     public:
      // Holds a reference to the fixture's seen_, so it must not outlive the fixture.
      explicit TWatcher(std::string& seen) : seen_(seen) {}
      // Returns false so the event goes on to the portal handler behind it; the watcher only
      // observes.
      bool HandleEvent(const char* key, const char* value) override {
        if (std::strcmp(key, "windowmessage") == 0) {
          seen_ = value;
        }
        return false;
      }

     private:
      std::string& seen_;
    };
    // Each test calls this before creating its portal handler, which puts the watcher ahead of it.
    AddGameStateHandler(new TWatcher(seen_));
  }

  // Set by a test before StartLinked; it becomes the "cmdline" state, and is empty by default.
  std::string commandLine;
  // -1 until the pair exists; TearDown closes it only when it was opened.
  int host_ = -1;
  // The last "windowmessage" value seen, cleared by HostSends once matched.
  std::string seen_;
};

TEST_F(PortalTest, GameEndTravelsInFiveRecordsThatReassembleToTheCall) {
  StartLinked([] { CreateQwixHandler(); });
  // Drains whatever StartLinked already sent, so only GameEnd's records remain.
  Calls();
  PortalGameEnd();
  const auto records = Records();
  ASSERT_EQ(records.size(), 5u);
  std::string bytes;
  for (const auto& record : records) {
    bytes.append(reinterpret_cast<const char*>(record.data()) + 4, 8);
  }
  // c_str stops at the zero byte, leaving the call text alone.
  EXPECT_EQ(std::string(bytes.c_str()), "GameEnd(\"<gamedata></gamedata>\")");
  // The call is 32 characters plus its zero, so 33 bytes. Four records carry 32, and the fifth
  // carries the zero and seven bytes past it: 5 × 8 = 40, and 40 − 32 = 8.
  EXPECT_EQ(bytes.size() - 32, 8u) << "33 bytes: the last record carries one";
  EXPECT_TRUE(IsPortalPaused()) << "GameEnd pauses after it";
}

TEST_F(PortalTest, HostNumbersReachTheGameThroughTheReaderAndSteerTheSession) {
  StartLinked([this] {
    WatchWindowMessages();
    CreateQwixHandler();
  });
  // Qwix without a session: muted from the first update on.
  UpdatePortalMute();
  EXPECT_TRUE(Sound().IsMuteHeld(TMuteHold::Portal));
  HostSends(7);
  EXPECT_FALSE(Sound().IsMuteHeld(TMuteHold::Portal)) << "a session is on";
  // The second 7 sets the restart mode, which QueryRestartMode reports once and then clears.
  EXPECT_FALSE(Service().QueryRestartMode()) << "the first 7 only leaves the menu";
  HostSends(7);
  EXPECT_TRUE(Service().QueryRestartMode());
  EXPECT_FALSE(Service().QueryRestartMode()) << "taken once";
  HostSends(1);
  EXPECT_TRUE(Service().QueryJumpToMenu());
  EXPECT_TRUE(Sound().IsMuteHeld(TMuteHold::Portal)) << "back at the menu, no session";
  // 2, 3 and the unknown 99 only have to reach the game; nothing else of them is checked here.
  HostSends(2);
  HostSends(3);
  HostSends(99);
}

TEST_F(PortalTest, RecordsThatAreNoHostMessageAreSkipped) {
  StartLinked([this] {
    WatchWindowMessages();
    CreateQwixHandler();
  });
  // Five bytes: too short to be a host message.
  unsigned char shortRecord[5] = {0x00, 0x04, 0, 0, 7};
  ASSERT_EQ(send(host_, shortRecord, sizeof(shortRecord), 0), 5);
  // Read low byte first, this header is 0x0401 rather than 0x0400.
  unsigned char otherMessage[12] = {0x01, 0x04, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0};
  ASSERT_EQ(send(host_, otherMessage, sizeof(otherMessage), 0), 12);
  // Sixteen bytes: longer than the 12-byte shape.
  unsigned char longRecord[16] = {0x00, 0x04, 0, 0, 7};
  ASSERT_EQ(send(host_, longRecord, sizeof(longRecord), 0), 16);
  // An empty record reads as 0 bytes, as the end of the stream does: the
  // reader goes on all the same.
  ASSERT_EQ(send(host_, shortRecord, 0, 0), 0);
  // The 8 goes through the same queue behind the others, so its arrival shows the reader kept
  // reading past every skipped record.
  HostSends(8);
  EXPECT_TRUE(Sound().IsMuteHeld(TMuteHold::Portal)) << "no 7 was taken from the others";
  EXPECT_TRUE(Service().QueryRestartMode()) << "8 arrived";
}

TEST_F(PortalTest, ScoreBroadcastsAreFiveSecondsApart) {
  // The manual timer starts at 100000 ms and moves only by Advance.
  TManualTimer timer(100000);
  StartLinked([this] {
    WatchWindowMessages();
    CreateQwixHandler();
  });
  HostSends(7);
  // Drains the calls that starting the session produced.
  Calls();
  struct TCase {
    uint32_t gap;
    size_t calls;
  };
  // The first score is broadcast at once. 4999 ms later nothing goes; 1 ms more makes 5000 since
  // the last broadcast, and one goes; 5000 after that, one goes again. Each Calls() drains its
  // broadcast.
  for (const TCase& test : {TCase{0, 1}, TCase{4999, 0}, TCase{1, 1}, TCase{5000, 1}}) {
    timer.Advance(test.gap);
    Service().SetStateInt("score", 42);
    EXPECT_EQ(Calls().size(), test.calls) << "after " << test.gap << " ms";
  }
}

TEST_F(PortalTest, LoadBroadcastIsClampedAndEndsWithSessionReady) {
  StartLinked([] { CreateQwixHandler(); });
  Calls();
  // 150 is clamped to 100 and −5 to 0. After "sessionready", the load broadcast of 50 and the
  // repeated "sessionready" add nothing to the calls.
  PortalLoadBroadcast(150);
  PortalResume();
  PortalLoadBroadcast(-5);
  PortalResume();
  Service().SetState("sessionready", "1");
  PortalResume();
  PortalLoadBroadcast(50);
  Service().SetState("sessionready", "1");
  EXPECT_EQ(Calls(), (std::vector<std::string>{
                         "LoadBroadcast(\"<data><percentcomplete>100</percentcomplete></data>\")",
                         "LoadBroadcast(\"<data><percentcomplete>0</percentcomplete></data>\")",
                         "SessionReady(\"<data></data>\")"}));
}

TEST_F(PortalTest, HostPausesHoldEngineTimeWithoutAJumpBack) {
  // Engine time before the pause is captured after the session starts, so only the host pause's
  // effect is measured.
  TManualTimer timer(1000);
  StartLinked([this] {
    WatchWindowMessages();
    CreateQwixHandler();
  });
  HostSends(7);
  const uint32_t before = GetTimer();
  HostSends(4);
  timer.Advance(300);
  // A second 4 during the pause neither restarts its count nor adds a second one: 300 + 700 gives
  // a paused time of 1000, not more.
  HostSends(4);
  timer.Advance(700);
  EXPECT_EQ(GetTimer(), before) << "engine time stands still during the pause";
  HostSends(5);
  EXPECT_EQ(GetTimer(), before) << "and does not jump back at its end";
  EXPECT_EQ(PortalPausedTime(), 1000u);
  timer.Advance(10);
  // After the resume, engine time moves with the timer again from where it stood.
  EXPECT_EQ(GetTimer(), before + 10);
  EXPECT_FALSE(IsPortalPaused());
}

// The host pauses while the Pause key's pause holds, and ends its pause
// after the key's: engine time stands still through both, never runs
// backward, and goes on from where it stood once both have ended.
TEST_F(PortalTest, AHostPauseOverlappingThePauseKeysCountsOnce) {
  // The Pause key is held alone for 100 ms, both pauses for 200 ms, and the host's alone for 50
  // ms. Engine time stays at before through all 350 ms, and then advances by the 10 ms after the
  // host resumes.
  TManualTimer timer(1000);
  StartLinked([this] {
    WatchWindowMessages();
    CreateQwixHandler();
  });
  HostSends(7);
  THostFramework& framework = Platform().Framework();
  const uint32_t before = GetTimer();
  framework.TogglePause();
  ASSERT_TRUE(framework.IsPaused());
  timer.Advance(100);
  HostSends(4);
  timer.Advance(200);
  EXPECT_EQ(GetTimer(), before);
  framework.TogglePause();
  ASSERT_FALSE(framework.IsPaused());
  timer.Advance(50);
  EXPECT_EQ(GetTimer(), before) << "the host's pause still holds";
  HostSends(5);
  EXPECT_EQ(GetTimer(), before);
  timer.Advance(10);
  EXPECT_EQ(GetTimer(), before + 10);
}

TEST_F(PortalTest, OrbenoNeverPausesAfterACall) {
  StartLinked([] { CreateOrbenoHandler(); });
  // Four calls are made, and none of them leaves the portal paused.
  PortalGameEnd();
  PortalSessionReady();
  PortalGameBreak();
  PortalGameReady("x");
  EXPECT_FALSE(IsPortalPaused());
  EXPECT_EQ(Calls().size(), 4u);
}

TEST_F(PortalTest, HostModePostsNothingButMarksTheSession) {
  StartLinked([] {
    // Host mode is set before the handler is made, so the handler starts in it.
    SetPortalHostMode(true);
    CreateQwixHandler();
  });
  UpdatePortalMute();
  EXPECT_TRUE(IsPortalMuted());
  // A game mode would otherwise send GameReady. Here nothing is sent, yet the next mute update
  // sees an active session.
  Service().SetState("gamemode", "arcade");
  EXPECT_TRUE(Calls().empty());
  UpdatePortalMute();
  EXPECT_FALSE(IsPortalMuted()) << "the call made the session active";
}

TEST_F(PortalTest, OrbenoRestartWaitsForTheIntervalAndAScore) {
  // The timer and the portal clock start at 0, and the interval given on the command line is 60 s.
  TManualTimer timer(0);
  commandLine = "game.exe -orbeno -com_interval=60";
  StartLinked([this] {
    WatchWindowMessages();
    CreateOrbenoHandler();
  });
  HostSends(7);
  Calls();
  // The interval has passed, but no score has been submitted, so the restart button sends nothing.
  timer.Advance(61000);
  Service().SetState("restartbutton", "1");
  EXPECT_TRUE(Calls().empty()) << "no score submitted yet";
  Service().SetStateInt("score", 12);
  Service().SetState("gameover", "1");
  // Drains the ScoreSubmit and GameEnd calls that the game over sent.
  Calls();
  // At 60000 ms the button reads "0", because the interval must be strictly exceeded. At 61000 it
  // reads "1", and pressing it sends Restart.
  EnsurePortalClock()->SetTime(60000);
  EXPECT_EQ(Service().GetState("restartbutton"), "0");
  Service().SetState("restartbutton", "1");
  EXPECT_TRUE(Calls().empty()) << "60 s is not past 60";
  EnsurePortalClock()->SetTime(61000);
  EXPECT_EQ(Service().GetState("restartbutton"), "1");
  Service().SetState("restartbutton", "1");
  EXPECT_EQ(Calls(), (std::vector<std::string>{"Restart"}));
}

TEST_F(PortalTest, HandlerReportsLevelsScoresAndTheSystemMode) {
  TManualTimer timer(0);
  commandLine = "game -orbeno -com_interval=90";
  StartLinked([] { CreateOrbenoHandler(); });
  EXPECT_EQ(Service().GetState("systemmode"), "orbeno");
  Service().SetState("level", "5");
  Service().SetState("gameover", "1");
  // No score or time was set, so both go as 0, with the level given.
  EXPECT_EQ(Calls(), (std::vector<std::string>{
                         "ScoreSubmit(\"<game><score>0</score><time>0</time><level>5</level>"
                         "<sublevel>0</sublevel></game>\")",
                         "GameEnd(\"<gamedata></gamedata>\")"}));
  // With -com_interval=90, the button turns on once the portal clock passes 90000 ms.
  EnsurePortalClock()->SetTime(91000);
  EXPECT_EQ(Service().GetState("restartbutton"), "1") << "-com_interval=90";
  Service().SetState("mute", "1");
  EXPECT_TRUE(Service().QueryMuteGame());
  EXPECT_TRUE(Sound().IsMuteHeld(TMuteHold::Portal));
  // With the portal handler present, "mute" sets the portal's hold instead of the game state's.
  EXPECT_FALSE(Sound().IsMuteHeld(TMuteHold::GameState)) << "the portal took it";
}

TEST_F(PortalTest, VendraAloneLeavesMuteToTheService) {
  commandLine = "game -vendra";
  StartLinked([] { CreateVendraHandler(); });
  EXPECT_EQ(Service().GetState("systemmode"), "vendra");
  // Neither a game mode nor a host pause number leads a Vendra-only handler to call or to pause.
  Service().SetState("gamemode", "x");
  Service().SetState("windowmessage", "4");
  EXPECT_FALSE(IsPortalPaused());
  EXPECT_TRUE(Calls().empty());
  Service().SetState("mute", "1");
  EXPECT_TRUE(Sound().IsMuteHeld(TMuteHold::GameState));
  EXPECT_TRUE(Service().QueryMuteGame());
}

TEST_F(PortalTest, MasterVolumeChangedDuringAHostPauseIsKept) {
  StartLinked([this] {
    WatchWindowMessages();
    CreateQwixHandler();
  });
  HostSends(7);
  // The volume is set before the pause, then changed during it.
  Sound().SetMasterVolume(0.8f);
  HostSends(4);
  EXPECT_TRUE(Sound().IsMuteHeld(TMuteHold::Portal));
  Sound().SetMasterVolume(0.3f);
  HostSends(5);
  EXPECT_FALSE(Sound().IsMuteHeld(TMuteHold::Portal));
  // The resume keeps the volume set during the pause, 0.3, rather than restoring the 0.8 from
  // before it.
  EXPECT_FLOAT_EQ(Sound().GetMasterVolume(), 0.3f);
}

TEST(PortalGameReady, ModeIsEscapedAndCutWholeWithin255Bytes) {
  EXPECT_EQ(PortalGameReadyCall("a&b<c>\"d").CStr(),
            std::string("GameReady(\"<data><mode>a&amp;b&lt;c&gt;&quot;d</mode></data>\")"));
  struct TCase {
    std::string mode;
    std::string lastPiece;  // how the kept mode ends
  };
  const std::string head = "GameReady(\"<data><mode>";
  const std::string tail = "</mode></data>\")";
  // The head is 23 bytes and the tail 16, so the mode gets 255 − 23 − 16 = 216 bytes.
  const size_t room = 255 - head.size() - tail.size();
  // 214 x's and "&&": the first "&amp;" would make 219, so the cut falls after the x's. With 215
  // x's, the two bytes of é would make 217, so é is dropped whole. With 214 x's, é fills 216
  // exactly and "zz" is cut. 400 y's keep 216.
  const std::vector<TCase> cases = {
      {std::string(room - 2, 'x') + "&&", "x"},                 // "&amp;" would not fit whole
      {std::string(room - 1, 'x') + "\xC3\xA9", "x"},            // nor the second byte of é
      {std::string(room - 2, 'x') + "\xC3\xA9zz", "\xC3\xA9"},   // é fits exactly
      {std::string(400, 'y'), "y"},
  };
  for (const TCase& test : cases) {
    const std::string call = PortalGameReadyCall(TString(test.mode.c_str())).CStr();
    EXPECT_LE(call.size(), 255u);
    // Checked first so the substr calls below cannot start past the end of the call.
    ASSERT_GE(call.size(), head.size() + tail.size());
    EXPECT_EQ(call.substr(call.size() - tail.size()), tail);
    const std::string mode = call.substr(head.size(), call.size() - head.size() - tail.size());
    EXPECT_EQ(mode.substr(mode.size() - test.lastPiece.size()), test.lastPiece) << test.mode.size();
  }
}

}  // namespace
}  // namespace RE50

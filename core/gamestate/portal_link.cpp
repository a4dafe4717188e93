/*
 * Keeps one process-wide portal state and turns game events into text calls such as
 * ScoreSubmit("<game>...</game>"), posted through the installed port in 8-byte pieces. The host's
 * numbered window messages set request flags, pause or resume the game, or start a session, and
 * the game takes the flags with PortalTakeRestartRequest and PortalTakeMenuRequest, which clear
 * them. The host's pause (portalPaused) and the game's own pause (ownPause) share one portal
 * clock: the first to start pauses it, and it runs again only once neither holds. Most changes end
 * in UpdatePortalMute, which recomputes one mute hold from the current flags.
 */
#include "core/gamestate/portal_link.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/services/service_host.h"
#include "core/sound/sound_manager.h"
#include "core/tasks/clock.h"

namespace RE50 {

namespace {

// The score calls and "GameReady" are made in a 256-byte buffer: a call is
// at most 255 bytes.
constexpr size_t kMaxCallBytes = 255;
// Broadcasts are spaced by the raw counter: with lastBroadcast 10000, a call at 13000 is dropped
// (3000 < 5000) and one at 15000 is posted.
constexpr uint32_t kBroadcastSpacingMs = 5000;

// restartInterval -1 means no restart is ever allowed; atMenu stays true until the first session
// start; breakCount numbers GameBreak calls and is cleared by message 7.
struct TPortalState {
  bool qwix = false;
  bool orbeno = false;
  bool hostMode = false;
  bool sessionReadySent = false;
  bool menuRequest = false;
  bool restartRequest = false;
  bool hostBusy = false;
  bool gameMute = false;
  bool portalMuted = false;
  bool portalPaused = false;
  bool sessionActive = false;
  bool ownPause = false;
  bool scoreSubmitted = false;
  int32_t breakCount = 0;
  uint32_t pauseStart = 0;
  uint32_t pausedTotal = 0;
  uint32_t lastBroadcast = 0;
  int32_t level = 0;
  int32_t sublevel = 0;
  std::shared_ptr<TClock> clock;
  int32_t restartInterval = -1;
  bool atMenu = true;
};

// Created on first use; ResetPortalLink replaces it by assignment, which also drops the portal
// clock so the next EnsurePortalClock makes a new one.
TPortalState& State() {
  static TPortalState state;
  return state;
}

// Answers a reference so SetPortalHostPort can replace the pointer in place.
TPortalHostPort*& Port() {
  static TPortalHostPort* port = nullptr;
  return port;
}

bool InFlavour() {
  const TPortalState& state = State();
  return state.qwix || state.orbeno;
}

// The host's pauses and broadcasts are timed on the raw counter: engine time
// itself stands still while the host pauses.
uint32_t TickCount() {
  return ReadMillisecondCounter();
}

// Whole seconds of the portal clock, rounded down, so 1999 ms reads as 1.
long ClockSeconds() {
  return static_cast<long>(EnsurePortalClock()->GetTime() / 1000u);
}

// Call("GameEnd", "<gamedata></gamedata>") gives GameEnd("<gamedata></gamedata>"); the payload
// goes in as given.
TString Call(const char* name, const TString& payload) {
  return TString::Format("%s(\"%s\")", name, payload.CStr());
}

// Length of the UTF-8 character that starts with the byte; a stray
// continuation byte counts alone.
size_t CharLength(unsigned char lead) {
  // For example a lead byte 0xE2 gives 3 and 0x41 gives 1.
  if (lead >= 0xF0) {
    return 4;
  }
  if (lead >= 0xE0) {
    return 3;
  }
  if (lead >= 0xC0) {
    return 2;
  }
  return 1;
}

const char* Escape(char c) {
  switch (c) {
    case '&':
      return "&amp;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    case '"':
      return "&quot;";
    default:
      return nullptr;
  }
}

}  // namespace

TPortalHostPort* SetPortalHostPort(TPortalHostPort* port) {
  TPortalHostPort* previous = Port();
  Port() = port;
  return previous;
}

void ResetPortalLink() {
  State() = TPortalState();
  HoldEngineTime(TTimeHold::PortalHost, false);
}

void SetPortalQwix() {
  State().qwix = true;
}

void SetPortalOrbeno() {
  State().orbeno = true;
}

void SetPortalHostMode(bool on) {
  State().hostMode = on;
}

void PostPortalCall(const TString& text, bool pauseAfter) {
  TPortalState& state = State();
  // In host mode nothing is posted, paused or re-muted; the call only marks the session active.
  if (state.hostMode) {
    state.sessionActive = true;
    return;
  }
  // The Orbeno flavour never pauses after a call.
  if (state.orbeno) {
    pauseAfter = false;
  }
  if (TPortalHostPort* port = Port()) {
    const size_t length = text.ByteLength() + 1;  // the terminating zero travels too
    const char* bytes = text.CStr();
    // "Restart" is 7 bytes plus its zero, so it goes as one piece; a length of 10 needs two posts,
    // the second carrying 2 bytes and six zeros.
    for (size_t offset = 0; offset < length; offset += 8) {
      unsigned char piece[8] = {};
      std::memcpy(piece, bytes + offset, std::min<size_t>(8, length - offset));
      // Byte 0 is the lowest byte of the word; byte 3 is widened to unsigned first so shifting it
      // by 24 stays within uint32_t.
      const uint32_t low = piece[0] | piece[1] << 8 | piece[2] << 16 | static_cast<uint32_t>(piece[3]) << 24;
      const uint32_t high = piece[4] | piece[5] << 8 | piece[6] << 16 | static_cast<uint32_t>(piece[7]) << 24;
      port->Post(low, high);
    }
  }
  if (pauseAfter) {
    PortalPause();
  }
  UpdatePortalMute();
}

void PortalScoreSubmit(int32_t score) {
  TPortalState& state = State();
  // Orbeno adds level and sublevel, and a submitted score is what later lets PortalRestart post.
  if (state.orbeno) {
    state.scoreSubmitted = true;
    PostPortalCall(Call("ScoreSubmit", TString::Format(
                                           "<game><score>%ld</score><time>%ld</time><level>%d</level>"
                                           "<sublevel>%d</sublevel></game>",
                                           static_cast<long>(score), ClockSeconds(), state.level, state.sublevel)),
                   false);
  } else if (state.qwix) {
    PostPortalCall(Call("ScoreSubmit", TString::Format("<game><score>%ld</score><time>%ld</time></game>",
                                                       static_cast<long>(score), ClockSeconds())),
                   false);
  }
}

void PortalGameEnd() {
  if (!InFlavour()) {
    return;
  }
  State().sessionActive = false;
  PostPortalCall(Call("GameEnd", "<gamedata></gamedata>"), true);
}

void PortalScoreBroadcast(int32_t score) {
  TPortalState& state = State();
  if (!InFlavour() || !state.sessionActive) {
    return;
  }
  const uint32_t now = TickCount();
  // The unsigned difference stays right when the counter wraps between broadcasts.
  if (now - state.lastBroadcast < kBroadcastSpacingMs) {
    return;
  }
  state.lastBroadcast = now;
  PostPortalCall(Call("ScoreBroadcast", TString::Format("<game><score>%ld</score><time>%ld</time></game>",
                                                        static_cast<long>(score), ClockSeconds())),
                 false);
}

void PortalGameBreak() {
  if (!InFlavour()) {
    return;
  }
  // The first break of a session is posted as breakpoint 1.
  const int32_t count = ++State().breakCount;
  PostPortalCall(Call("GameBreak", TString::Format("<data><breakpoint>%d</breakpoint></data>", count)), true);
}

TString PortalGameReadyCall(const TString& mode) {
  static constexpr const char* kHead = "GameReady(\"<data><mode>";
  static constexpr const char* kTail = "</mode></data>\")";
  // The head has 23 bytes and the tail 16, so room is 255 - 23 - 16 = 216 bytes for the escaped
  // mode.
  const size_t room = kMaxCallBytes - std::strlen(kHead) - std::strlen(kTail);
  std::string escaped;
  const char* text = mode.CStr();
  const size_t length = std::strlen(text);
  // Whole characters and whole escapes only: a cut never leaves half of one.
  for (size_t i = 0; i < length;) {
    const char* replacement = Escape(text[i]);
    // A multibyte sequence cut short by the end of the text is taken only up to that end.
    const size_t take = replacement != nullptr ? 1 : std::min(CharLength(static_cast<unsigned char>(text[i])), length - i);
    const std::string piece = replacement != nullptr ? std::string(replacement) : std::string(text + i, take);
    // The loop stops at the first piece that does not fit, so a 5-byte "&amp;" with 3 bytes of
    // room left ends the mode there even if shorter characters follow.
    if (escaped.size() + piece.size() > room) {
      break;
    }
    escaped += piece;
    i += take;
  }
  return TString(kHead) + TString(escaped.c_str()) + TString(kTail);
}

void PortalGameReady(const TString& mode) {
  if (!InFlavour()) {
    return;
  }
  PostPortalCall(PortalGameReadyCall(mode), true);
}

void PortalLoadBroadcast(int32_t percent) {
  TPortalState& state = State();
  // Load progress goes only to Qwix, and only until SessionReady has been sent.
  if (!state.qwix || state.sessionReadySent) {
    return;
  }
  percent = std::clamp(percent, 0, 100);
  PostPortalCall(Call("LoadBroadcast", TString::Format("<data><percentcomplete>%d</percentcomplete></data>", percent)),
                 true);
}

void PortalSessionReady() {
  TPortalState& state = State();
  if (!InFlavour() || state.sessionReadySent) {
    return;
  }
  state.sessionReadySent = true;
  PostPortalCall(Call("SessionReady", "<data></data>"), true);
}

void PortalGamePause(bool on) {
  TPortalState& state = State();
  // Asking for the pause state already held does nothing, so nothing is posted twice.
  if (!InFlavour() || on == state.ownPause) {
    return;
  }
  state.ownPause = on;
  // While the host pauses, the clock is already paused, and the host's resume restarts it once the
  // game's own pause is gone.
  if (!state.portalPaused) {
    if (on) {
      EnsurePortalClock()->Pause();
    } else {
      EnsurePortalClock()->Resume();
    }
  }
  if (state.orbeno) {
    PostPortalCall(Call("GamePause", on ? "<data>true</data>" : "<data>false</data>"), true);
  }
  UpdatePortalMute();
}

void PortalRestart() {
  // Restart needs Orbeno, a restart interval that has elapsed on the portal clock, and a score
  // submitted; it is posted as a bare name with no pause.
  if (!State().orbeno || !IsPortalRestartAllowed() || !State().scoreSubmitted) {
    return;
  }
  PostPortalCall("Restart", false);
}

void OnPortalWindowMessage(int32_t number) {
  TPortalState& state = State();
  if (!InFlavour()) {
    return;
  }
  // 1 asks for the menu, 2 and 3 set and clear host busy, 4 pauses, 5, 6, 9 and 10 resume, 7
  // starts a session and 8 asks for a restart; any other number only re-muting.
  switch (number) {
    case 1:
      state.menuRequest = true;
      break;
    case 2:
      state.hostBusy = true;
      break;
    case 3:
      state.hostBusy = false;
      break;
    case 4:
      if (state.hostMode) {
        if (TPortalHostPort* port = Port()) {
          port->ReleaseCapture();
        }
      }
      PortalPause();
      break;
    case 5:
    case 6:
    case 9:
    case 10:
      PortalResume();
      break;
    // The clock is stopped and resumed so the session's time starts from zero; the first start
    // after the menu just leaves the menu, each later one also asks for a restart.
    case 7: {
      state.sessionActive = true;
      state.lastBroadcast = 0;
      state.ownPause = false;
      PortalResume();
      const std::shared_ptr<TClock> clock = EnsurePortalClock();
      clock->Stop();
      clock->Resume();
      state.breakCount = 0;
      if (state.atMenu) {
        state.atMenu = false;
      } else {
        state.restartRequest = true;
      }
      break;
    }
    case 8:
      state.restartRequest = true;
      break;
    default:
      break;
  }
  UpdatePortalMute();
}

void PortalPause() {
  TPortalState& state = State();
  if (state.portalPaused) {
    return;
  }
  state.portalPaused = true;
  state.pauseStart = TickCount();
  // Engine time stands still while the host pauses the game (in a portal
  // flavour, where the paused time is counted).
  HoldEngineTime(TTimeHold::PortalHost, InFlavour());
  // When the game has already paused itself, the clock is paused and the cursor is left as the
  // game set it.
  if (!state.ownPause) {
    EnsurePortalClock()->Pause();
    if (TPortalHostPort* port = Port()) {
      port->ShowArrowCursor();
    }
  }
}

void PortalResume() {
  TPortalState& state = State();
  if (!state.portalPaused) {
    return;
  }
  state.portalPaused = false;
  // The unsigned difference counts a pause correctly across a counter wrap.
  state.pausedTotal += TickCount() - state.pauseStart;
  state.pauseStart = 0;
  HoldEngineTime(TTimeHold::PortalHost, false);
  if (!state.ownPause) {
    EnsurePortalClock()->Resume();
    if (TPortalHostPort* port = Port()) {
      port->RestoreCursor();
    }
  }
}

void UpdatePortalMute() {
  TPortalState& state = State();
  // Qwix is also muted while no session is active, at the menu for instance.
  const bool wanted = state.hostBusy || state.ownPause || state.portalPaused || state.gameMute ||
                      (state.qwix && !state.sessionActive);
  // Only a change reaches the sound manager, so repeated calls cost nothing.
  if (wanted == state.portalMuted) {
    return;
  }
  state.portalMuted = wanted;
  // The sound manager owns muting: the master volume stays the player's,
  // so a change made meanwhile (sound off, the options screen) is kept.
  if (TSoundManager* sound = TSoundManager::Instance()) {
    sound->SetMuteHold(TMuteHold::Portal, wanted);
  }
}

std::shared_ptr<TClock> EnsurePortalClock() {
  TPortalState& state = State();
  if (!state.clock) {
    state.clock = TClock::Create();
  }
  return state.clock;
}

void SetPortalGameMute(bool on) {
  if (!InFlavour()) {
    return;
  }
  State().gameMute = on;
  UpdatePortalMute();
}

void SetPortalLevel(int32_t level, int32_t sublevel) {
  State().level = level;
  State().sublevel = sublevel;
}

void SetPortalRestartInterval(int32_t seconds) {
  State().restartInterval = seconds;
}

bool IsPortalRestartAllowed() {
  const std::shared_ptr<TClock> clock = EnsurePortalClock();
  const int32_t interval = State().restartInterval;
  // With an interval of 30, restart is allowed from 31 whole seconds of portal clock on; -1 never
  // allows it.
  return interval > -1 && static_cast<int64_t>(clock->GetTime() / 1000u) > interval;
}

bool PortalTakeRestartRequest() {
  TPortalState& state = State();
  if (!InFlavour() || !state.restartRequest) {
    return false;
  }
  // The request is cleared when taken, so each host request is answered once.
  state.restartRequest = false;
  state.sessionActive = true;
  UpdatePortalMute();
  return true;
}

bool PortalTakeMenuRequest() {
  TPortalState& state = State();
  if (!InFlavour() || !state.menuRequest) {
    return false;
  }
  state.menuRequest = false;
  state.atMenu = true;
  state.sessionActive = false;
  UpdatePortalMute();
  return true;
}

bool IsPortalMuted() {
  return State().portalMuted;
}

bool IsPortalPaused() {
  return InFlavour() && State().portalPaused;
}

bool IsPortalQwix() {
  return State().qwix;
}

bool IsPortalOrbeno() {
  return State().orbeno;
}

uint32_t PortalPausedTime() {
  const TPortalState& state = State();
  if (!InFlavour()) {
    return 0;
  }
  // The pause still running counts.
  const uint32_t running = state.portalPaused ? TickCount() - state.pauseStart : 0;
  return state.pausedTotal + running;
}

}  // namespace RE50

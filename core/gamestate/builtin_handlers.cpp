/*
 * Turns portal game states into portal link calls, and answers state queries and polls from the
 * portal state. The Create functions set the link's flavour and append one handler to the
 * service's list. What "mute" and "systemmode" do then depends on that flavour and on the vendra
 * flag that a "cmdline" state can set.
 */
#include "core/gamestate/builtin_handlers.h"

namespace RE50 {

namespace {

// The last QueryState answer of any portal handler: the service copies it
// before it asks the next handler.
TString& SharedAnswer() {
  static TString answer;
  return answer;
}

// Reads the state through the service, so every handler's QueryState amendment applies, this one's
// included; 0 while no service exists.
int32_t StateNumber(const char* key) {
  TGameState* service = TGameState::Instance();
  return service != nullptr ? service->GetState(key).ToInt() : 0;
}

// Calling Instance first makes the service when the engine already exists, which registers its Lua
// functions; without the engine the handler still waits on the process-wide list.
void AppendPortalHandler() {
  TGameState::Instance();
  AddGameStateHandler(new TQwixOrbenoHandler());
}

}  // namespace

bool TQwixOrbenoHandler::HandleEvent(const char* key, const char* value) {
  const TString name(key != nullptr ? key : "");
  const TString text(value != nullptr ? value : "");
  const int32_t number = text.ToInt();
  // These three are taken, so no later handler sees them.
  if (name.Equals("windowmessage")) {
    OnPortalWindowMessage(number);
    return true;
  }
  if (name.Equals("loadbroadcast")) {
    PortalLoadBroadcast(100);
    return true;
  }
  if (name.Equals("sessionready")) {
    PortalSessionReady();
    return true;
  }
  // From here on a state is not taken (mute aside), so later handlers and the service's own mute
  // handling still see it.
  if (name.Equals("cmdline")) {
    ReadCommandLine(text);
  } else if (name.Equals("level")) {
    SetPortalLevel(number, StateNumber("sublevel"));
  } else if (name.Equals("sublevel")) {
    SetPortalLevel(StateNumber("level"), number);
  } else if (name.Equals("pause")) {
    PortalGamePause(number != 0);
  } else if (name.Equals("mute")) {
    // Without a flavour the portal does not mute: the service's own mute
    // must hear it, or the game could not be muted at all.
    if (!IsPortalQwix() && !IsPortalOrbeno()) {
      return false;
    }
    // Taken here, so the service does not also apply its own mute hold on top of the portal's.
    SetPortalGameMute(number != 0);
    return true;
  } else if (name.Equals("breaknow")) {
    PortalGameBreak();
  } else if (name.Equals("score")) {
    PortalScoreBroadcast(number);
  } else if (name.Equals("gamemode")) {
    PortalGameReady(text);
  } else if (name.Equals("gameover")) {
    PortalScoreSubmit(StateNumber("score"));
    PortalGameEnd();
  } else if (name.Equals("restartbutton")) {
    PortalRestart();
  }
  return false;
}

void TQwixOrbenoHandler::ReadCommandLine(const TString& commandLine) {
  if (IsPortalOrbeno()) {
    const int32_t at = commandLine.FindString("-com_interval");
    // The number starts after the word and one separator ("=" or a blank).
    SetPortalRestartInterval(at >= 0 ? commandLine.ToInt(at + 14) : -1);
  } else if (commandLine.FindString("-vendra") >= 0) {
    vendra = true;
  }
}

const char* TQwixOrbenoHandler::QueryState(const char* key, const char* currentAnswer) {
  TString& answer = SharedAnswer();
  answer = TString(currentAnswer != nullptr ? currentAnswer : "");
  const TString name(key != nullptr ? key : "");
  // Checked in this order, the vendra flag wins over either flavour and "qwix" wins over "orbeno";
  // with none set, the earlier handlers' answer stands.
  if (name.Equals("systemmode")) {
    if (IsPortalOrbeno()) {
      answer = TString("orbeno");
    }
    if (IsPortalQwix()) {
      answer = TString("qwix");
    }
    if (vendra) {
      answer = TString("vendra");
    }
  } else if (name.Equals("restartbutton")) {
    answer = TString(IsPortalRestartAllowed() ? "1" : "0");
  }
  return answer.CStr();
}

bool TQwixOrbenoHandler::QueryRestartMode() {
  return PortalTakeRestartRequest();
}

bool TQwixOrbenoHandler::QueryJumpToMenu() {
  return PortalTakeMenuRequest();
}

bool TQwixOrbenoHandler::QueryMuteGame() {
  return IsPortalMuted();
}

bool TQwixOrbenoHandler::QueryPaused() {
  return IsPortalPaused();
}

void CreateQwixHandler() {
  SetPortalQwix();
  EnsurePortalClock();
  AppendPortalHandler();
}

void CreateOrbenoHandler() {
  SetPortalOrbeno();
  AppendPortalHandler();
}

void CreateVendraHandler() {
  AppendPortalHandler();
}

}  // namespace RE50

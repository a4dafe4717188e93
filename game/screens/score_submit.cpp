/*
 * Runs the score submission dialog. The script reads its starting values from
 * GetLuaServerSubmitSetupVars, then calls SubmitToServer. That call starts a request through the
 * session's hiscore client, and OnTaskAnimate polls it every kPollPeriodMs; StopWaiting abandons
 * it. A success sets the modal return to "qualified" or "success" and pops the dialog. A failure,
 * or a request that never starts, shows the submiterror child. Edits in the text fields show or
 * hide the submit button through FollowEdits.
 */
#include "game/screens/score_submit.h"

#include <lua5.1/lua.h>

#include "core/hiscores/hiscores.h"
#include "core/lua/lua_binding.h"
#include "core/lua/lua_literal.h"
#include "core/prefs/prefs_db.h"
#include "core/tasks/task.h"
#include "core/ui/button.h"
#include "core/ui/message.h"
#include "core/engine/engine.h"
#include "core/ui/modal_window.h"
#include "core/ui/string_table.h"
#include "core/ui/text_edit.h"
#include "core/ui/text_widget.h"
#include "core/ui/window_binding.h"
#include "core/ui/window_manager.h"
#include "core/ui/window_script.h"
#include "game/screens/screen_support.h"
#include "game/session/game_session.h"

using RE50::TString;
using RE50::TWindow;

namespace {

RE50::TPrefsDB* SessionPrefs() {
  TGameSession* session = GetGameSession();
  return session != nullptr ? session->GetPrefs() : nullptr;
}

TString EditText(TWindow* dialog, const char* editName) {
  RE50::TText* edit = RE50::WindowCast<RE50::TText>(dialog->FindChild(editName));
  // Gives an empty string when the child is missing or is not a text.
  return edit != nullptr ? edit->GetText() : TString();
}

int LuaGetSetupVars(lua_State* L) {
  const bool medalsMode = RE50::LuaToBool(L, 1);
  RE50::LuaPush(L, ServerSubmitSetupText(medalsMode));
  return 1;
}

}  // namespace

TString ServerSubmitSetupText(bool medalsMode) {
  RE50::TPrefsDB* prefs = SessionPrefs();
  const TString anonName =
      prefs != nullptr ? prefs->GetValue(TServerSubmit::kAnonNameKey, "", RE50::TPrefsDB::kCurrentUser) : TString();
  // Each value goes in as a Lua string literal. With no client and no medals, the result reads
  // gNameEdit=...; gAccountEdit=''; gPassEdit=''; gRemember=false;
  // gMedalsMode=false;gEligibleScore=0.
  TString text = "gNameEdit=" + RE50::LuaStringLiteral(anonName) + "; ";
  RE50::TZtHiscores* client = SessionHiscores();
  TString account;
  TString passwordStandIn;
  // Stored credentials fill the account fields and turn remember on.
  if (client != nullptr && client->GetUserCredentials(&account, &passwordStandIn)) {
    text += "gAccountEdit=" + RE50::LuaStringLiteral(account) + "; ";
    text += "gPassEdit=" + RE50::LuaStringLiteral(passwordStandIn) + "; ";
    text += "gRemember=true; ";
  } else {
    text += "gAccountEdit=''; gPassEdit=''; gRemember=false; ";
  }
  if (medalsMode) {
    text += "gMedalsMode=true;";
  } else {
    int32_t score = 0;
    // Without a best local score the eligible score is 0.
    if (client == nullptr || !client->GetUserScore(RE50::TZtHiscores::kBestLocal, &score, nullptr, nullptr)) {
      score = 0;
    }
    text += TString::Format("gMedalsMode=false;gEligibleScore=%d", score);
  }
  return text;
}

void RegisterSubmitWindow(RE50::TWindowManager& manager) {
  manager.RegisterWindowType("SubmitWindow", &TServerSubmit::Create);
  if (lua_State* L = ScreenLuaState()) {
    lua_pushcfunction(L, &RE50::GuardedLuaFunction<LuaGetSetupVars>);
    RE50::SetLuaGlobal(L, "GetLuaServerSubmitSetupVars");
  }
}

TServerSubmit::TServerSubmit() {
  client = SessionHiscores();
  if (lua_State* L = ScreenLuaState()) {
    RE50::BindWindowMember(L, "SubmitToServer", this, &TServerSubmit::SubmitToServer);
    RE50::BindWindowMember(L, "StopWaiting", this, &TServerSubmit::StopWaiting);
  }
}

TServerSubmit::~TServerSubmit() = default;

void TServerSubmit::SubmitToServer(TString userName, TString account, TString password, bool remember,
                                   bool medals) {
  // The type is -1 when not submitting medals.
  const int32_t type = medals ? RE50::TZtHiscores::kSubmitMedals : -1;
  bool started = false;
  RE50::TZtHiscores::ESubmitRefusal refusal = RE50::TZtHiscores::kNotRefused;
  // The account name takes priority over the player name, and it is also the name the refusal text
  // refers to.
  const TString& sentName = account.NotEmpty() ? account : userName;
  if (client != nullptr) {
    if (account.NotEmpty()) {
      // Account submissions pass the password and remember flag; anonymous ones send the player
      // name with no password and never remember.
      started = client->SubmitForUser(account, password, remember, type, &refusal);
    } else {
      // Kept before the request goes out, so the name comes back next time
      // even when the request fails.
      if (RE50::TPrefsDB* prefs = SessionPrefs()) {
        prefs->SetValue(kAnonNameKey, userName, RE50::TPrefsDB::kCurrentUser, true);
      }
      started = client->SubmitForUser(userName, "", false, type, &refusal);
    }
  }
  // The script switches to its waiting view before the outcome is known; if the request did not
  // start, the failure replaces that view at once.
  RunScreenLua("SwitchModes(true)");
  if (!started) {
    // Polling would read the answer of the screen's last request as this
    // one's and report a success that never happened.
    ShowFailure(NotSentText(refusal, sentName, medals));
    return;
  }
  waiting = true;
  // waiting is set before polling starts, because OnTaskAnimate does nothing without it.
  StartAnimation(kPollPeriodMs, RE50::TAnimTask::kPeriodRestart);
}

void TServerSubmit::StopWaiting() {
  // There is nothing to abandon unless a request is waiting.
  if (!waiting) {
    return;
  }
  waiting = false;
  if (client != nullptr) {
    client->AbandonRequest();
  }
  RunScreenLua("SwitchModes(false)");
  RedrawScreen();
}

TString TServerSubmit::NotSentText(int32_t refusal, const TString& name, bool medals) {
  const char* label = nullptr;
  TString letter;
  TString code;
  switch (refusal) {
    case RE50::TZtHiscores::kNameNotSent: {
      // For example, a refused letter é (U+00E9) fills the letter argument with é and the code
      // argument with 00E9.
      const uint32_t refused = RE50::TZtHiscores::FirstLetterNotSent(name);
      label = "SUBMIT_BADLETTER";
      letter = TString::FromChar(refused);
      code = TString::Format("%04X", refused);
      break;
    }
    case RE50::TZtHiscores::kPasswordNotTheAccounts:
      label = "SUBMIT_BADPASSWORD";
      break;
    case RE50::TZtHiscores::kNothingToSend:
      label = medals ? "SUBMIT_NOMEDALS" : "SUBMIT_NOSCORE";
      break;
    default:
      break;
  }
  RE50::TStringTable* strings = RE50::GetStringTable();
  // Any other refusal, or a label the table lacks, falls back to a fixed sentence.
  return label != nullptr && strings != nullptr && strings->Has(label) ? strings->Format(label, letter, code)
                                                                       : TString("Nothing could be sent.");
}

void TServerSubmit::ShowFailure(const TString& text) {
  TWindow* errorWindow = FindChild("submiterror");
  if (RE50::TText* errorText = RE50::WindowCast<RE50::TText>(errorWindow)) {
    errorText->SetText(ServerFailureText(client, text));
  }
  ShowWindow(errorWindow, true);
  // The connecting notice is hidden and the error's OK button is shown in its place.
  ShowWindow(FindChild("submitconnect"), false);
  ShowWindow(FindChild("submiterrorok"), true);
  RedrawScreen();
}

void TServerSubmit::FollowEdits() {
  TWindow* button = FindChild("submittoserver");
  if (button == nullptr) {
    return;
  }
  // The button shows once either the name field or the account field holds text.
  const bool typed = EditText(this, "nameedit").NotEmpty() || EditText(this, "accountedit").NotEmpty();
  button->SetVisible(typed);
  if (!typed) {
    if (RE50::TButton* asButton = RE50::WindowCast<RE50::TButton>(button)) {
      // A button hidden while unused also gets OnMouseLeave.
      asButton->OnMouseLeave();
    }
  }
}

bool TServerSubmit::OnMessage(RE50::TMessage* message) {
  // Only text edit changes are taken; other messages return false.
  if (message == nullptr || message->type != RE50::kTextEditChanged) {
    return false;
  }
  FollowEdits();
  RedrawScreen();
  return true;
}

bool TServerSubmit::OnTaskAnimate() {
  if (client == nullptr || !waiting) {
    return false;
  }
  TString error;
  bool qualified = false;
  const int32_t result = client->PollResponse(&error, &qualified);
  // This method returns true only while the answer is still pending.
  if (result == RE50::TZtHiscores::kPollWaiting) {
    return true;
  }
  // waiting is cleared before the outcome is handled, so a later StopWaiting does not abandon a
  // finished request.
  waiting = false;
  if (result == RE50::TZtHiscores::kPollFailed) {
    ShowFailure(error);
    return false;
  }
  RE50::TModalWindow* modal = GetModalParent();
  RE50::TWindowManager* manager = RE50::TWindowManager::Instance();
  if (modal != nullptr && manager != nullptr) {
    if (RE50::TWindowScript* script = manager->GetScript()) {
      // The return is "qualified" when the poll reported the score as qualifying, and "success"
      // otherwise.
      script->SetModalReturn(*modal, qualified ? "qualified" : "success");
    }
    // Without a modal parent or a manager, nothing is closed.
    manager->DoPopModal(modal->GetName());
  }
  return false;
}

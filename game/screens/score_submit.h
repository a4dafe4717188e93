#pragma once
#include <cstdint>

#include "core/base/engine_string.h"
#include "core/ui/window.h"

namespace RE50 {
class TWindowManager;
class TZtHiscores;
}  // namespace RE50

// The score submission dialog (window type "SubmitWindow"): the script
// reads the stored name and account from GetLuaServerSubmitSetupVars, the
// submit button "submittoserver" shows only while "nameedit" or
// "accountedit" holds text, and the script's SubmitToServer sends the
// current user's best score (or medals) under the account or, anonymously,
// under the typed name, which is kept as the user's "_anonusername". The
// dialog polls the hiscore client every 20 ms: a failure shows
// "submiterror" with the client's text (as does a submission the client
// refuses to start), a success closes the dialog answering 'qualified' or
// 'success'. The script's StopWaiting abandons the request and shows the
// form again.
class TServerSubmit : public RE50::TWindow {
 public:
  RE50_WINDOW_CLASS(TServerSubmit, TWindow)

  static constexpr int32_t kPollPeriodMs = 20;
  // The per-user preference of the last anonymous name.
  static constexpr const char* kAnonNameKey = "_anonusername";

  TServerSubmit();
  ~TServerSubmit() override;
  bool OnMessage(RE50::TMessage* message) override;
  bool OnTaskAnimate() override;

  // The Lua function: starts the submission and the polling.
  void SubmitToServer(RE50::TString userName, RE50::TString account, RE50::TString password, bool remember,
                      bool medals);
  // The Lua function of the waiting view's Cancel: the request is
  // abandoned, nothing is polled any more and the form is back.
  void StopWaiting();

 private:
  // Shows the submit button while either edit holds text.
  void FollowEdits();
  // The error panel with the text in place of the waiting one.
  void ShowFailure(const RE50::TString& text);
  // What is shown when the client starts no request, by its refusal: the
  // one letter of the name it does not send, a password for another
  // account, or no score (medals) to send.
  static RE50::TString NotSentText(int32_t refusal, const RE50::TString& name, bool medals);

  RE50::TZtHiscores* client = nullptr;
  // A request is on its way and polled.
  bool waiting = false;
};

// The Lua text that sets the submission script's globals gNameEdit,
// gAccountEdit, gPassEdit, gRemember, gMedalsMode and (for a score)
// gEligibleScore. Every value is an escaped Lua string literal; gPassEdit
// holds the hiscore client's stand-in, never the password.
RE50::TString ServerSubmitSetupText(bool medalsMode);

// Registers the window type "SubmitWindow" and the Lua global
// GetLuaServerSubmitSetupVars.
void RegisterSubmitWindow(RE50::TWindowManager& manager);

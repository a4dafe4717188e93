/*
 * Runs the hiscore screen over the session's hiscore client. Button messages and the script's
 * SubmissionDone move the state. Viewing online sets kWaitingForTables and asks for category
 * information, a finished poll moves on to kWaitingForScores and then kOnline, and a failed poll
 * moves to kFailed. Each change goes through Refresh: UpdateText hides the state children through
 * HideAll, shows those of the new state and fills the table rows, and then the script's
 * UpdateButtons runs. The game mode shown is set on the session while the screen exists and is
 * reset to the session's own mode when it goes.
 */
#include "game/screens/hiscore_screen.h"

#include <algorithm>

#include "core/engine/engine.h"
#include "core/hiscores/hiscores.h"
#include "core/log/log.h"
#include "core/lua/lua_binding.h"
#include "core/services/engine_services.h"
#include "core/settings/settings.h"
#include "core/tasks/task.h"
#include "core/ui/message.h"
#include "core/ui/rich_text.h"
#include "core/ui/string_table.h"
#include "core/ui/text_widget.h"
#include "core/ui/window_binding.h"
#include "core/ui/window_manager.h"
#include "game/screens/screen_support.h"
#include "game/session/game_session.h"

using RE50::TString;
using RE50::TText;
using RE50::TWindow;

namespace {

// The children UpdateText hides before it shows those of the state.
constexpr const char* kStateChildren[] = {
    "rightpanel", "rightpanelsmall", "eligible", "eligibleasterisk", "server", "error",    "info",
    "category",   "local",           "global",   "topplayers",       "congratulations",    "dnq",
    "yourrank",   "yourrankglobalinfo", "rankvalue", "scrollup",     "scrolldown", "noscores"};

// The game modes are 0 and 1; ChangeGameMode wraps within them.
constexpr int32_t kGameModes = 2;

// With this setting the right panel, the online heading, the unsent markers and the eligible and
// info texts all stay hidden.
bool LocalOnly() { return RE50::IsEnabled("hiscorelocal"); }

// Gives an empty string when no string table exists.
TString Label(const char* label, const TString& argument = TString()) {
  RE50::TStringTable* strings = RE50::GetStringTable();
  return strings != nullptr ? strings->Format(label, argument) : TString();
}

int LuaLaunchPrivacyPolicy(lua_State* L) {
  lua_pushboolean(L, THiscore::LaunchPrivacyPolicy() ? 1 : 0);
  return 1;
}

}  // namespace

THiscore::THiscore() {
  // client may be null; each use below either checks it or runs only after it gave table entries.
  client = SessionHiscores();
  if (TGameSession* session = GetGameSession()) {
    gameMode = session->GetGameMode();
    // From here the client answers for the mode shown, which starts as the session's own.
    session->ShowHiscoresOf(gameMode);
  }
  if (lua_State* L = ScreenLuaState()) {
    RE50::BindWindowMember(L, "HSGetState", this, &THiscore::HSGetState);
    RE50::BindWindowMember(L, "EligibleScoreAvailable", this, &THiscore::EligibleScoreAvailable);
    RE50::BindWindowMember(L, "ScoreAvailable", this, &THiscore::ScoreAvailable);
    RE50::BindWindowMember(L, "UpdateText", this, &THiscore::UpdateText);
    RE50::BindWindowMember(L, "SubmissionDone", this, &THiscore::SubmissionDone);
    // Needs no window, so it outlives the screen.
    lua_pushcfunction(L, &RE50::GuardedLuaFunction<LuaLaunchPrivacyPolicy>);
    RE50::SetLuaGlobal(L, "LaunchPrivacyPolicy");
  }
}

THiscore::~THiscore() {
  // The client answers for the session's own mode again.
  if (TGameSession* session = GetGameSession()) {
    session->ShowHiscoresOf(session->GetGameMode());
  }
}

void THiscore::PostChildrenInit(const RE50::TWindowStyle& style) {
  TWindow::PostChildrenInit(style);
  StartAnimation(kPollPeriodMs, RE50::TAnimTask::kPeriodRestart);
  // Font sizes are read before any name is set, so each row's style size is kept for FitName to
  // return to.
  for (int32_t row = 0; row < kRows; ++row) {
    TText* name = RE50::WindowCast<TText>(Cell("name%d", row));
    nameSizes[static_cast<size_t>(row)] =
        name != nullptr && name->GetRichText() != nullptr ? name->GetRichText()->GetFontSize() : 0;
  }
  if (LocalOnly()) {
    if (TWindow* left = Child("leftpanel")) {
      // The panel moves right by kLocalOnlyShift; for example, a left edge at 40 goes to 170.
      left->SetPosition(left->GetRect().left + kLocalOnlyShift, left->GetRect().top);
    }
  }
  Refresh();
}

TWindow* THiscore::Child(const char* childName) { return FindChild(childName); }

TWindow* THiscore::Cell(const char* format, int32_t row) {
  // Rows are zero-based here and one-based in child names: row 0 with "name%d" is "name1", and
  // with "%d" it is just "1".
  return FindChild(TString::Format(format, row + 1));
}

void THiscore::Show(const char* childName, bool on) { ShowWindow(Child(childName), on); }

void THiscore::ShowText(const char* childName, const TString& text) {
  TWindow* window = Child(childName);
  if (TText* shown = RE50::WindowCast<TText>(window)) {
    shown->SetText(text);
  }
  ShowWindow(window, true);
}

void THiscore::HideAll() {
  for (int32_t row = 0; row < kRows; ++row) {
    for (const char* format : {"name%d", "score%d", "%d", "p1_%d"}) {
      ShowWindow(Cell(format, row), false);
    }
  }
  for (const char* childName : kStateChildren) {
    // The panels stay as they are until the state decides.
    if (TString(childName) != TString("rightpanel") && TString(childName) != TString("rightpanelsmall")) {
      Show(childName, false);
    }
  }
}

void THiscore::UpdateText() {
  HideAll();
  if (TText* modeText = RE50::WindowCast<TText>(Child("gamemode"))) {
    // Mode 0 shows the label gamemode1, mode 1 shows gamemode2, and any other mode shows nothing.
    modeText->SetText(gameMode == 0 ? Label("gamemode1") : gameMode == 1 ? Label("gamemode2") : TString());
  }
  const bool localOnly = LocalOnly();
  // The local state uses the large right panel and every other state the small one; in local-only
  // mode neither is shown.
  Show("rightpanel", !localOnly && state == kLocal);
  Show("rightpanelsmall", !localOnly && state != kLocal);

  if (state == kLocal || state == kOnline) {
    FillTable();
  }
  if (state == kLocal) {
    if (EligibleScoreAvailable()) {
      Show("eligible", true);
      Show("eligibleasterisk", true);
    }
    Show("info", true);
  }
  if (state == kOnline) {
    TString categoryName;
    TText* categoryText = RE50::WindowCast<TText>(Child("category"));
    if (categoryText != nullptr && client != nullptr && client->GetCategoryName(category, &categoryName)) {
      categoryText->SetText(PlainRichText(categoryName));
    }
    Show("category", true);
    Show("yourrankglobalinfo", true);
    // A submission's outcome replaces the global info line, and so does a known rank below.
    if (submitResult == kSubmitted) {
      Show("congratulations", true);
      Show("yourrankglobalinfo", false);
    } else if (submitResult == kNotQualified) {
      Show("dnq", true);
      Show("yourrankglobalinfo", false);
    }
    int32_t rank = 0;
    if (client != nullptr && client->GetUserScore(RE50::TZtHiscores::kOnline, nullptr, &rank, nullptr)) {
      ShowText("yourrank", Label("yourrank", TString::Format("%d", rank)));
      Show("yourrankglobalinfo", false);
    }
  }
  // The online view keeps its heading while it waits and when it failed:
  // the panel's heading bar is never left empty.
  if (state != kLocal && !localOnly) {
    Show("global", true);
  }
  if (state == kWaitingForTables || state == kWaitingForScores) {
    Show("server", true);
  }
  // errorText holds the message from the last failed poll.
  if (state == kFailed) {
    ShowText("error", ServerFailureText(client, errorText));
  }
  // These lines run last, so they override what the local state showed above.
  if (localOnly) {
    Show("info", false);
    Show("eligible", false);
    Show("eligibleasterisk", false);
  }
}

void THiscore::FillTable() {
  const bool online = state == kOnline;
  const bool localOnly = LocalOnly();
  // The argument asks for the local table when not online; a null client gives a count of 0.
  const int32_t count = client != nullptr ? client->GetScoreTable(!online) : 0;
  if (online) {
    if (!localOnly) {
      Show("global", true);
    }
    scroll = std::max(0, std::min(scroll, count - 5));
    // Up needs at least one row above the page, and down needs rows past it. For example, with
    // count 23 and scroll 10, 10 + 10 < 23, so down is shown.
    Show("scrollup", scroll >= 1);
    Show("scrolldown", scroll + kRows < count);
  } else {
    Show(localOnly ? "topplayers" : "local", true);
    Show("scrollup", false);
    Show("scrolldown", false);
    // The local table always shows from its first row.
    scroll = 0;
    // An empty table says why it is empty.
    Show("noscores", count == 0);
  }
  // An entry shown online is on the server already: only the local table
  // marks scores not sent yet.
  const bool markUnsent = !online && !localOnly && !RE50::IsEnabled("hiscoreanon");
  // Rows past count, or after the first entry the client cannot give, stay hidden from the HideAll
  // before this call.
  for (int32_t row = 0; row < kRows && scroll + row < count; ++row) {
    int32_t rank = 0;
    int32_t score = 0;
    TString name;
    if (!client->GetScoreEntry(!online, scroll + row, &rank, &name, nullptr, &score, nullptr)) {
      break;
    }
    TWindow* nameCell = Cell("name%d", row);
    if (TText* nameText = RE50::WindowCast<TText>(nameCell)) {
      FitName(*nameText, row, PlainRichText(name));
    }
    ShowWindow(nameCell, true);
    TWindow* scoreCell = Cell("score%d", row);
    if (TText* scoreText = RE50::WindowCast<TText>(scoreCell)) {
      scoreText->SetText(TString::Format("%d", score));
    }
    ShowWindow(scoreCell, true);
    TWindow* rankCell = Cell("%d", row);
    if (TText* rankText = RE50::WindowCast<TText>(rankCell)) {
      rankText->SetText(TString::Format("%d.", rank));
    }
    ShowWindow(rankCell, true);
    // Unsent markers read the local table's entry at the same index.
    if (markUnsent && !client->IsScoreEntrySubmitted(true, scroll + row)) {
      ShowWindow(Cell("p1_%d", row), true);
    }
  }
}

void THiscore::FitName(TText& cell, int32_t row, const TString& name) {
  RE50::TRichText* text = cell.GetRichText();
  if (text == nullptr) {
    cell.SetText(name);
    return;
  }
  // A value of 0 means no size was read for this row, and the current size is kept as the start.
  const int32_t ownSize = nameSizes[static_cast<size_t>(row)];
  if (ownSize > 0) {
    text->SetFontSize(ownSize);
  }
  cell.SetText(name);
  auto fits = [&]() {
    RE50::TRect bounds;
    cell.GetTextBounds(bounds);
    // A size fits when the text's bounds end left of the cell's right edge and lie within its
    // height.
    return bounds.right < cell.GetWidth() && bounds.top >= 0 && bounds.bottom <= cell.GetHeight();
  };
  // Trace with style size 24: the name is first tried at 24, then at 19, 18 and so on. With style
  // size 16 the first smaller try is 15. If no size fits, the font ends at size 1.
  int32_t size = std::min(kLargestShrunkSize, text->GetFontSize() - 1);
  while (size >= 1 && !fits()) {
    text->SetFontSize(size);
    --size;
  }
  RedrawScreen();
}

bool THiscore::EligibleScoreAvailable() {
  // Checks for a best score not yet sent; it drives the eligible marker.
  return client != nullptr && client->GetUserScore(RE50::TZtHiscores::kBestUnsent, nullptr, nullptr, nullptr);
}

bool THiscore::ScoreAvailable() {
  return client != nullptr && client->GetUserScore(RE50::TZtHiscores::kBestLocal, nullptr, nullptr, nullptr);
}

void THiscore::SubmissionDone(bool ok) {
  // After a submission the online tables are fetched again, so the new entry can show.
  state = kWaitingForTables;
  if (client != nullptr) {
    client->RequestCategoryInformation();
  }
  // The outcome shows once the view reaches kOnline; a mode change or a new view clears it.
  submitResult = ok ? kSubmitted : kNotQualified;
  Refresh();
}

bool THiscore::LaunchPrivacyPolicy() {
  const TString url = RE50::GetConfig("privacypolicyurl", "");
  if (url.IsEmpty()) {
    RE50::LogWrite("Privacy policy: no address set (setting \"privacypolicyurl\"); nothing is opened");
    return false;
  }
  RE50::LaunchBrowser(url);
  return true;
}

void THiscore::Refresh() {
  UpdateText();
  RunLua("UpdateButtons();");
}

void THiscore::RunLua(const char* text) { RunScreenLua(text); }

void THiscore::RequestScores() {
  state = kWaitingForScores;
  if (client != nullptr) {
    client->RequestScores(category);
  }
}

void THiscore::ChangeGameMode(int32_t step) {
  TGameSession* session = GetGameSession();
  if (session == nullptr) {
    return;
  }
  // The mode wraps: from mode 0 a step of -1 gives (0 - 1 + 2) % 2 = 1, and from mode 1 a step of
  // +1 gives 0.
  gameMode = (gameMode + step + kGameModes) % kGameModes;
  session->ShowHiscoresOf(gameMode);
  // The online table must be fetched again for the new mode, while Refresh reads the local one
  // again directly.
  if (state == kOnline) {
    RequestScores();
  }
  submitResult = kNoSubmission;
  Refresh();
}

void THiscore::ChangeCategory(int32_t step) {
  const int32_t count = client != nullptr ? client->GetCategoryCount() : 0;
  category += step;
  // The category wraps at both ends; for example, with 4 categories, left from 0 goes to 3 and
  // right from 3 goes to 0.
  if (category < 0) {
    category = count - 1;
  } else if (category >= count) {
    category = 0;
  }
  // Scores are requested whatever the state was, so from here the screen waits for the server.
  RequestScores();
  Refresh();
}

bool THiscore::OnMessage(RE50::TMessage* message) {
  if (message == nullptr || message->type != RE50::kButtonPress) {
    return false;
  }
  const TString& button = message->name;
  if (button == TString("gamemodeleft") || button == TString("gamemoderight")) {
    // Outside the two table states the press is not taken.
    if (state != kLocal && state != kOnline) {
      return false;
    }
    ChangeGameMode(button == TString("gamemodeleft") ? -1 : 1);
    return true;
  }
  if (button == TString("categoryleft") || button == TString("categoryright")) {
    ChangeCategory(button == TString("categoryleft") ? -1 : 1);
    return true;
  }
  if (button == TString("view")) {
    submitResult = kNoSubmission;
    state = kWaitingForTables;
    if (client != nullptr) {
      client->RequestCategoryInformation();
    }
    Refresh();
  } else if (button == TString("viewlocal")) {
    state = kLocal;
    Refresh();
  } else if (button == TString("scrollup") || button == TString("scrolldown")) {
    // Moves by a page of kRows, and FillTable then clamps scroll. Only the texts change here, so
    // UpdateButtons is not run.
    scroll += button == TString("scrollup") ? -kRows : kRows;
    UpdateText();
  }
  // Only the mode and category arrows report the press as taken.
  return false;
}

bool THiscore::OnTaskAnimate() {
  // Only the two waiting states poll, and this method returns true in every case.
  if ((state != kWaitingForTables && state != kWaitingForScores) || client == nullptr) {
    return true;
  }
  TString message;
  const int32_t result = client->PollResponse(&message, nullptr);
  if (result == RE50::TZtHiscores::kPollFailed) {
    errorText = message;
    state = kFailed;
    Refresh();
    RedrawScreen();
  } else if (result == RE50::TZtHiscores::kPollDone) {
    if (state == kWaitingForTables) {
      // Once category information has arrived, scores are requested next without a Refresh; the
      // server notice is shown in both waiting states.
      RequestScores();
    } else {
      state = kOnline;
      Refresh();
      RedrawScreen();
    }
  }
  return true;
}

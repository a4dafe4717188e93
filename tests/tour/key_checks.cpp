/*
 * Supplies the tour's keyboard stops: lists of TKeyStop, each holding a name, a condition and an
 * action, for the title screens and for a level, plus a check that pause shots are darker than the
 * shot before them. Keys are pressed by sending down, character and up events to OnSystemEvent.
 * PressEscape records in gProbe the state before one Escape and the one change it should make.
 * EscapeDone, the next stop's condition, compares full screen, the quit question count and the
 * expected screen with that record. gReport holds the latest reason a check is not met.
 */
#include "tests/tour/key_checks.h"

#include <algorithm>
#include <cstdio>

#include "core/assets/asset_manager.h"
#include "core/assets/loader.h"
#include "core/engine/engine.h"
#include "core/platform/event.h"
#include "core/platform/key_codes.h"
#include "core/ui/button.h"
#include "core/ui/modal_window.h"
#include "core/ui/window.h"
#include "game/entry/game_callbacks.h"
#include "game/session/game_session.h"
#include "platform/host/framework/host_framework.h"
#include "platform/host/window/host_window.h"
#include "platform/platform.h"
#include "tests/support/program_input.h"
#include "tests/tour/screen_checks.h"

namespace RE50 {
namespace {

// What one Escape was to do.
enum class TEscapeWant { kCloseDialog, kLeaveFullScreen, kAskToQuit };

// EscapeDone expects fullScreen to stay as recorded unless want is kLeaveFullScreen, and questions
// to grow by exactly one only for kAskToQuit.
struct TEscapeProbe {
  TEscapeWant want = TEscapeWant::kCloseDialog;
  std::string where;
  bool fullScreen = false;
  int questions = 0;
  // The screen the one thing leaves.
  std::function<bool()> after;
};

// Only one Escape is checked at a time; each PressEscape overwrites the last probe.
TEscapeProbe gProbe;
// The frames the window had shown when a key was last pressed.
uint64_t gFramesAtKey = 0;
// Quit questions asked since start, never reset; a probe keeps the count from the moment of its
// press.
int gQuestions = 0;
// The question to accept next, or none.
std::string gAcceptNext;
// PressEscape clears it; the checks write the reason they are not yet met.
std::string gReport;

// false when there is no game session.
bool FullScreen() {
  TGameSession* session = GetGameSession();
  return session != nullptr && session->IsFullScreen();
}

// null when the engine or its platform is missing, which DisplaySettled treats as settled.
THostFramework* Framework() {
  TEngine* engine = GetEngine();
  return engine != nullptr && engine->GetPlatform() != nullptr ? &engine->GetPlatform()->Framework() : nullptr;
}

// A display switch reloads the pictures and resizes the window, which the
// display server does in its own time (while the tour's engine time runs
// ahead): the screen is judged once the pictures are all back, the window's
// drawable has the size of the new display and the window has shown a few
// frames since the key.
bool DisplaySettled() {
  TAssetManager* assets = GetAssetManager();
  // A nonzero pending or finished count means pictures are still coming back.
  if (assets != nullptr && (assets->GetLoader().GetPendingCount() != 0 || assets->GetLoader().GetFinishedCount() != 0)) {
    return false;
  }
  THostFramework* framework = Framework();
  if (framework == nullptr) {
    return true;
  }
  constexpr uint64_t kFramesShown = 3;
  // A key pressed at frame 100 is settled from frame 103 on.
  if (framework->FramesRendered() < gFramesAtKey + kFramesShown) {
    gReport = "the window has shown " + std::to_string(framework->FramesRendered() - gFramesAtKey) +
              " frames since the key";
    return false;
  }
  THostWindow& window = framework->Window();
  const TPoint drawable = window.DrawableSize();
  // In full screen the drawable must match the desktop; in a window it must match the screenshot
  // size.
  const TPoint wanted = window.IsFullScreen() ? window.DesktopSize() : TPoint(TScreenShot::kWidth, TScreenShot::kHeight);
  if (drawable.x == wanted.x && drawable.y == wanted.y) {
    return true;
  }
  gReport = "the window's drawable is " + std::to_string(drawable.x) + "x" + std::to_string(drawable.y) + ", not " +
            std::to_string(wanted.x) + "x" + std::to_string(wanted.y);
  return false;
}

// Found on top and active; a window that exists but is inactive does not count.
bool Shown(const char* name) {
  TWindow* window = FindOnTop(name);
  return window != nullptr && window->IsActive();
}

void ClickOnTop(const char* name) { ClickWindow(FindOnTop(name)); }

void Send(int32_t type, int32_t code) {
  TEvent event;
  event.type = type;
  event.code = code;
  OnSystemEvent(&event);
}

// A key as the keyboard gives it: down, the character it types, up.
void PressKey(int32_t key, int32_t character) {
  // Records the frame count before the events go out, so DisplaySettled counts frames from this
  // key.
  if (THostFramework* framework = Framework()) {
    gFramesAtKey = framework->FramesRendered();
  }
  Send(kEventKeyDown, key);
  Send(kEventChar, character);
  Send(kEventKeyUp, key);
}

// The stops use it to toggle full screen; 'f' is the character sent between down and up.
void PressF() { PressKey('F', 'f'); }

// Escape sends its key code as its character too.
void PressEscape(TEscapeWant want, const char* where, std::function<bool()> after) {
  gProbe.want = want;
  gProbe.where = where;
  gProbe.fullScreen = FullScreen();
  gProbe.questions = gQuestions;
  gProbe.after = std::move(after);
  gReport.clear();
  PressKey(kKeyEscape, kKeyEscape);
}

// Text of the intended change for fault messages.
const char* Wanted(TEscapeWant want) {
  switch (want) {
    case TEscapeWant::kCloseDialog:
      return "close the dialog on top";
    case TEscapeWant::kLeaveFullScreen:
      return "leave full screen";
    case TEscapeWant::kAskToQuit:
      return "ask the quit question";
  }
  return "";
}

// The last Escape did its one thing and nothing else.
bool EscapeDone() {
  // All three must hold before the display is checked: wanting kAskToQuit with 2 questions at the
  // press needs gQuestions of 3 and full screen unchanged. Otherwise the report gives both counts
  // relative to the press.
  const bool fullScreen = FullScreen();
  const bool wantFullScreen = gProbe.want == TEscapeWant::kLeaveFullScreen ? false : gProbe.fullScreen;
  const int wantQuestions = gProbe.questions + (gProbe.want == TEscapeWant::kAskToQuit ? 1 : 0);
  // A probe with no after function never matches.
  const bool screen = gProbe.after && gProbe.after();
  if (fullScreen == wantFullScreen && gQuestions == wantQuestions && screen) {
    // DisplaySettled replaces this with a more exact reason when the frame count or window size is
    // what is lacking.
    gReport = "Escape " + gProbe.where + " did its one thing, but the display has not settled";
    return DisplaySettled();
  }
  char line[400];
  std::snprintf(line, sizeof(line),
                "Escape %s was to %s only: full screen %s (wanted %s), quit questions asked %d (wanted %d), the "
                "screen it leaves %s; the top dialog is %s",
                gProbe.where.c_str(), Wanted(gProbe.want), fullScreen ? "on" : "off", wantFullScreen ? "on" : "off",
                gQuestions - gProbe.questions, wantQuestions - gProbe.questions, screen ? "shows" : "does not show",
                TopModal() != nullptr ? TopModal()->GetName().CStr() : "none");
  gReport = line;
  return false;
}

// The options' fullscreen button read as a toggle; false when FindOnTop or WindowCast gives null.
bool FullScreenBoxOn() {
  auto* box = WindowCast<TButton>(FindOnTop("fullscreen"));
  return box != nullptr && box->GetToggleState();
}

// The slider and the box must be shown and the display settled before the options are judged.
bool OptionsReady() { return Shown("options") && Shown("musiclevelslider") && Shown("fullscreen") && DisplaySettled(); }

// Mean brightness (0 to 255) of a thumbnail away from the middle band, where
// a pause writes its message.
double MeanAwayFromMiddle(const std::vector<uint32_t>& thumbnail) {
  // Skips rows from 2/5 to 3/5 of the height: a height of 60 would skip rows 24..35. Weights red,
  // green and blue by 0.299, 0.587 and 0.114, and returns 0 if no row is counted. The thumbnail
  // must hold kThumbWidth * kThumbHeight pixels.
  double sum = 0.0;
  int count = 0;
  for (int32_t y = 0; y < kThumbHeight; ++y) {
    if (y >= kThumbHeight * 2 / 5 && y < kThumbHeight * 3 / 5) {
      continue;
    }
    for (int32_t x = 0; x < kThumbWidth; ++x) {
      const uint32_t pixel = thumbnail[static_cast<size_t>(y) * kThumbWidth + x];
      sum += 0.299 * ((pixel >> 16) & 0xff) + 0.587 * ((pixel >> 8) & 0xff) + 0.114 * (pixel & 0xff);
      ++count;
    }
  }
  return count > 0 ? sum / count : 0.0;
}

}  // namespace

// Returns true to decline. Only a question equal to gAcceptNext is accepted. Any question clears
// gAcceptNext, so one accept covers one question, and a different question arriving while one is
// awaited is reported.
bool QuitQuestionDeclined(const std::string& question) {
  ++gQuestions;
  const bool accept = !gAcceptNext.empty() && question == gAcceptNext;
  if (!gAcceptNext.empty() && !accept) {
    gReport = "the question \"" + question + "\" came where \"" + gAcceptNext + "\" was to be answered";
  }
  gAcceptNext.clear();
  return !accept;
}

void AcceptNextQuitQuestion(const std::string& question) { gAcceptNext = question; }

std::string KeyReport() { return gReport; }

// Stops run in order, each action once its condition holds. The title is made full screen, Escape
// leaves full screen, and Escape in a window asks to quit, declined unless an accept is pending. F
// restores full screen, and the options, the chooser, the new player's dialog, the credits and the
// hiscores are each opened and closed with Escape.
std::vector<TKeyStop> TitleKeyStops(const std::function<bool()>& titleReady) {
  // titleReady is copied into the lambdas, so the returned stops do not depend on the caller's
  // object staying alive.
  auto titleFull = [titleReady] { return titleReady() && FullScreen(); };
  // The chooser without the name field means the new player's dialog has closed.
  auto chooser = [] { return Shown("chooser") && Shown("new") && !Shown("namefield"); };
  return {
      {"", titleReady, [] {
         // F is pressed only when not already full screen, so the next stop's titleFull is reached
         // either way.
         if (!FullScreen()) {
           PressF();
         }
       }},
      {"", titleFull, [titleReady] { PressEscape(TEscapeWant::kLeaveFullScreen, "on the title", titleReady); }},
      {"title-esc-window", EscapeDone,
       [titleReady] { PressEscape(TEscapeWant::kAskToQuit, "on the title in a window", titleReady); }},
      {"", EscapeDone, [] { PressF(); }},
      {"", titleFull, [] { ClickOnTop("options"); }},
      // 'F' with the options open: the box follows the display.
      {"", [] { return OptionsReady() && FullScreen() && FullScreenBoxOn(); }, [] { PressF(); }},
      {"options-window", [] { return OptionsReady() && !FullScreen() && !FullScreenBoxOn(); }, [] { PressF(); }},
      {"", [] { return OptionsReady() && FullScreen() && FullScreenBoxOn(); },
       [titleReady] { PressEscape(TEscapeWant::kCloseDialog, "on the options", titleReady); }},
      {"", EscapeDone, [] { ClickOnTop("play"); }},
      {"", chooser, [] { ClickOnTop("new"); }},
      {"", [] { return Shown("namefield"); },
       [chooser] { PressEscape(TEscapeWant::kCloseDialog, "in the new player's dialog", chooser); }},
      {"", EscapeDone, [titleReady] { PressEscape(TEscapeWant::kCloseDialog, "in the chooser", titleReady); }},
      {"", EscapeDone, [] { ClickOnTop("credits"); }},
      {"", [] { return Shown("credits"); },
       [titleReady] { PressEscape(TEscapeWant::kCloseDialog, "in the credits", titleReady); }},
      {"", EscapeDone, [] { ClickOnTop("hiscores"); }},
      {"", [] { return Shown("hiscores") && Shown("close"); },
       [titleReady] { PressEscape(TEscapeWant::kCloseDialog, "in the hiscores", titleReady); }},
      {"", EscapeDone, [] {}},
  };
}

// The same pattern in a level: make full screen, leave it with Escape, restore it with F, then
// open the pause and close it with Escape back to the level.
std::vector<TKeyStop> LevelKeyStops(const std::function<bool()>& levelReady) {
  return {
      {"", levelReady, [] {
         // F is pressed only when needed, as on the title.
         if (!FullScreen()) {
           PressF();
         }
       }},
      {"", [levelReady] { return levelReady() && FullScreen(); },
       [levelReady] { PressEscape(TEscapeWant::kLeaveFullScreen, "in a level", levelReady); }},
      {"level-esc-window", EscapeDone, [] { PressF(); }},
      {"", [levelReady] { return levelReady() && FullScreen(); }, [] { ClickOnTop("pause"); }},
      {"", [] { return Shown("resume"); },
       [levelReady] { PressEscape(TEscapeWant::kCloseDialog, "in the level's pause", levelReady); }},
      {"", EscapeDone, [] {}},
  };
}

// Names and thumbnails are paired by index, up to the shorter list. Each name ending in -paused is
// compared with the latest earlier shot named without the suffix, using brightness outside the
// middle band. The paused shot must be below 80% of it: for an open value of 120, dimmed must be
// under 96.
std::vector<std::string> CheckPausesDim(const std::vector<std::vector<uint32_t>>& thumbnails,
                                        const std::vector<std::string>& names) {
  std::vector<std::string> faults;
  const size_t count = std::min(thumbnails.size(), names.size());
  for (size_t paused = 0; paused < count; ++paused) {
    const std::string suffix = "-paused";
    const std::string& name = names[paused];
    // A name that is only the suffix is skipped too, because the size test is <=.
    if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
      continue;
    }
    const std::string screen = name.substr(0, name.size() - suffix.size());
    // count marks "not found"; the loop keeps the last match, the nearest earlier shot.
    size_t before = count;
    for (size_t k = 0; k < paused; ++k) {
      if (names[k] == screen) {
        before = k;
      }
    }
    if (before == count) {
      faults.push_back("the pause \"" + name + "\" has no shot of its screen \"" + screen + "\" before it");
      continue;
    }
    const double open = MeanAwayFromMiddle(thumbnails[before]);
    const double dimmed = MeanAwayFromMiddle(thumbnails[paused]);
    // A dialog's shade takes about half the light.
    if (!(dimmed < open * 0.8)) {
      char line[200];
      std::snprintf(line, sizeof(line), "the pause \"%s\" does not dim its screen: brightness %.0f, %.0f before it",
                    name.c_str(), dimmed, open);
      faults.push_back(line);
    }
  }
  return faults;
}

}  // namespace RE50

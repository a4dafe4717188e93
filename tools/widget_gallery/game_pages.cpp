/*
 * Runs the widget gallery's three game pages, "kit", "hud" and "fill", on one shared TGamePage
 * record. PrepareGamePages registers the game's window types, loads the sound table and installs
 * the Lua function GallerySetState; StartGamePage then resets the record and looks up the page's
 * windows under the given screen. TickGamePage advances the mover, the countdown, the draining
 * meters and the pointer by the elapsed milliseconds. RunGamePageSteps feeds scripted mouse events
 * and messages straight to the window manager and prints the state after each step. EndGamePages
 * takes down the pointer and unloads the sound table.
 */
#include "tools/widget_gallery/game_pages.h"

#include <lua5.1/lua.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "core/engine/engine.h"
#include "core/lua/lua_binding.h"
#include "core/platform/event.h"
#include "core/sprite/sprite.h"
#include "core/ui/modal_window.h"
#include "core/ui/text_widget.h"
#include "core/ui/window.h"
#include "core/ui/window_manager.h"
#include "core/ui/window_script.h"
#include "game/audio/sound_table.h"
#include "game/entry/window_types.h"
#include "game/hud/custom_cursor.h"
#include "game/hud/fill_meter.h"
#include "game/hud/top_bar.h"
#include "game/ui/anim_button.h"
#include "game/ui/anim_sprite.h"
#include "game/ui/game_message.h"
#include "game/ui/sort_window.h"
#include "game/ui/state_window.h"

using namespace RE50;

namespace {

// The HUD countdown runs from 60 s and goes back to full when it runs out, so it loops.
constexpr uint32_t kCountdownMs = 60000;
// The time one crossing of the mover takes; TickGamePage starts the next crossing when it has
// passed.
constexpr uint32_t kMoveMs = 2000;
// The fill meter page drains its meters in this time, over and over.
constexpr uint32_t kDrainMs = 6000;

// The state of the current page. Pointers stay null until the page's Start function finds them,
// and only cursor is owned here (StartHud makes it, EndGamePages deletes it).
struct TGamePage {
  std::string name;
  TWindow* screen = nullptr;
  TStateWindow* panel = nullptr;
  TAnimSprite* mover = nullptr;
  // The direction of the next crossing, and the milliseconds left in the current one.
  bool moverRight = true;
  uint32_t moverLeft = 0;
  TWidgetTopBar* bar = nullptr;
  TCustomCursor* cursor = nullptr;
  TWindow* meter = nullptr;
  TWindow* part = nullptr;
  // Milliseconds into the current drain cycle, kept between 0 and kDrainMs - 1.
  uint32_t drained = 0;
  uint32_t timeLeft = kCountdownMs;
};

TGamePage gPage;

// Returns null before a screen is set or when no child has the name.
TWindow* Find(const char* name) { return gPage.screen != nullptr ? gPage.screen->FindChild(name) : nullptr; }

void Print(const std::string& line) {
  std::printf("%s\n", line.c_str());
  // Flushed after each line so the steps' output is not held back when stdout is piped.
  std::fflush(stdout);
}

// GallerySetState(name): the kit page's buttons switch the state window.
int SetPanelState(lua_State* L) {
  // lua_tostring gives null when the first argument is not a string or number; the call then does
  // nothing. No values are returned to Lua.
  const char* state = lua_tostring(L, 1);
  if (gPage.panel != nullptr && state != nullptr) {
    gPage.panel->SetState(state);
    Print("state panel: " + std::string(gPage.panel->GetState().CStr()));
  }
  return 0;
}

void StartMove() {
  // Moves along y = 330 between x = 40 and x = 440, then flips the direction for the next call.
  gPage.mover->StartMove(gPage.moverRight ? 40 : 440, 330, gPage.moverRight ? 440 : 40, 330, kMoveMs);
  gPage.moverLeft = kMoveMs;
  gPage.moverRight = !gPage.moverRight;
}

bool StartKit() {
  gPage.panel = WindowCast<TStateWindow>(Find("panel"));
  gPage.mover = CastToAnimSprite(Find("mover"));
  auto* sorted = WindowCast<TSortWindow>(Find("sorted"));
  auto* blinker = WindowCast<TAnimButton>(Find("blinker"));
  TWindow* cards = Find("cards");
  // All five windows must be present, or the kit page fails to start.
  if (gPage.panel == nullptr || gPage.mover == nullptr || sorted == nullptr || blinker == nullptr || cards == nullptr) {
    return false;
  }
  // Two cards share key 5, so the printed order shows where AddChildSorted puts equal keys ("five"
  // against "five-again").
  const int32_t keys[] = {5, 1, 5, 3};
  const char* names[] = {"five", "one", "five-again", "three"};
  for (int i = 0; i < 4; ++i) {
    TWindow* card = cards->FindChild(names[i]);
    if (card == nullptr) return false;
    // Each card is taken out of cards before it is added to the sort window, so it never has two
    // parents.
    cards->RemoveChild(card);
    sorted->AddChildSorted(card, keys[i]);
  }
  std::string order = "sort window:";
  for (TWindow* child : WindowsIn(sorted->GetChildren())) order += " " + std::string(child->GetName().CStr());
  Print(order);
  blinker->SetAttentionTimer(60000);
  StartMove();
  return true;
}

bool StartHud() {
  gPage.bar = WindowCast<TWidgetTopBar>(Find("TOPBARWIDGET"));
  if (gPage.bar == nullptr) return false;
  SendGeneralMsg(gPage.bar, "set-lives", 3);
  SendGeneralMsg(gPage.bar, "set-score", 12500);
  SendGeneralMsg(gPage.bar, "set-tiles", 18);
  for (int32_t kind = 0; kind < 4; ++kind) SendGeneralMsg(gPage.bar, "set-component", kind, 2 + kind);
  // The bar starts showing 60000 of 60000 ms.
  SendGeneralMsg(gPage.bar, "set-time", static_cast<int32_t>(gPage.timeLeft), kCountdownMs);
  // The game's pointer, drawn above every screen (the main menu makes it in the game).
  gPage.cursor = new TCustomCursor();
  GetWindowManager(GetEngine())->AddOverlayWindow(gPage.cursor);
  SetCustomCursor(gPage.cursor);
  gPage.cursor->SetCursorImage(TString(), TPoint(0, 0));
  return true;
}

bool StartFill() {
  gPage.meter = Find("meter");
  gPage.part = Find("part");
  return gPage.meter != nullptr && gPage.part != nullptr;
}

// The meters drain as a level's time would: the fill meter by the time
// left (red below 45 s of 90 s), the part-shown picture in quarters.
void DrainFill(uint32_t elapsedMs) {
  // The cycle wraps every 6000 ms. For example, at drained = 3000 the meter gets 90000 - 3000 ×
  // 90000 / 6000 = 45000 of 90000, and the picture gets 4 - 3000 × 4 / 6000 = 2 of 4.
  gPage.drained = (gPage.drained + elapsedMs) % kDrainMs;
  const int32_t left = static_cast<int32_t>(90000 - static_cast<int64_t>(gPage.drained) * 90000 / kDrainMs);
  SendGeneralMsg(gPage.meter, "set-fill", left, 90000);
  // The quarters drop by one every 1500 ms, from 4 at the start of a cycle down to 1 just before
  // it wraps; 0 is never sent.
  SendGeneralMsg(gPage.part, "set-fill-v", 4 - static_cast<int32_t>(gPage.drained * 4 / kDrainMs), 4);
}

// Any missing window shows as "?". gPage.bar must be set, which StartHud ensures before the steps
// run.
std::string HudReport() {
  auto* time = WindowCast<TText>(Find("timetext"));
  auto* fluids = WindowCast<TStateWindow>(Find("fluids"));
  TAnimSprite* glow = CastToAnimSprite(Find("timerbubble_bg"));
  TAnimSprite* ice = CastToAnimSprite(Find("ice"));
  auto* tip = WindowCast<TText>(Find("tiptext"));
  std::string line = "hud: time " + std::string(time ? time->GetText().CStr() : "?") + ", fluid " +
                     (fluids ? fluids->GetState().CStr() : "?") + ", glow " +
                     (glow ? glow->GetDefaultAnimation().CStr() : "?") + ", ice " +
                     (ice ? ice->GetDefaultAnimation().CStr() : "?");
  // The tip text is added only while the bar reports its tooltip as shown.
  if (gPage.bar->IsTooltipShown() && tip != nullptr) line += ", tooltip \"" + std::string(tip->GetText().CStr()) + "\"";
  return line;
}

}  // namespace

bool IsGamePage(const std::string& page) { return page == "kit" || page == "hud" || page == "fill"; }

// Must run before any game page starts: the pages' window types, their sounds and the
// GallerySetState function their scripts call all come from here.
void PrepareGamePages() {
  TWindowManager* manager = GetWindowManager(GetEngine());
  RegisterGameWindowTypes(*manager);
  TSoundTable::Load("data/sounddata.xml");
  lua_State* L = manager->GetScript()->GetState();
  lua_pushcfunction(L, &SetPanelState);
  SetLuaGlobal(L, "GallerySetState");
}

// Clears the previous page's record first. Any name other than "kit" or "hud" starts the fill
// page, so callers check IsGamePage first.
bool StartGamePage(const std::string& page, TWindow* screen) {
  gPage = TGamePage();
  gPage.name = page;
  gPage.screen = screen;
  if (page == "kit") return StartKit();
  if (page == "hud") return StartHud();
  return StartFill();
}

void TickGamePage(uint32_t elapsedMs) {
  if (gPage.mover != nullptr) {
    // The time left is subtracted without going below 0. For example, 10 ms left and a 16 ms tick
    // give 0, and the next crossing starts in the same tick.
    gPage.moverLeft = elapsedMs >= gPage.moverLeft ? 0 : gPage.moverLeft - elapsedMs;
    if (gPage.moverLeft == 0) StartMove();
  }
  if (gPage.bar != nullptr) {
    const uint32_t before = gPage.timeLeft;
    // When a tick reaches or passes the time left, the countdown goes back to 60000 instead of
    // stopping at 0.
    gPage.timeLeft = elapsedMs >= gPage.timeLeft ? kCountdownMs : gPage.timeLeft - elapsedMs;
    // Frozen from 40 s to 35 s left, as a freeze upgrade would.
    if (before > 40000 && gPage.timeLeft <= 40000) SendGeneralMsg(gPage.bar, "time-freeze", 1);
    if (before > 35000 && gPage.timeLeft <= 35000) SendGeneralMsg(gPage.bar, "time-freeze", 0);
    SendGeneralMsg(gPage.bar, "set-time", static_cast<int32_t>(gPage.timeLeft), kCountdownMs);
  }
  if (gPage.meter != nullptr) DrainFill(elapsedMs);
  // The pointer is updated on every tick, not only when the mouse moves.
  if (gPage.cursor != nullptr) gPage.cursor->UpdateCursor();
}

namespace {

// The event goes straight to the window manager's HandleEvent, with no platform event queue in
// between.
void Send(int32_t type, const TPoint& at) {
  TEvent event;
  event.type = type;
  event.x = at.x;
  event.y = at.y;
  GetWindowManager(GetEngine())->HandleEvent(event);
}

// The move comes first, so the window under the point is hovered before it is pressed.
void Click(const TPoint& at) {
  Send(kEventMouseMove, at);
  Send(kEventLeftDown, at);
  Send(kEventLeftUp, at);
}

// Returns the centre of the window's screen rectangle, or a default point when the window is
// missing.
TPoint Middle(const char* name) {
  TWindow* window = Find(name);
  if (window == nullptr) return TPoint();
  const TRect rect = window->GetScreenRect();
  return TPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
}

// Lets the windows take a step (messages out, looks switched, and a tick of
// the 16 ms animation tasks, which follow the real clock).
void Settle() {
  // A 20 ms sleep is longer than one 16 ms animation tick, so tasks that follow the real clock
  // have at least one tick due when Update runs.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  GetWindowManager(GetEngine())->Update(0.016f);
}

std::string ButtonState(const char* name) {
  auto* button = WindowCast<TAnimButton>(Find(name));
  // A missing button is reported in the output instead of stopping the steps.
  if (button == nullptr) return std::string(name) + " missing";
  return std::string(name) + " look=" + button->GetDefaultAnimation().CStr() +
         " label=" + button->GetLabelText().CStr();
}

// A step's title, its doings (which may print what they change), and then
// the state after it.
void Step(const std::string& what, const std::function<void()>& doings, const std::function<std::string()>& state) {
  // Prints the title, runs the actions, lets the windows settle, and then prints the state
  // indented by two spaces.
  Print(what);
  doings();
  Settle();
  Print("  " + state());
}

void RunKitSteps() {
  // The kit steps need StartKit to have succeeded, because they use gPage.panel and gPage.mover
  // directly.
  Print("start\n  " + ButtonState("showA") + "\n  " + ButtonState("showB") + "\n  state panel: " +
        gPage.panel->GetState().CStr());
  auto showA = [] { return ButtonState("showA"); };
  auto showB = [] { return ButtonState("showB"); };
  const TRect a = Find("showA")->GetScreenRect();
  // The point (left + 1, top + 1) lies inside showA's rectangle but in its corner, which tests how
  // a transparent part reacts to hover.
  Step("hover a transparent corner of showA", [a] { Send(kEventMouseMove, TPoint(a.left + 1, a.top + 1)); }, showA);
  Step("hover showA", [] { Send(kEventMouseMove, Middle("showA")); }, showA);
  Step("press showA", [] { Send(kEventLeftDown, Middle("showA")); }, showA);
  // The press from the step before is carried off to (600, 450) and back before the release.
  Step("drag off showA and back, release (no click)",
       [] {
         Send(kEventMouseMove, TPoint(600, 450));
         Send(kEventMouseMove, Middle("showA"));
         Send(kEventLeftUp, Middle("showA"));
       },
       showA);
  Step("click showB", [] { Click(Middle("showB")); }, showB);
  Step("click showA", [] { Click(Middle("showA")); }, showA);
  Step("blinker", [] {}, [] { return ButtonState("blinker"); });
  const TPoint at = gPage.mover->GetSpritePosition();
  Print("mover at " + std::to_string(at.x) + "," + std::to_string(at.y));
}

void RunHudSteps() {
  struct TTimeStep {
    int32_t left;
    const char* what;
  };
  // The times 45000 and 44999 sit on either side of 45 s, one millisecond apart.
  const TTimeStep times[] = {{60000, "set-time 60000"}, {45000, "set-time 45000"}, {44999, "set-time 44999"},
                             {41000, "set-time 41000"}};
  for (const TTimeStep& t : times) {
    Step(t.what, [&t] { SendGeneralMsg(gPage.bar, "set-time", t.left, kCountdownMs); }, HudReport);
  }
  Step("freeze", [] { SendGeneralMsg(gPage.bar, "time-freeze", 1); }, HudReport);
  Step("thaw", [] { SendGeneralMsg(gPage.bar, "time-freeze", 0); }, HudReport);
  Step("set-time 50000", [] { SendGeneralMsg(gPage.bar, "set-time", 50000, kCountdownMs); }, HudReport);
  Step("hover the score", [] { Send(kEventMouseMove, Middle("scoretext")); }, HudReport);
  Step("hover the timer", [] { Send(kEventMouseMove, Middle("timer")); }, HudReport);
  Step("move away", [] { Send(kEventMouseMove, TPoint(400, 400)); }, HudReport);
  // The pointer leans when moved fast sideways and wobbles back when it
  // slows; it looks at the mouse once a frame, when it is drawn.
  auto pointer = [] { return "pointer plays " + std::string(gPage.cursor->GetPlayingAnimation().CStr()); };
  Step("move the mouse 60 px right in a frame",
       [] {
         // The pointer checks the mouse only when drawn, so drawing it just before and just after
         // the move makes the whole 60 px happen within one frame.
         gPage.cursor->Draw();
         Send(kEventMouseMove, TPoint(460, 400));
         gPage.cursor->Draw();
       },
       pointer);
  Step("move it 2 px",
       [] {
         Send(kEventMouseMove, TPoint(462, 400));
         gPage.cursor->Draw();
       },
       pointer);
}

void RunFillSteps() {
  // The last case sets a maximum of 0, checking how the meter handles an empty range. The tint
  // counts as red when its green channel is below 0.5.
  auto* meter = WindowCast<TWidgetFillMeter>(Find("meter"));
  struct TFill {
    int32_t amount, maximum;
  };
  for (const TFill& f : {TFill{90000, 90000}, TFill{44999, 90000}, TFill{5, 0}}) {
    SendGeneralMsg(meter, "set-fill", f.amount, f.maximum);
    Settle();
    Print("set-fill " + std::to_string(f.amount) + " of " + std::to_string(f.maximum));
    const TColor tint = meter->GetLayerSprite(TWidgetFillMeter::kFill)->GetDrawSpec().colour;
    Print(std::string("  tint ") + (tint.g < 0.5f ? "red" : "green"));
  }
}

}  // namespace

// Any page name other than "kit" or "hud" runs the fill steps, matching StartGamePage.
void RunGamePageSteps() {
  if (gPage.name == "kit") {
    RunKitSteps();
  } else if (gPage.name == "hud") {
    RunHudSteps();
  } else {
    RunFillSteps();
  }
}

void EndGamePages() {
  if (gPage.cursor != nullptr) {
    // The window manager is checked for null before use; if there is none, the pointer is only
    // deleted.
    if (TWindowManager* manager = GetWindowManager(GetEngine())) {
      manager->RemoveOverlayWindow(gPage.cursor);
    }
    // The pointer is removed from the overlays before it is deleted, so the window manager keeps
    // no pointer to freed memory.
    delete gPage.cursor;
  }
  gPage = TGamePage();
  DestroySoundTable();
}

#include "game/demo/demo_game.h"

#include <cstdio>

#include "core/engine/engine.h"
#include "core/gamestate/game_state.h"
#include "core/gamestate/portal_link.h"
#include "core/log/log.h"
#include "core/render/renderer.h"
#include "core/services/engine_services.h"
#include "core/settings/settings.h"
#include "core/ui/window_manager.h"

namespace {

constexpr int32_t kWidth = 800;
constexpr int32_t kHeight = 600;

int64_t gFramesDrawn = 0;
// What the demo last said of the portal, so that it says each change once.
bool gSaidPaused = false;
bool gSaidMuted = false;
uint32_t gLastScoreTime = 0;

// A portal host sees its calls; the person watching the demo sees the
// host's pauses and the mute on the program's output.
void SayPortalChanges() {
  RE50::TGameState* state = RE50::TGameState::Existing();
  if (state == nullptr) {
    return;
  }
  const bool paused = RE50::IsPortalPaused();
  const bool muted = state->QueryMuteGame();
  if (paused != gSaidPaused) {
    gSaidPaused = paused;
    std::printf("demo: %s\n", paused ? "paused by the portal host" : "resumed by the portal host");
  }
  if (muted != gSaidMuted) {
    gSaidMuted = muted;
    std::printf("demo: %s\n", muted ? "muted" : "unmuted");
  }
  std::fflush(stdout);
}

// The states a portal host hears of: the session is ready, the mode, the
// score (frames drawn) about once a second, and the end of the game.
void ReportPortalStart() {
  if (RE50::TGameState* state = RE50::TGameState::Instance()) {
    state->SetState("sessionready", "1");
    state->SetState("gamemode", "demo");
  }
}

void ReportScore() {
  const uint32_t now = RE50::GetTimer();
  if (now - gLastScoreTime < 1000) {
    return;
  }
  gLastScoreTime = now;
  if (RE50::TGameState* state = RE50::TGameState::Existing()) {
    state->SetStateInt("score", static_cast<int32_t>(gFramesDrawn));
  }
}

RE50::TWindowManager* Windows() {
  return RE50::GetWindowManager(RE50::GetEngine());
}

// The usage record of a run, written at shutdown when metrics are on
// ("scoutlook" in the settings): the version, how long the run lasted and
// how many frames it drew.
void DeclareSessionRecord() {
  RE50::TGameState* state = RE50::TGameState::Instance();
  if (state == nullptr) {
    return;
  }
  state->SetState("SessionTime", "1");
  state->SetState("begin-session", "SessionData");
  state->SetState("add-value", RE50::GetConfig("version", ""));
  state->SetState("add-timer", "SessionTime");
  state->SetState("add-state", "DemoFrames");
  state->SetState("end-session", "SessionData");
}

}  // namespace

bool DemoInit(const char*) {
  gFramesDrawn = 0;
  gSaidPaused = false;
  gSaidMuted = false;
  gLastScoreTime = RE50::GetTimer();
  RE50::LogWrite("Demo: init");
  RE50::SetConfig("windowtitle", "RE50 engine demo");
  DeclareSessionRecord();
  ReportPortalStart();
  RE50::GetEngine()->SetDisplay(kWidth, kHeight, false, false, 0);
  return true;
}

bool DemoEvent(RE50::TEvent* event) {
  if (event->type == RE50::kEventClose) {
    RE50::LogWrite("Demo: window closed");
    RE50::PostQuit(0);
    return true;
  }
  if (RE50::TWindowManager* windows = Windows()) {
    windows->HandleEvent(*event);
  }
  return true;
}

void DemoDraw() {
  // The demo has no windows, so it draws its frame itself rather than
  // through the window manager (two draw blocks would count as two frames).
  // A square crossing the window, so that every frame shows.
  RE50::TRenderer& renderer = RE50::TRenderer::Instance();
  if (!renderer.BeginDraw()) {
    return;
  }
  if (renderer.Begin2d()) {
    const int32_t size = 100;
    const int32_t x = static_cast<int32_t>((gFramesDrawn * 4) % (kWidth - size));
    renderer.FillRect(RE50::TRect(x, 250, x + size, 250 + size), RE50::TColor(0.9f, 0.5f, 0.1f, 1.0f),
                      nullptr);
    renderer.End2d();
  }
  renderer.EndDraw(true);
  if (++gFramesDrawn == 1) {
    RE50::LogWrite("Demo: first frame drawn");
  }
}

void DemoUpdate(float elapsedSeconds) {
  SayPortalChanges();
  ReportScore();
  if (RE50::TWindowManager* windows = Windows()) {
    windows->Update(elapsedSeconds);
  }
}

void DemoShutdown() {
  RE50::LogFormat("Demo: shutdown after %d frames", gFramesDrawn);
  if (RE50::TGameState* state = RE50::TGameState::Existing()) {
    state->SetState("DemoFrames", RE50::TString::Format("%lld", static_cast<long long>(gFramesDrawn)));
    state->SetStateInt("score", static_cast<int32_t>(gFramesDrawn));
    state->SetState("gameover", "1");
  }
}

int64_t DemoFramesDrawn() {
  return gFramesDrawn;
}

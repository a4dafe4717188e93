#include "game/board/gameboard.h"

#include <cstdlib>

#include "core/gamestate/game_state.h"
#include "core/log/log.h"
#include "core/lua/script.h"
#include "core/lua/window_style.h"
#include "core/render/renderer.h"
#include "core/render/texture.h"
#include "core/tasks/clock.h"
#include "core/tasks/task.h"
#include "core/ui/modal_window.h"
#include "core/ui/window_manager.h"
#include "core/ui/window_script.h"
#include "game/audio/sound_table.h"
#include "game/board/board_speeds.h"
#include "game/popup/popup_manager.h"
#include "game/ui/game_message.h"

using RE50::TString;

namespace {

constexpr int32_t kStepPeriodMs = 16;

}  // namespace

TGameboard::TGameboard() : m_board(std::make_unique<TBoardModel>()) {
  m_board->SetEvents(this);
}

TGameboard::~TGameboard() {
  // The tokens and cells go first; the game state is written after.
  m_board.reset();
  RE50::TGameState* state = RE50::TGameState::Instance();
  if (!state) return;
  const uint32_t stored = static_cast<uint32_t>(std::strtoul(state->GetState("HighestGameboardLevel").CStr(), nullptr, 10));
  if (static_cast<uint32_t>(m_highestLevel) > stored) state->SetStateInt("HighestGameboardLevel", m_highestLevel);
  state->SetStateInt("gameover", 0);
}

uint32_t TGameboard::ClockNow() {
  RE50::TAnimTask* task = GetAnimTask();
  return task && task->GetClock() ? task->GetClock()->GetTime() : 0;
}

bool TGameboard::OnAttached() {
  RE50::TModalWindow* modal = GetModalParent();
  m_board->SetLastFrameTime(modal && modal->GetClock() ? modal->GetClock()->GetTime() : 0);
  return true;
}

void TGameboard::Init(const RE50::TWindowStyle& style) {
  TWindow::Init(style);
  StartAnimation(kStepPeriodMs, RE50::TAnimTask::kPeriodRestart);
  m_board->SeedPicker(ClockNow());
  RE50::TAnimTask* task = GetAnimTask();
  m_board->SetPictures(&m_tokenAssets, &m_cellAssets, task ? task->GetClock() : nullptr);
  TBoardSpeeds& speeds = BoardSpeeds();
  speeds.fallSpeed = static_cast<int32_t>(style.GetNumber("fallspeed", speeds.fallSpeed));
  speeds.swapSpeed = static_cast<int32_t>(style.GetNumber("swapspeed", speeds.swapSpeed));
  speeds.entryTime = static_cast<int32_t>(style.GetNumber("entrytime", speeds.entryTime));
  m_board->SetLastFrameTime(0);
}

void TGameboard::PostChildrenInit(const RE50::TWindowStyle& style) {
  m_board->SetLastFrameTime(0);
  TWindow::PostChildrenInit(style);
}

bool TGameboard::BuildBoard(const TLevelDefinition& level) {
  if (!m_board->BuildBoard(level)) return false;
  m_background = RE50::TTexture::Get(level.image);
  m_cellAssets.SetAutoLoad(true);
  m_tokenAssets.SetAutoLoad(true);
  SetPosition(level.x, level.y);
  SetSize(level.w, level.h);
  return true;
}

void TGameboard::Draw() {
  RE50::T2dDrawScope scope;
  if (m_background) {
    const float width = static_cast<float>(m_background->GetWidth());
    const float height = static_cast<float>(m_background->GetHeight());
    m_background->DrawAt(width / 2, height / 2, 1.0f, 1.0f, 0.0f, 0);
  }
  m_board->DrawLayers();
}

void TGameboard::HoldPointerAsNeeded() {
  // While a token glows the board must hear the pointer leave it. While a
  // press is held it must hear the release, wherever the hand lets go:
  // otherwise the press outlasts the hand and a bare move later drags.
  SetMouseCapture(m_board->IsMouseHeld() || m_board->HoveredSlot() != TSlot{-1, -1});
}

bool TGameboard::OnMouseDown(const RE50::TPoint& point) {
  const bool handled = m_board->OnMouseDown(point);
  HoldPointerAsNeeded();
  return handled;
}

bool TGameboard::OnMouseUp(const RE50::TPoint& point) {
  const bool handled = m_board->OnMouseUp(point);
  HoldPointerAsNeeded();
  return handled;
}

bool TGameboard::OnMouseMove(const RE50::TPoint& point) {
  RE50::TWindowManager* manager = RE50::TWindowManager::Instance();
  const bool handled = m_board->OnMouseMove(point, manager != nullptr && manager->IsPointerStill());
  HoldPointerAsNeeded();
  // A stopped board takes the moves, but not those it hears only because
  // it holds a press: those go on to the windows under the pointer (the
  // bar's tips, the game's pointer) as they did before the press.
  return handled && !m_board->IsMouseHeld();
}

bool TGameboard::OnMouseLeave() {
  m_board->OnPointerLeft();
  HoldPointerAsNeeded();
  return true;
}

bool TGameboard::OnMessage(RE50::TMessage* message) {
  const TGeneralMsg* general = CastToGeneralMsg(message);
  if (!general) return false;
  return m_board->HandleMessage(general->text, general->value, general->text2);
}

bool TGameboard::OnTaskAnimate() {
  if (m_board->IsStopped()) return true;
  if (RE50::TWindowManager* manager = RE50::TWindowManager::Instance()) manager->Invalidate();
  m_board->Step(ClockNow());
  // Asked every step: the game-state service may want the menu or a break.
  if (RE50::TGameState* state = RE50::TGameState::Instance()) {
    if (state->QueryJumpToMenu()) {
      RE50::TWindowManager* manager = RE50::TWindowManager::Instance();
      if (manager && manager->GetScript()) manager->GetScript()->DoLuaString("SendGameMessage('quit')");
    }
    if (state->QueryRestartMode()) state->SetStateInt("breaknow", 0);
  }
  return true;
}

void TGameboard::Post(const TString& text, int32_t value, int32_t value2, const TString& text2, RE50::TPoint point) {
  TGeneralMsg* message = CreateGeneralMsg(text, value, value2, text2);
  message->point = point;
  DeliverMessage(this, message);
}

void TGameboard::PlaySound(const TString& alias) {
  if (TSoundTable* sounds = GetSoundTable()) sounds->PlaySound(alias);
}

bool TGameboard::HasSound(const TString& alias) {
  const TSoundTable* sounds = GetSoundTable();
  return sounds && sounds->HasAlias(alias);
}

void TGameboard::ShowTip(const TString& id) {
  // The level screen above decides when a tip may show (not before the
  // player's first move).
  Post("gs-tip", 0, 0, id, RE50::TPoint());
}

void TGameboard::SetTipSeen(const TString& id) {
  if (TPopupManager* popups = GetPopupManager()) popups->SetTipSeen(id, true);
}

RE50::TPoint TGameboard::ScreenOrigin() {
  const RE50::TRect screen = GetScreenRect();
  return RE50::TPoint(screen.left, screen.top);
}

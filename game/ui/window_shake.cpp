/*
 * Step offsets the window by the time since Start, and Stop puts it back at the place Start
 * recorded; a restart on the same window keeps that place rather than reading the shaken one.
 */
#include "game/ui/window_shake.h"

#include "core/ui/window.h"

void TWindowShake::Start(RE50::TWindow* window, uint32_t now) {
  if (window == nullptr) return;
  if (window != window_) {
    Stop();
    window_ = window;
    const RE50::TRect rect = window->GetRect();
    home_ = RE50::TPoint(rect.left, rect.top);
  }
  start_ = now;
}

bool TWindowShake::OnOffBeat(uint32_t now) const { return ((now - start_) / kSwingMs) % 2 == 1; }

bool TWindowShake::Step(uint32_t now) {
  if (window_ == nullptr) return false;
  const uint32_t t = now - start_;
  if (t >= kLengthMs) {
    Stop();
    return false;
  }
  // The amplitude falls from 6 px at t = 0 to 3 px at t = 210 and 1 px near the end; OnOffBeat
  // flips the side every 70 ms, six half-swings in all.
  const int32_t swing = static_cast<int32_t>(static_cast<uint32_t>(kSwingPx) * (kLengthMs - t) / kLengthMs) + 1;
  window_->SetPosition(home_.x + (OnOffBeat(now) ? -swing : swing), home_.y);
  return true;
}

void TWindowShake::Stop() {
  if (window_ != nullptr) window_->SetPosition(home_.x, home_.y);
  window_ = nullptr;
}

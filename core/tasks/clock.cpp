/*
 * The clock's reading is the reading at the last SetTime, plus the engine timer's ticks since
 * then, minus the time spent paused; while the clock is paused, GetTime returns the reading frozen
 * at Pause.
 */
#include "core/tasks/clock.h"

#include "core/services/engine_services.h"

namespace RE50 {

std::shared_ptr<TClock> TClock::Create() {
  return std::shared_ptr<TClock>(new TClock());
}

const char* TClock::GetClassName() const {
  return "TClock";
}

bool TClock::IsKindOf(TClassId classId) const {
  return classId == &TClock::ClassId;
}

// The reading the clock would give were it running now.
uint32_t TClock::RunningTime() const {
  return base_ + GetTimer() - start_ - totalPaused_;
}

void TClock::Resume() {
  if (!paused_) {
    return;
  }
  paused_ = false;
  if (started_) {
    // The running reading moved on while the clock was paused, so that gap is added to
    // totalPaused_. For example, if the clock paused at 500 and RunningTime now reads 700, 200 is
    // added and the clock resumes at 500.
    totalPaused_ += RunningTime() - pauseTime_;
  } else {
    started_ = true;
    SetTime(0);
  }
}

bool TClock::Pause() {
  if (paused_) {
    return true;
  }
  pauseTime_ = RunningTime();
  paused_ = true;
  return false;
}

void TClock::Stop() {
  SetTime(0);
  paused_ = true;
}

uint32_t TClock::GetTime() const {
  return paused_ ? pauseTime_ : RunningTime();
}

void TClock::SetTime(uint32_t time) {
  start_ = GetTimer();
  base_ = time;
  pauseTime_ = time;
  totalPaused_ = 0;
}

}  // namespace RE50

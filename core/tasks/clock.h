#pragma once
#include <cstdint>
#include <memory>

#include "core/base/class_id.h"

namespace RE50 {

// A pausable millisecond clock that tasks and animations share, so that
// pausing one clock (a modal window's, the game's) freezes everything timed by
// it. A clock starts paused at 0 and counts from 0 from its first Resume. It
// reads the engine timer (GetTimer); all arithmetic wraps at 2^32 like the
// timer itself.
class TClock : public std::enable_shared_from_this<TClock> {
 public:
  static const char* ClassId() { return "TClock"; }

  static std::shared_ptr<TClock> Create();

  TClock(const TClock&) = delete;
  TClock& operator=(const TClock&) = delete;

  virtual const char* GetClassName() const;
  virtual bool IsKindOf(TClassId classId) const;
  virtual ~TClock() = default;

  // Lets a paused clock run on from where it stopped; a never-started clock
  // starts from 0. Nothing when it is running.
  virtual void Resume();
  // Keeps the current reading. Answers true (and changes nothing) when the
  // clock was already paused.
  virtual bool Pause();
  // Reading 0, paused.
  virtual void Stop();
  // Milliseconds; stands still while paused.
  virtual uint32_t GetTime() const;
  // Sets the reading without changing the paused state.
  virtual void SetTime(uint32_t time);

 protected:
  TClock() = default;

 private:
  uint32_t RunningTime() const;

  bool paused_ = true;
  bool started_ = false;
  uint32_t start_ = 0;        // engine timer at the last SetTime
  uint32_t base_ = 0;         // clock time at the last SetTime
  uint32_t pauseTime_ = 0;    // clock time when it was paused
  uint32_t totalPaused_ = 0;  // milliseconds paused since the last SetTime
};

}  // namespace RE50

#pragma once
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace RE50 {

// A step of a program test's run: it waits, frame by frame, until `ready`
// holds, then does `act` (if any); `shot` asks the test for a picture after
// the next draw.
struct TProgramStep {
  std::string name;
  std::function<bool()> ready;
  std::function<void()> act;
  bool shot = false;
};

// The steps of one run, taken in order, at most one a frame: a test's update
// calls Advance once a frame and ends the run as the answer says. A step
// waits so many frames at most, and never longer than kMostWait of real time
// (a loaded machine's frames are slow; a fast build's are many).
class TProgramSteps {
 public:
  enum class TAdvance { kWaiting, kTimedOut, kTaken, kFinished };
  using TClock = std::chrono::steady_clock;
  static constexpr std::chrono::seconds kMostWait{45};

  explicit TProgramSteps(int maxFramesPerStep) : maxFrames_(maxFramesPerStep) {}

  void Set(std::vector<TProgramStep> steps) {
    steps_ = std::move(steps);
    next_ = 0;
    frames_ = 0;
    waitingSince_ = TClock::now();
  }
  TAdvance Advance() {
    if (next_ >= steps_.size()) {
      return TAdvance::kFinished;
    }
    if (!steps_[next_].ready()) {
      return ++frames_ > maxFrames_ || TClock::now() - waitingSince_ > kMostWait ? TAdvance::kTimedOut
                                                                                   : TAdvance::kWaiting;
    }
    frames_ = 0;
    waitingSince_ = TClock::now();
    // Copied: an act may change the list.
    const TProgramStep taken = steps_[next_++];
    if (taken.act) {
      taken.act();
    }
    lastShot_ = taken.shot;
    return TAdvance::kTaken;
  }
  // The step waited for (the one after the last, once all are taken).
  size_t Next() const { return next_; }
  size_t Count() const { return steps_.size(); }
  const std::string& WaitingFor() const {
    static const std::string kNone;
    return next_ < steps_.size() ? steps_[next_].name : kNone;
  }
  // Whether the step taken last asked for a picture.
  bool TakenAskedForShot() const { return lastShot_; }
  // How long the step waited for has waited: frames, and seconds of real time.
  int FramesWaited() const { return frames_; }
  double SecondsWaited() const { return std::chrono::duration<double>(TClock::now() - waitingSince_).count(); }

 private:
  std::vector<TProgramStep> steps_;
  size_t next_ = 0;
  int frames_ = 0;
  TClock::time_point waitingSince_{};
  int maxFrames_;
  bool lastShot_ = false;
};

}  // namespace RE50

#pragma once
#include <vector>

#include "core/base/engine_string.h"

// One comic asked for: the movie, its fallback picture, its music and
// whether input reaches it.
struct TQueuedMovie {
  RE50::TString movie;
  RE50::TString picture;
  RE50::TString music;
  bool allowInput = false;
};

// The game's comics between screens. Until the movie screen exists a queued
// movie is logged and kept in the list of requests, and nothing waits for
// it.
class TMoviePlayer {
 public:
  void QueueMovie(const RE50::TString& movie, const RE50::TString& picture, const RE50::TString& music,
                  bool allowInput);
  void Update() {}
  void Stop() {}
  bool IsPlaying() const { return false; }
  // Every movie queued so far, in order.
  const std::vector<TQueuedMovie>& Requests() const { return requests_; }

 private:
  std::vector<TQueuedMovie> requests_;
};

// The singleton: CreateMoviePlayer makes it once, GetMoviePlayer answers it
// or null, DestroyMoviePlayer deletes it.
TMoviePlayer* CreateMoviePlayer();
TMoviePlayer* GetMoviePlayer();
void DestroyMoviePlayer();

#pragma once
#include <vector>

#include "core/base/engine_string.h"

// The game's comics between screens. Until the movie screen exists a queued
// movie is logged and dropped, so whoever waits for it goes on at once.
class TMoviePlayer {
 public:
  void QueueMovie(const RE50::TString& movie, const RE50::TString& picture, const RE50::TString& music,
                  bool allowInput);
  void Update() {}
  void Stop() {}
  bool IsPlaying() const { return false; }
};

// The singleton: CreateMoviePlayer makes it once, GetMoviePlayer answers it
// or null, DestroyMoviePlayer deletes it.
TMoviePlayer* CreateMoviePlayer();
TMoviePlayer* GetMoviePlayer();
void DestroyMoviePlayer();

#include "game/movie/movie_player.h"

#include "core/log/log.h"

namespace {
TMoviePlayer* gMoviePlayer = nullptr;
}

void TMoviePlayer::QueueMovie(const RE50::TString& movie, const RE50::TString& picture,
                              const RE50::TString& music, bool allowInput) {
  requests_.push_back({movie, picture, music, allowInput});
  RE50::LogWrite(RE50::TString::Format("Movie %s: skipped, the movie screen is not built yet", movie.CStr()));
}

TMoviePlayer* CreateMoviePlayer() {
  if (gMoviePlayer == nullptr) {
    gMoviePlayer = new TMoviePlayer();
  }
  return gMoviePlayer;
}

TMoviePlayer* GetMoviePlayer() {
  return gMoviePlayer;
}

void DestroyMoviePlayer() {
  delete gMoviePlayer;
  gMoviePlayer = nullptr;
}

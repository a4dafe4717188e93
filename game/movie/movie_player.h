#pragma once
#include <cstdint>
#include <deque>
#include <memory>

#include "core/base/engine_string.h"
#include "core/ui/image.h"

namespace RE50 {
class TFlashHost;
class TModalWindow;
}  // namespace RE50

// One comic asked for: the movie, its fallback picture, its music and
// whether input reaches it.
struct TQueuedMovie {
  RE50::TString movie;
  RE50::TString picture;
  RE50::TString music;
  bool allowInput = false;
};

// The game's comics: queued by the map and the plan screen, played one after
// another on one modal screen ("scripts/moviescreen.lua", a modal window
// named "moviescreen") that the player opens with the first and closes after
// the last. A movie that cannot play shows its still picture until the
// player clicks it away; one that has no picture either is passed over, so
// that a missing file never leaves the key-swallowing screen open. Main
// thread only: the game's update callback drives it once a frame.
class TMoviePlayer {
 public:
  static constexpr const char* kScreenName = "moviescreen";
  static constexpr const char* kScreenScript = "scripts/moviescreen.lua";
  static constexpr const char* kSpriteName = "moviesprite";

  TMoviePlayer();
  ~TMoviePlayer();
  TMoviePlayer(const TMoviePlayer&) = delete;
  TMoviePlayer& operator=(const TMoviePlayer&) = delete;

  void QueueMovie(const RE50::TString& movie, const RE50::TString& picture, const RE50::TString& music,
                  bool allowInput);
  // Once per frame: starts the next entry when nothing shows, and moves on
  // when the movie playing has ended.
  void Update();
  // Ends what shows (a click on the screen): the next Update plays the next
  // entry, or the screen closes when none is left.
  void Stop();

  bool IsPlaying() const { return current_ != nullptr || showingPicture_; }
  bool IsShowingPicture() const { return showingPicture_; }
  size_t QueueSize() const { return queue_.size(); }
  const std::deque<TQueuedMovie>& Queue() const { return queue_; }
  // The picture on the screen now, empty when none.
  const RE50::TString& ShownPicture() const { return shownPicture_; }

 private:
  void PlayNext();
  // Shows the entry's picture on the screen's sprite; false when it has no
  // picture file or the screen no sprite.
  bool ShowPicture(const TQueuedMovie& entry);
  // Closes the screen when nothing waits; otherwise the next Update plays
  // the next entry on it.
  void FinishEntry();

  std::deque<TQueuedMovie> queue_;
  std::unique_ptr<RE50::TFlashHost> current_;
  bool showingPicture_ = false;
  RE50::TString shownPicture_;
};

// The picture the movie screen shows: it keeps every key from the screens
// beneath and turns a click into TMoviePlayer::Stop.
class TMovieScreen : public RE50::TImage {
 public:
  RE50_WINDOW_CLASS(TMovieScreen, TImage)

  TMovieScreen() : TImage(true) {}
  void Init(const RE50::TWindowStyle& style) override;
  bool HandlesKeys() override { return true; }
  bool OnKeyDown(int32_t, int32_t) override { return true; }
  bool OnMouseUp(const RE50::TPoint& point) override;
  bool OnMessage(RE50::TMessage*) override { return false; }
};

// The singleton: CreateMoviePlayer makes it once, GetMoviePlayer answers it
// or null, DestroyMoviePlayer deletes it.
TMoviePlayer* CreateMoviePlayer();
TMoviePlayer* GetMoviePlayer();
void DestroyMoviePlayer();

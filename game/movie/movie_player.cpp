/*
 * Plays queued comics one after another on a single modal movie screen, with a still picture as
 * the fallback. QueueMovie appends entries. Update, called each frame, starts the next entry only
 * when no movie host and no picture are active, and deletes the host once it reports it has ended.
 * PlayNext opens the screen through the script when it is not already on top and passes the
 * current volumes to the movie as text. A start that fails falls back to ShowPicture, and failing
 * that the entry is skipped. FinishEntry closes the screen only once the queue is empty.
 */
#include "game/movie/movie_player.h"

#include <cmath>

#include "core/files/name_map.h"
#include "core/log/log.h"
#include "core/sound/sound_manager.h"
#include "core/ui/flash_host.h"
#include "core/ui/modal_window.h"
#include "core/ui/window_manager.h"
#include "core/ui/window_script.h"
#include "game/audio/music_table.h"
#include "game/session/game_session.h"
#include "game/ui/anim_sprite.h"

using namespace RE50;

namespace {

// The one instance; only CreateMoviePlayer and DestroyMoviePlayer set it.
TMoviePlayer* gMoviePlayer = nullptr;

// The open movie screen nearest the top, looked for from the top modal
// window down through its modal parents; null when none is open.
TModalWindow* FindMovieScreen() {
  TWindowManager* manager = TWindowManager::Instance();
  for (TModalWindow* modal = manager != nullptr ? manager->GetTopModal() : nullptr; modal != nullptr;
       modal = modal->GetModalParent()) {
    if (modal->GetName() == TString(TMoviePlayer::kScreenName)) {
      return modal;
    }
  }
  return nullptr;
}

// Turns a 0..1 group volume into whole-percent text, rounded: 0.333 gives "33".
TString VolumeText(float volume) {
  return TString::Format("%d", static_cast<int>(std::lround(volume * 100.0f)));
}

}  // namespace

TMoviePlayer::TMoviePlayer() = default;
TMoviePlayer::~TMoviePlayer() = default;

void TMoviePlayer::QueueMovie(const TString& movie, const TString& picture, const TString& music, bool allowInput) {
  queue_.push_back({movie, picture, music, allowInput});
}

void TMoviePlayer::Update() {
  // While a picture shows, the next entry waits until Stop clears showingPicture_, so the player's
  // click paces the pictures.
  if (!queue_.empty() && current_ == nullptr && !showingPicture_) {
    PlayNext();
  }
  if (current_ == nullptr || current_->IsPlaying()) {
    return;
  }
  // Deleting the host stops what is left of the movie.
  current_.reset();
  FinishEntry();
}

void TMoviePlayer::PlayNext() {
  TWindowManager* manager = TWindowManager::Instance();
  TModalWindow* top = manager != nullptr ? manager->GetTopModal() : nullptr;
  // The screen opens only when it is not already the top modal, so consecutive entries share one
  // screen.
  if ((top == nullptr || top->GetName() != TString(kScreenName)) && manager != nullptr &&
      manager->GetScript() != nullptr) {
    manager->GetScript()->DoLuaString(TString::Format("DoModal('%s');", kScreenScript).CStr());
  }
  // The entry is copied because it is still used after pop_front removes it.
  const TQueuedMovie entry = queue_.front();
  queue_.pop_front();

  // The old music stops even when the entry's id is unknown; such a comic then plays without
  // music.
  if (TMusicTable* music = GetMusicTable()) {
    music->Stop();
    if (music->HasId(entry.music)) {
      music->Play(entry.music, true);
    }
  }
  TSoundManager* sound = TSoundManager::Instance();
  // Group 1 is music and group 0 is effects, the same groups the options sliders set.
  const float musicVolume = sound != nullptr ? sound->GetGroupVolume(1) : 0.0f;
  const float soundVolume = sound != nullptr ? sound->GetGroupVolume(0) : 0.0f;
  TGameSession* session = GetGameSession();
  const bool muted = session != nullptr && session->IsSoundOff();

  current_ = std::make_unique<TFlashHost>(entry.movie);
  if (current_->Start(false, true, entry.allowInput)) {
    current_->SetVariable("musicvolume", VolumeText(musicVolume));
    current_->SetVariable("soundvolume", VolumeText(soundVolume));
    current_->SetVariable("soundmuted", muted ? "1" : "0");
    // "fullvolume" gives the movie the scale of the other two values.
    current_->SetVariable("fullvolume", "100");
    return;
  }
  // A failed start leaves no host, so Update will not wait on it.
  current_.reset();
  if (ShowPicture(entry)) {
    return;
  }
  // Nothing to show and nothing that would ever end: without moving on, the
  // screen would hold every key until the game is killed.
  LogWrite(TString::Format("Movie %s: it cannot play and its picture \"%s\" is missing, passed over",
                           entry.movie.CStr(), entry.picture.CStr()));
  FinishEntry();
}

bool TMoviePlayer::ShowPicture(const TQueuedMovie& entry) {
  if (entry.picture.IsEmpty() || !FileExists(entry.picture)) {
    return false;
  }
  TModalWindow* screen = FindMovieScreen();
  // The sprite is looked for on the topmost movie screen; if PlayNext could not open one, this
  // logs and reports failure.
  TAnimSprite* sprite = screen != nullptr ? CastToAnimSprite(screen->FindChild(kSpriteName)) : nullptr;
  if (sprite == nullptr) {
    LogWrite(TString::Format("Movie %s: no movie screen with a sprite \"%s\" to show its picture", entry.movie.CStr(),
                             kSpriteName));
    return false;
  }
  sprite->StopAnimation();
  // The animation is named after the picture file and made the default, so the picture stays up
  // until Stop.
  sprite->AddAnimation(entry.picture, entry.picture, "main", 0, 0, TString(), TString());
  sprite->SetDefaultAnimation(entry.picture, true);
  showingPicture_ = true;
  shownPicture_ = entry.picture;
  return true;
}

void TMoviePlayer::FinishEntry() {
  // With entries left the screen stays open, and the next Update starts the next entry because
  // current_ is null and showingPicture_ is false.
  if (!queue_.empty()) {
    return;
  }
  // When no movie screen is open, nothing is popped, so repeated calls do nothing.
  if (FindMovieScreen() != nullptr) {
    TWindowManager::Instance()->DoPopModal(kScreenName);
  }
}

void TMoviePlayer::Stop() {
  // The host is not deleted here; Update deletes it once it stops reporting that it is playing.
  if (current_ != nullptr) {
    current_->Stop();
  }
  if (showingPicture_) {
    showingPicture_ = false;
    shownPicture_ = TString();
    FinishEntry();
  }
}

void TMovieScreen::Init(const TWindowStyle& style) {
  TImage::Init(style);
  // Focus goes to this image so its key handler receives every key.
  if (TModalWindow* modal = GetModalParent()) {
    modal->SetFocusChild(this);
  }
}

bool TMovieScreen::OnMouseUp(const TPoint&) {
  if (TMoviePlayer* player = GetMoviePlayer()) {
    player->Stop();
  }
  return true;
}

TMoviePlayer* CreateMoviePlayer() {
  // Later calls return the same instance.
  if (gMoviePlayer == nullptr) {
    gMoviePlayer = new TMoviePlayer();
  }
  return gMoviePlayer;
}

TMoviePlayer* GetMoviePlayer() { return gMoviePlayer; }

void DestroyMoviePlayer() {
  // Nulled so that GetMoviePlayer returns null afterwards.
  delete gMoviePlayer;
  gMoviePlayer = nullptr;
}

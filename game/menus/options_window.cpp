#include "game/menus/options_window.h"

#include <lua5.1/lua.h>

#include "core/prefs/prefs_db.h"
#include "core/sound/sound_manager.h"
#include "core/ui/button.h"
#include "core/ui/message.h"
#include "core/ui/slider.h"
#include "core/ui/window_binding.h"
#include "game/audio/root_lua_state.h"
#include "game/audio/sound_table.h"
#include "game/session/game_session.h"

using RE50::TString;

namespace {

constexpr const char* kSfxSlider = "sfxlevelslider";
constexpr const char* kMusicSlider = "musiclevelslider";
constexpr const char* kSoundLevelKey = "soundlevel";
constexpr const char* kMusicLevelKey = "musiclevel";
constexpr int32_t kDefaultLevel = 750;
constexpr float kLevelScale = 1000.0f;
// A stored level read back into a slider (700 -> 0.7f) comes out a hair
// below the level (699.99998); cutting that to an integer would lower the
// player's level by one on every visit.
constexpr double kLevelTolerance = 0.001;
constexpr int32_t kEffectsGroup = 0;
constexpr int32_t kMusicGroup = 1;

void SetToggle(RE50::TWindow* window, bool on) {
  if (auto* button = RE50::WindowCast<RE50::TButton>(window)) {
    button->SetToggleState(on);
  }
}

RE50::TPrefsDB* Prefs() {
  TGameSession* session = GetGameSession();
  return session != nullptr ? session->GetPrefs() : nullptr;
}

}  // namespace

TOptions::TOptions() {
  if (lua_State* L = RootLuaState("SaveVolumes")) {
    RE50::BindWindowMember(L, "SaveVolumes", this, &TOptions::SaveVolumes);
  }
}

void TOptions::PostChildrenInit(const RE50::TWindowStyle& style) {
  StartAnimation(kStepPeriodMs, RE50::TAnimTask::kPeriodRestart);
  TGameSession* session = GetGameSession();
  RE50::TPrefsDB* prefs = Prefs();
  if (session != nullptr && prefs != nullptr) {
    ShowDisplayState();
    SetToggle(FindChild("mutebox"), session->IsSoundOff());
    // Not silent: the value messages put the stored levels on the groups.
    const auto setSlider = [&](const char* name, const char* key) {
      if (auto* slider = RE50::WindowCast<RE50::TSlider>(FindChild(name))) {
        slider->SetValue(static_cast<float>(prefs->GetInt(key, kDefaultLevel, RE50::TPrefsDB::kCurrentUser)) / kLevelScale,
                         false);
      }
    };
    setSlider(kSfxSlider, kSoundLevelKey);
    setSlider(kMusicSlider, kMusicLevelKey);
  }
  RE50::TWindow::PostChildrenInit(style);
}

void TOptions::ShowDisplayState() {
  TGameSession* session = GetGameSession();
  if (session == nullptr) {
    return;
  }
  SetToggle(FindChild("fullscreen"), session->IsFullScreen());
  SetToggle(FindChild("letterbox"), session->IsLetterbox());
  // The box cannot be unticked where no window fits: the note says why.
  if (RE50::TWindow* note = FindChild("fullscreennote")) {
    note->SetVisible(session->IsFullScreen() && !session->CanPlayInWindow());
  }
}

bool TOptions::OnMessage(RE50::TMessage* message) {
  if (message == nullptr || message->type != RE50::kSliderValChanged) {
    return false;
  }
  if (message->name == TString(kSfxSlider)) {
    ApplySlider(kSfxSlider, kEffectsGroup, true);
    return true;
  }
  if (message->name == TString(kMusicSlider)) {
    ApplySlider(kMusicSlider, kMusicGroup, false);
    return true;
  }
  return false;
}

void TOptions::ApplySlider(const TString& sliderName, int32_t group, bool testSound) {
  auto* slider = RE50::WindowCast<RE50::TSlider>(FindChild(sliderName));
  RE50::TSoundManager* sound = RE50::TSoundManager::Instance();
  if (slider == nullptr || sound == nullptr) {
    return;
  }
  const float value = slider->GetValue() < kQuietest ? 0.0f : slider->GetValue();
  const float old = sound->GetGroupVolume(group);
  sound->SetGroupVolume(group, value);
  // The player hears the level he chose.
  if (testSound && value != old) {
    if (TSoundTable* sounds = GetSoundTable()) {
      sounds->PlaySound("TEST");
    }
  }
}

bool TOptions::OnTaskAnimate() {
  TGameSession* session = GetGameSession();
  if (session != nullptr && !session->IsSoundOff()) {
    // The master volume only: a game-state or portal mute is a hold of its
    // own in the sound manager and stays in force.
    if (RE50::TSoundManager* sound = RE50::TSoundManager::Instance()) {
      sound->SetMasterVolume(1.0f);
    }
  }
  SaveVolumes();
  return true;
}

void TOptions::SaveVolumes() {
  RE50::TPrefsDB* prefs = Prefs();
  if (prefs == nullptr) {
    return;
  }
  const auto store = [&](const char* name, const char* key) {
    if (auto* slider = RE50::WindowCast<RE50::TSlider>(FindChild(name))) {
      const double level = static_cast<double>(slider->GetValue()) * kLevelScale + kLevelTolerance;
      prefs->SetInt(key, static_cast<int32_t>(level), RE50::TPrefsDB::kCurrentUser, true);
    }
  };
  store(kSfxSlider, kSoundLevelKey);
  store(kMusicSlider, kMusicLevelKey);
}

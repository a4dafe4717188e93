/*
 * Builds the level-end dialog from the process's level result. PostChildrenInit picks the win or
 * loss title, texts and pending mood, and on some losses it queues the relax offer. OnTaskAnimate
 * runs on every tick: past the mood delay it plays the mood and its sound once, past the tally
 * delay it counts a win's tally up, and it reads the offer's shared answer slot. A yes is stored
 * through the session or the player data and sent on to the level screen below. RemoveChild nulls
 * the kept child pointers, and the tick checks each one for null before use.
 */
#include "game/levelend/level_end_dialog.h"

#include <algorithm>
#include <cstdlib>

#include "core/tasks/clock.h"
#include "core/tasks/task.h"
#include "core/ui/modal_window.h"
#include "core/ui/string_table.h"
#include "core/engine/engine.h"
#include "core/ui/text_widget.h"
#include "game/audio/sound_table.h"
#include "game/data/player_data.h"
#include "game/levelend/level_result.h"
#include "game/popup/popup_manager.h"
#include "game/session/game_session.h"
#include "game/session/play_mode.h"
#include "game/ui/anim_button.h"
#include "game/ui/anim_sprite.h"
#include "game/ui/game_message.h"

using RE50::TString;
using RE50::TText;
using RE50::TWindow;

namespace {

constexpr const char* kWonMoods[] = {"hooray", "happy1", "happy2", "pleased"};
constexpr const char* kLostMoods[] = {"sad", "oops"};

TString Text(const char* label) {
  RE50::TStringTable* strings = RE50::GetStringTable();
  // Without a string table the label itself is shown.
  return strings != nullptr ? strings->Format(label) : TString(label);
}

void Show(TWindow* window, bool on) {
  if (window != nullptr) {
    window->SetEnabled(on);
    window->SetVisible(on);
  }
}

// The level screen the dialog lies over, with whatever modal windows come
// between them; null when there is none.
TWindow* LevelScreenUnder(TWindow* dialog) {
  // Climbs from the modal parent through the parents and takes the first window that has a child
  // named "gamescreen".
  for (TWindow* below = dialog->GetModalParent(); below != nullptr; below = below->GetParent()) {
    if (TWindow* screen = below->FindChild("gamescreen")) return screen;
  }
  return nullptr;
}

// Larger counts climb faster, so that every count up to 800 is reached in
// about two and a half seconds.
int32_t TallyDivisor(int32_t target) {
  // The step is the elapsed milliseconds divided by this, in integer division. For a target of 100
  // the divisor is 20, so a 50 ms tick adds 2, and 50 ticks take 2.5 s.
  if (target > 800) return 1;
  if (target > 400) return 2;
  if (target > 200) return 5;
  if (target > 100) return 10;
  return 20;
}

}  // namespace

// The answer slot exists from construction on, so any offer request can share it.
TLevelEndDialog::TLevelEndDialog() : relaxAnswer(std::make_shared<int32_t>(0)) {}

TLevelEndDialog::~TLevelEndDialog() = default;

void TLevelEndDialog::Init(const RE50::TWindowStyle& style) {
  TWindow::Init(style);
  // Ticks every kTickMs. Clearing ticked makes the first tick measure no time.
  StartAnimation(kTickMs, 1);
  lastTick = 0;
  ticked = false;
  // The tally counts up from 0.
  shown = {};
  if (RE50::TModalWindow* modal = GetModalParent()) {
    modal->SetFocusChild(this);
  }
}

void TLevelEndDialog::PostChildrenInit(const RE50::TWindowStyle& style) {
  failedText = RE50::WindowCast<TText>(FindChild("levelend-text-failed"));
  passedText = RE50::WindowCast<TText>(FindChild("levelend-text"));
  TText* title = RE50::WindowCast<TText>(FindChild("levelend-title"));
  continueButton = RE50::WindowCast<TAnimButton>(FindChild("continuebutton"));
  tallyWindow = FindChild("tallywindow");
  *relaxAnswer = 0;
  relaxedText = nullptr;
  const TLevelResult& result = LevelResult();
  // Without a tally window neither branch runs, and the texts stay as their style made them.
  if (tallyWindow != nullptr && result.levelWon) {
    if (title != nullptr) {
      title->SetText(Text("levelend"));
    }
    Show(passedText, true);
    Show(failedText, false);
    FindCounters();
    Show(FindChild("levelend-failed"), false);
    positive = true;
    // The modulus picks one of the four won moods; below, % 2 picks one of the two lost moods.
    pendingMood = kWonMoods[std::rand() % 4];
    UpdateTallyTexts();
  } else if (tallyWindow != nullptr) {
    ShowLoss(title);
  }
  TWindow::PostChildrenInit(style);
}

void TLevelEndDialog::ShowLoss(TText* title) {
  const TLevelResult& result = LevelResult();
  const TPlayerData* player = GetPlayerData();
  const bool relaxed = PlaysRelaxed();
  const int32_t losses = player != nullptr ? player->GetLevelLosses() : 0;
  // The offer needs play that is not relaxed, a loss count that is a multiple of kLossesPerOffer
  // (4, 8, 12 and so on), and a loss that was not a quit.
  if (!relaxed && losses % kLossesPerOffer == 0 && !result.manualQuit) {
    *relaxAnswer = 0;
    if (TPopupManager* popups = GetPopupManager()) {
      TPopupRequest offer;
      offer.msg = Text("offerrelax");
      offer.label1 = Text("yes");
      offer.label2 = Text("no");
      offer.cancel = true;
      offer.shade = true;
      // The popup writes the chosen button into this shared slot; AnswerRelaxOffer reads it on
      // each tick.
      offer.result = relaxAnswer;
      popups->Enqueue(offer, true);
    }
    // After a yes the plan goes on relaxed, and the text says so in place
    // of the lives.
    relaxedText = result.gameOver ? "levelend-failed-gameover-relax" : "levelend-failed-relax";
  }
  Show(passedText, false);
  if (failedText != nullptr) {
    Show(failedText, true);
    positive = false;
    const char* titleLabel = "levellost";
    // A quit wins over a game over, and a game over wins over a plain loss.
    if (result.manualQuit) {
      titleLabel = "quitlevel";
      failedText->SetText(Text("levelend-quit"));
      pendingMood = kLostMoods[std::rand() % 2];
    } else if (result.gameOver) {
      titleLabel = "gameover";
      failedText->SetText(Text("levelend-failed-gameover"));
      pendingMood = "mad";
    } else {
      failedText->SetText(Text("levelend-failed"));
      pendingMood = kLostMoods[std::rand() % 2];
    }
    if (title != nullptr) {
      title->SetText(Text(titleLabel));
    }
  }
  // The tally stays: it shows what the level brings home, nothing, under
  // the failed caption that says why (an empty box told the player nothing).
  FindCounters();
  // OnTaskAnimate counts only after a win, so on a loss every counter stays at x0.
  UpdateTallyTexts();
  Show(FindChild("levelend-passed"), false);
}

void TLevelEndDialog::FindCounters() {
  for (size_t kind = 0; kind < countText.size(); ++kind) {
    countText[kind] =
        RE50::WindowCast<TText>(tallyWindow->FindChild(TString::Format("count-%s", kComponentNames[kind])));
  }
}

void TLevelEndDialog::UpdateTallyTexts() {
  for (size_t kind = 0; kind < countText.size(); ++kind) {
    if (countText[kind] != nullptr) {
      countText[kind]->SetText(TString::Format("x%i", shown[kind]));
    }
  }
}

bool TLevelEndDialog::OnTaskAnimate() {
  uint32_t now = 0;
  // Without an anim task or a clock, now stays 0.
  if (RE50::TAnimTask* task = GetAnimTask(); task != nullptr && task->GetClock()) {
    now = task->GetClock()->GetTime();
  }
  if (!ticked) {
    ticked = true;
    lastTick = now;
  }
  // Unsigned subtraction still gives the forward difference when the clock wraps.
  const uint32_t delta = now - lastTick;
  lastTick = now;
  elapsed += delta;

  // When "vxm" is missing, the mood stays pending and is tried again on each tick. Clearing it
  // once queued makes it play only once.
  if (elapsed > kMoodDelayMs && pendingMood.NotEmpty()) {
    if (TAnimSprite* character = CastToAnimSprite(FindChild("vxm"))) {
      character->QueueAnimation(pendingMood);
      pendingMood = TString();
      if (TSoundTable* sounds = GetSoundTable()) {
        sounds->PlaySound(positive ? "LEVEL-END-POSITIVE" : "LEVEL-END-NEGATIVE");
      }
    }
  }
  // The attention blink restarts each time its timer has run down while the pointer is not over
  // the button.
  if (continueButton != nullptr && continueButton->GetAttentionTimer() == 0 && !continueButton->IsHover()) {
    continueButton->SetAttentionTimer(kAttentionMs);
  }
  const TLevelResult& result = LevelResult();
  if (result.levelWon) {
    if (elapsed > kTallyDelayMs) {
      for (size_t kind = 0; kind < shown.size(); ++kind) {
        const int32_t target = result.collected[kind];
        if (shown[kind] < target) {
          shown[kind] += static_cast<int32_t>(delta) / TallyDivisor(target);
        }
        // Keeps the last step from overshooting: with a target of 150 the step is 5, so 148 goes
        // to 153 and is held at 150.
        shown[kind] = std::min(shown[kind], target);
      }
    }
    UpdateTallyTexts();
  }
  AnswerRelaxOffer();
  return true;
}

void TLevelEndDialog::AnswerRelaxOffer() {
  // Resetting the slot to 0 makes each answer handled only once.
  if (*relaxAnswer == kPopupButton2) {
    *relaxAnswer = 0;
  } else if (*relaxAnswer == kPopupButton1) {
    *relaxAnswer = 0;
    // The session is tried first; the player data is used only without a session.
    if (TGameSession* session = GetGameSession()) {
      // Through the session, so that the choice is kept at once.
      session->SetRelaxed(1);
    } else if (TPlayerData* player = GetPlayerData()) {
      player->SetRelaxed(true);
    }
    // relaxedText is set only when an offer was made, so a yes from no offer changes no text.
    if (failedText != nullptr && relaxedText != nullptr) {
      failedText->SetText(Text(relaxedText));
    }
    if (TWindow* level = LevelScreenUnder(this)) {
      SendGeneralMsg(level, "gs-relaxed");
    }
  }
}

void TLevelEndDialog::RemoveChild(TWindow* child) {
  // Forgets the dialog's pointers to a removed child before the base class removes it.
  if (child == tallyWindow) tallyWindow = nullptr;
  if (child == passedText) passedText = nullptr;
  if (child == failedText) failedText = nullptr;
  if (child == continueButton) continueButton = nullptr;
  TWindow::RemoveChild(child);
}

// The level screen's game messages: what the board, the overlay, the
// inventory bar and the scripts tell it, and what it answers.
#include <cstdlib>

#include "game/audio/sound_table.h"
#include "game/board/gameboard.h"
#include "game/data/player_data.h"
#include "game/data/upgrade_table.h"
#include "game/fx/upgrade_effects.h"
#include "game/hud/custom_cursor.h"
#include "game/hud/top_bar.h"
#include "game/level/gamescreen.h"
#include "game/level/inventory_bar.h"
#include "game/levelend/level_result.h"
#include "game/popup/popup_manager.h"
#include "game/ui/anim_sprite.h"
#include "game/ui/game_message.h"

using RE50::TPoint;
using RE50::TString;

namespace {

// React picks from this list with rand() % 4, so the list must keep exactly four names.
constexpr const char* kTileReactions[] = {"hooray", "happy1", "happy2", "pleased"};

void PlaySound(const TString& id) {
  // With no sound table the sound is simply not played.
  if (TSoundTable* sounds = GetSoundTable()) sounds->PlaySound(id);
}

}  // namespace

bool TGamescreen::OnMessage(RE50::TMessage* message) {
  const TGeneralMsg* general = CastToGeneralMsg(message);
  if (general == nullptr) return false;
  const TString& name = general->text;
  // Several messages carry a board position in value and value2 instead of in point.
  const TPoint valuePoint(general->value, general->value2);

  if (name == "score-bonus") {
    if (!relaxed) {
      tips.Ask("bonustoken");
      React("yay1");
    }
    return true;
  }
  if (name == "add-sparkle") {
    int32_t kind = 0;
    TString target;
    // The token index comes in value. A token with no sparkle kind or target window gets no
    // sparkle.
    if (SparkleTarget(general->value, kind, target)) SparkleToWindow(general->point, kind, target);
    return true;
  }
  if (name == "gs-sparkle-time") {
    SparkleToWindow(valuePoint, 0, "sparkle-time");
    return true;
  }
  if (name == "gs-sparkle-hint") {
    LaunchSparkle(general->point, valuePoint, 0);
    return true;
  }
  if (name == "gs-sparkle-tiles") {
    // Kind 5 is the last of the six sparkle kinds.
    SparkleToWindow(valuePoint, 5, "sparkle-tiles");
    return true;
  }
  if (name == "add-time") {
    timeLeft += general->value;
    return true;
  }
  if (name == "add-charge") {
    AddCharge(general->value, general->text2);
    return true;
  }
  if (name == "freeze-on") {
    freezeLeft = general->value;
    SendGeneralMsg(topBar, "time-freeze", 1);
    // Returns false even though the freeze has been applied.
    return false;
  }
  if (name == "reap-bonus") {
    tips.Open();
    ReapBonus(valuePoint);
    return true;
  }
  if (name == "score-part") {
    // Runs before the level score is raised, then the top bar is refreshed with the new total.
    OnScorePart(general->value, general->value2);
    score += general->value2;
    SetScoreDisplay();
    return true;
  }
  if (name == "exploded-component") {
    OnComponentExploded(general->value, general->value2);
    return true;
  }
  if (name == "gs-set-tiles") {
    SetTilesLeft(general->value);
    SetTilesDisplay(general->value);
    return true;
  }
  if (name == "gs-tile-remove") {
    // One of the four reactions, picked at random.
    React(kTileReactions[std::rand() % 4]);
    return true;
  }
  if (name == "gs-stop") {
    SendGeneralMsg(board, "gb-stop", general->value);
    return true;
  }
  if (name == "unidle-board") {
    // The player's swap or strike: the first move lets the kept tips in.
    tips.Open();
    ResetIdle();
    return true;
  }
  if (name == "gs-upgrade-off") {
    if (TCustomCursor* cursor = GetCustomCursor()) cursor->SetCursorImage(TString(), TPoint(0, 0));
    return true;
  }
  if (name == "upgrade-trigger") {
    tips.Open();
    UpgradeTriggered(*general);
    return true;
  }
  if (name == "upgrade-do") {
    ArmUpgrade(general->text2);
    return true;
  }
  if (name == "set-endgame") {
    // Set before EndLevelFailed so the level result already says whether to quit to the plan.
    LevelResult().quitToPlan = general->text2 == "plan";
    EndLevelFailed(true);
    return true;
  }
  if (name == "event-timebomb-explode" || name == "event-missed-bonus") {
    React("oops");
    return true;
  }
  if (name == "gs-ue-visible") {
    // The overlay's jumble or black hole is now on screen, so the board runs the actual shuffle or
    // black hole next.
    if (general->text2 == "jumble") {
      SendGeneralMsg(board, "shuffle");
    } else if (general->text2 == "blackhole") {
      SendGeneralMsg(board, "gb-do-blackhole");
    }
    return false;
  }
  if (name == "gs-relaxed") {
    // Relax mode taken over the level-end dialog: the bar under it shows
    // what the player now plays with, as a relaxed level start shows it.
    relaxed = true;
    ShowPlayMode();
    return true;
  }
  if (name == "gs-tip") {
    tips.Ask(general->text2);
    return true;
  }
  if (name == "gs-gameboard-entered") {
    ShowTutorialTips();
    return false;
  }
  return false;
}

void TGamescreen::AddCharge(int32_t points, const TString& chargeType) {
  // Called for each slot the points charge. "firstcharge" is asked every time, but Ask ignores
  // tips already seen or waiting. A full slot also asks the general full-charge tip and the one
  // for that upgrade's id.
  charges.Add(points, chargeType, [this](int32_t slot, bool full) {
    tips.Ask("firstcharge");
    if (!full) return;
    tips.Ask("firstchargefull");
    tips.Ask(TString::Format("firstchargefull-%s", charges.Upgrade(slot)->id.CStr()));
  });
  UpdateInventory(false);
}

void TGamescreen::ReapBonus(TPoint at) {
  // In relaxed play a bonus token only plays its sound and gives no life.
  if (relaxed) {
    PlaySound("LIFE-BONUS-TOKEN");
    return;
  }
  TPlayerData* player = GetPlayerData();
  if (player != nullptr) {
    player->SetLives(player->GetLives() + 1);
    player->Save();
  }
  React("yay2");
  PlaySound("LIFE-BONUS-TOKEN");
  // The top bar gets the saved count, or 0 when there is no player data.
  SendGeneralMsg(topBar, "set-lives", player != nullptr ? player->GetLives() : 0);
  SparkleToWindow(at, 0, "sparkle-lives");
}

void TGamescreen::UpgradeTriggered(const TGeneralMsg& message) {
  // The inventory is refreshed only when Spend finds the upgrade in a slot, which it reports with
  // a slot of 0 or more.
  if (charges.Spend(message.text2) >= 0) UpdateInventory(false);
  React(std::rand() % 2 == 0 ? "laugh1" : "laugh2");
  if (TCustomCursor* cursor = GetCustomCursor()) cursor->PlayUse();
  Send(upgradeEffects, "ue-start", message.value, message.value2, message.text2);
}

void TGamescreen::ArmUpgrade(const TString& id) {
  // Any upgrade click counts as activity, even when the tiles are cleared and nothing else
  // happens.
  ResetIdle();
  if (tilesCleared) return;
  const int32_t slot = UpgradeSlotOf(id);
  const TUpgradeTable* upgrades = GetUpgradeTable();
  const TUpgradeDefinition* upgrade = upgrades != nullptr ? upgrades->Find(id) : nullptr;
  if (upgrade == nullptr) return;
  // A click on the upgrade that is already armed disarms it and resets the cursor.
  if (board != nullptr && board->Board().ArmedUpgrade() == id) {
    SendGeneralMsg(board, "upgrade-off", 0, 0, id);
    SendGeneralMsg(this, "gs-upgrade-off");
    return;
  }
  // Any armed upgrade is turned off before this one is checked, so a refused click also leaves
  // nothing armed.
  SendGeneralMsg(board, "upgrade-off", 0, 0, id);
  SendGeneralMsg(this, "gs-upgrade-off");
  // An upgrade in none of the level's slots has no charge to spend, and
  // without a board there is nothing to use it on.
  const bool denied = board == nullptr || !charges.IsFull(slot) ||
                      (upgradeEffects != nullptr && upgradeEffects->IsOverlayShown());
  if (denied) {
    PlaySound("UPGRADE-DENIED");
    // Seen as well as heard: the slot shakes and its charge flashes.
    if (slot >= 0) Send(inventoryBar, "invbar-denied", slot);
    return;
  }
  // Arming a charged upgrade is the player's move as much as a swap.
  tips.Open();
  const TSoundTable* sounds = GetSoundTable();
  const TString named = TString::Format("UPGRADEON-%s", id.CStr());
  // Uses the upgrade's own arming sound when the sound table has an alias for it, and the general
  // one otherwise.
  PlaySound(sounds != nullptr && sounds->HasAlias(named) ? named : TString("UPGRADEON"));
  if (TCustomCursor* cursor = GetCustomCursor()) cursor->SetCursorImage(upgrade->cursor, TPoint(0, 0));
  SendGeneralMsg(board, "upgrade-on", 0, 0, id);
}

// --- displays ---

// A token the board still scores after a lost end (the clock may run out
// in the middle of a cascade) leaves the kept counts on the bar.
void TGamescreen::SetScoreDisplay() { Send(topBar, "set-score", lost ? KeptScore() : score); }

void TGamescreen::SetComponentDisplay() {
  for (int32_t kind = 0; kind < kComponentCount; ++kind) {
    const size_t k = static_cast<size_t>(kind);
    // Each kind shows this level's tally plus what the plan holds. For example, 12 from the plan
    // plus 3 this level shows 15.
    Send(topBar, "set-component", kind, lost ? KeptComponent(kind) : levelTally[k] + planComponents[k]);
  }
}

void TGamescreen::UpdateInventory(bool full) {
  if (inventoryBar == nullptr) return;
  // A full update also sends the slot count (4 in relaxed play, 5 otherwise) and every slot's
  // upgrade id. Charges are sent on every call.
  if (full) Send(inventoryBar, "set-num-upgrades", relaxed ? 4 : 5);
  for (int32_t slot = 0; slot < kSlots; ++slot) {
    Send(inventoryBar, "set-charge", slot, charges.Charge(slot));
    const TUpgradeDefinition* upgrade = charges.Upgrade(slot);
    if (full) Send(inventoryBar, "set-upgrade", slot, 0, upgrade != nullptr ? upgrade->id : TString());
  }
}

void TGamescreen::SetTilesLeft(int32_t count) {
  const bool cleared = count <= 0;
  // "gb-game-over" goes to the board only when the cleared state changes, with 1 when the count
  // reaches 0 or below and 0 when tiles come back.
  if (cleared != tilesCleared) Send(board, "gb-game-over", cleared ? 1 : 0);
  tilesCleared = cleared;
}

void TGamescreen::SetTilesDisplay(int32_t count) {
  // A negative count asks the board to count its coloured cells instead.
  if (count < 0 && board != nullptr) count = board->Board().CountColoredCells();
  Send(topBar, "set-tiles", count);
}

/*
 * Shows the level's upgrade slots and turns the level screen's messages into what each slot looks
 * like. The level screen sends the slot count, each slot's upgrade name and its charge; the bar
 * stores them and redraws every slot on each animation tick. A slot's container opens once a known
 * upgrade is in it, and only then does its button get the icon, the charge picture and the glow. A
 * refused click shakes that slot's button and, for the length of the shake, speeds the animation
 * tick up from 100 ms to 16 ms.
 */
#include "game/level/inventory_bar.h"

#include "core/log/log.h"
#include "core/tasks/task.h"
#include "core/ui/window_binding.h"
#include "game/audio/root_lua_state.h"
#include "game/data/upgrade_table.h"
#include "game/hud/perc_image.h"
#include "game/ui/anim_sprite.h"
#include "game/ui/game_message.h"
#include "game/ui/state_window.h"

using RE50::TString;
using RE50::TWindow;

TInventoryBar::TInventoryBar() {
  // The Lua function is bound only when a root state is found for it; without one the bar works
  // but scripts cannot reach it.
  if (lua_State* L = RootLuaState("SendInventoryBarMsg")) {
    RE50::BindWindowMember(L, "SendInventoryBarMsg", this, &TInventoryBar::LuaSendInventoryBarMsg);
  }
}

void TInventoryBar::Init(const RE50::TWindowStyle& style) {
  StartAnimation(kTickMs, RE50::TAnimTask::kPeriodRestart);
  // Set before the widget's own init, so the row starts with five slots until "set-num-upgrades"
  // says otherwise.
  shownSlots = 5;
  TWidget::Init(style);
}

void TInventoryBar::PostChildrenInit(const RE50::TWindowStyle& style) {
  TWidget::PostChildrenInit(style);
  for (size_t i = 0; i < kSlots; ++i) {
    // The children exist only after the base PostChildrenInit, so the lookups must come after it.
    // A name missing from the layout leaves that pointer null, and every later use checks for
    // that.
    containers[i] = CastToAnimSprite(FindChild(TString::Format("container%i", static_cast<int>(i))));
    glows[i] = CastToAnimSprite(FindChild(TString::Format("fullglow%i", static_cast<int>(i))));
    buttons[i] = RE50::WindowCast<TStateWindow>(FindChild(TString::Format("invbutton%i", static_cast<int>(i))));
  }
  UpdateSlotVisibility();
}

bool IsWindowWithin(const TWindow* window, const TWindow* ancestor) {
  // Walks up the parent chain from the window itself, so a window counts as within itself.
  for (const TWindow* w = window; w != nullptr; w = w->GetParent()) {
    if (w == ancestor) return true;
  }
  return false;
}

void TInventoryBar::RemoveChild(TWindow* child) {
  // Pointers into the subtree being removed are cleared before the base class takes it out, so no
  // later tick touches a removed window.
  if (IsWindowWithin(shake.Window(), child)) shake.Forget();
  for (size_t i = 0; i < kSlots; ++i) {
    if (IsWindowWithin(buttons[i], child)) buttons[i] = nullptr;
    if (IsWindowWithin(containers[i], child)) containers[i] = nullptr;
    if (IsWindowWithin(glows[i], child)) glows[i] = nullptr;
  }
  TWidget::RemoveChild(child);
}

int32_t TInventoryBar::CheckedSlot(const char* message, int32_t slot) const {
  // For example, slot 6 or -1 gets logged and comes back as -1, and each caller then ignores the
  // message.
  if (slot >= 0 && slot < kSlots) return slot;
  RE50::LogWrite(TString::Format("ERROR: inventory bar: \"%s\" for slot %i, which is not 0 to 5; ignored", message,
                                 static_cast<int>(slot)));
  return -1;
}

bool TInventoryBar::OnMessage(RE50::TMessage* message) {
  const TGeneralMsg* general = CastToGeneralMsg(message);
  if (general == nullptr) return false;
  const TString& name = general->text;
  if (name == "set-num-upgrades") {
    shownSlots = general->value;
    // These setters return false even though they act on the message.
    UpdateSlotVisibility();
    return false;
  }
  if (name == "set-upgrade") {
    const int32_t slot = CheckedSlot("set-upgrade", general->value);
    // An empty name is ignored, so the slot keeps the name it had before.
    if (slot >= 0 && general->text2.NotEmpty()) upgradeNames[static_cast<size_t>(slot)] = general->text2;
    UpdateSlotVisibility();
    return false;
  }
  if (name == "set-charge") {
    const int32_t slot = CheckedSlot("set-charge", general->value);
    if (slot >= 0) charges[static_cast<size_t>(slot)] = general->value2;
    UpdateSlotVisibility();
    return false;
  }
  if (name == "invbar-update") {
    UpdateSlotVisibility();
    return false;
  }
  if (name == "invbar-select") {
    const int32_t slot = CheckedSlot("invbar-select", general->value);
    // A slot without an upgrade sends nothing. The bar does not handle "upgrade-do" itself, so
    // this call returns false from here.
    if (slot >= 0 && upgradeNames[static_cast<size_t>(slot)].NotEmpty()) {
      SendGeneralMsg(this, "upgrade-do", 0, 0, upgradeNames[static_cast<size_t>(slot)]);
    }
    return true;
  }
  if (name == "invbar-denied") {
    Deny(CheckedSlot("invbar-denied", general->value));
    return true;
  }
  if (name == "invbar-showpause") {
    if (TWindow* pause = FindChild("pause")) {
      pause->SetEnabled(general->value == 1);
      pause->SetVisible(general->value == 1);
    }
    return true;
  }
  return false;
}

void TInventoryBar::UpdateSlotVisibility() {
  for (int32_t i = 0; i < kSlots; ++i) {
    TWindow* bubble = FindChild(TString::Format("inventory-bubble-%i", static_cast<int>(i)));
    if (bubble == nullptr) continue;
    // Slots from shownSlots onward are disabled and hidden. A bubble is only touched when its
    // active state differs from what it should be.
    const bool show = i < shownSlots;
    if (bubble->IsActive() != show) {
      bubble->SetEnabled(show);
      bubble->SetVisible(show);
    }
  }
  // The row moves right by one bubble for each slot that is not shown. For example, 5 slots shown
  // gives (6-5)*40 = 40, and 4 shown gives 80.
  if (TWindow* bubbles = FindChild("bubbles")) bubbles->SetPosition((6 - shownSlots) * kBubbleWidth, 0);
}

bool TInventoryBar::OnTaskAnimate() {
  // Runs every tick, at 100 ms normally or 16 ms while a slot shakes.
  UpdateSlots();
  StepShake();
  return true;
}

RE50::TWindow* TInventoryBar::ChargeOf(int32_t slot) const {
  TStateWindow* button = slot >= 0 && slot < kSlots ? buttons[static_cast<size_t>(slot)] : nullptr;
  return button != nullptr ? button->FindInState("charge") : nullptr;
}

void TInventoryBar::Deny(int32_t slot) {
  if (slot < 0 || buttons[static_cast<size_t>(slot)] == nullptr) return;
  // A new slot takes over the shake. The charge picture of the slot that was shaking is shown
  // again first, or it could stay hidden mid-blink.
  if (shake.IsRunning() && deniedSlot != slot) {
    if (TWindow* charge = ChargeOf(deniedSlot)) charge->SetVisible(true);
  }
  RE50::TAnimTask* task = GetAnimTask();
  // Without an animation task there is no clock to time the shake, so the click gets no shake at
  // all.
  if (task == nullptr) return;
  deniedSlot = slot;
  shake.Start(buttons[static_cast<size_t>(slot)], task->GetTime());
  StartAnimation(kShakeTickMs, RE50::TAnimTask::kPeriodRestart);
}

void TInventoryBar::StepShake() {
  if (!shake.IsRunning()) return;
  RE50::TAnimTask* task = GetAnimTask();
  const uint32_t now = task != nullptr ? task->GetTime() : 0;
  const bool running = shake.Step(now);
  // The charge picture blinks with the swings: the charge is what is missing.
  if (TWindow* charge = ChargeOf(deniedSlot)) charge->SetVisible(!running || !shake.OnOffBeat(now));
  // Once the shake is over the tick drops back to the normal 100 ms.
  if (!running) StartAnimation(kTickMs, RE50::TAnimTask::kPeriodRestart);
}

void TInventoryBar::UpdateSlots() {
  for (size_t i = 0; i < kSlots; ++i) UpdateSlot(i);
}

void TInventoryBar::UpdateSlot(size_t slot) {
  const TUpgradeTable* upgrades = GetUpgradeTable();
  const TUpgradeDefinition* upgrade =
      upgradeNames[slot].NotEmpty() && upgrades != nullptr ? upgrades->Find(upgradeNames[slot]) : nullptr;
  TAnimSprite* container = containers[slot];
  if (container == nullptr) return;
  // The first tick that sees a known upgrade in a closed container starts it opening and makes
  // "open" its resting animation.
  if (upgrade != nullptr && container->GetCurrentAnimation() == "closed") {
    container->QueueAnimation("opening");
    container->SetDefaultAnimation("open", false);
  }
  TStateWindow* button = buttons[slot];
  // Nothing else is drawn until the container has reached "open", so the icon appears only after
  // the opening animation ends.
  if (upgrade == nullptr || container->GetCurrentAnimation() != "open" || button == nullptr) return;
  if (button->GetState() != "on") {
    button->SetState("on");
    // A layout without an "on" state leaves the button as it was.
    if (button->GetState() != "on") return;
  }
  // The share still to charge. For example, a charge of 250 gives 1 - 250/1000 = 0.75, and a
  // charge of 1000 or more gives 0 or less, which counts as full.
  const float remaining = 1.0f - static_cast<float>(charges[slot]) / static_cast<float>(kFullCharge);
  TAnimSprite* glow = glows[slot];
  if (TAnimSprite* icon = CastToAnimSprite(button->FindInState("icon"))) {
    // The upgrade's icon animation is added only when the icon is not already showing this id, not
    // on every tick.
    if (icon->GetDefaultAnimation() != upgrade->id) {
      icon->AddAnimation(upgrade->id, upgrade->invbaricon, TString(), 0, 0, TString(), TString());
      icon->SetDefaultAnimation(upgrade->id, true);
      icon->SetShown(true);
    }
    // A slot without a glow only lacks the glow; the icon and sparkle stay.
    if (remaining > 0.0f) {
      icon->SetAlpha(kChargingAlpha);
      fullShown[slot] = false;
      if (glow != nullptr && glow->GetDefaultAnimation() != "idle") glow->SetDefaultAnimation("idle", true);
    } else {
      if (glow != nullptr && glow->GetDefaultAnimation() != "blink") glow->SetDefaultAnimation("blink", true);
      icon->SetAlpha(1.0f);
      // fullShown makes the sparkle play once each time the slot becomes full. Dropping below full
      // clears it, so the next full charge sparkles again.
      if (!fullShown[slot]) {
        if (TAnimSprite* sparkle = CastToAnimSprite(button->FindInState("sparkle"))) sparkle->QueueAnimation("sparkle");
        fullShown[slot] = true;
      }
    }
  }
  if (auto* charge = RE50::WindowCast<TPercImage>(button->FindInState("charge"))) {
    const int32_t w = charge->GetImageWidth();
    const int32_t h = charge->GetImageHeight();
    // The source rectangle starts remaining*h down the picture, so only the lower part is drawn.
    // For example, with h = 40 and remaining = 0.75 it starts at row 30.
    charge->SetSourceRect(RE50::TRect(0, static_cast<int32_t>(static_cast<float>(h) * remaining), w, h));
    charge->Rebuild();
  }
}

void TInventoryBar::LuaSendInventoryBarMsg(TString name, int32_t value) {
  // A script's message goes through the bar's own OnMessage, with value2 set to 0 and no text2.
  SendGeneralMsg(this, name, value, 0, TString());
}

#pragma once
#include <array>
#include <cstdint>

#include "core/base/engine_string.h"
#include "game/hud/widget.h"
#include "game/ui/window_shake.h"

class TAnimSprite;
class TStateWindow;

// The level's strip of upgrade slots (window type "InventoryBar", named
// "INVENTORYBAR"): per slot a container that opens once an upgrade is put
// in, a button with the upgrade's icon, a charge picture that fills from the
// bottom and a glow that blinks when the charge is full. The level screen
// fills it; a click on a slot ("invbar-select" from the script) asks the
// level screen to arm that slot's upgrade; a slot whose upgrade cannot be
// armed ("invbar-denied") shakes with its charge picture flashing.
class TInventoryBar : public TWidget {
 public:
  RE50_WINDOW_CLASS(TInventoryBar, TWidget)

  static constexpr int32_t kSlots = 6;
  static constexpr int32_t kTickMs = 100;
  // The tick while a slot shakes: a swing lasts a few frames.
  static constexpr int32_t kShakeTickMs = 16;
  static constexpr int32_t kFullCharge = 1000;
  // Width of one slot bubble: the row stays right-aligned.
  static constexpr int32_t kBubbleWidth = 40;
  // An icon that is still charging shows at this opacity.
  static constexpr float kChargingAlpha = 0.7f;

  TInventoryBar();

  RE50::TString GetWidgetType() const override { return "INVENTORYBAR"; }

  void Init(const RE50::TWindowStyle& style) override;
  void PostChildrenInit(const RE50::TWindowStyle& style) override;
  bool OnMessage(RE50::TMessage* message) override;
  bool OnTaskAnimate() override;
  bool OnAttached() override { return true; }
  bool OnMouseButton(const RE50::TPoint&, int32_t) override { return false; }
  // Forgets its pointers to a child taken out.
  void RemoveChild(RE50::TWindow* child) override;

  void UpdateSlotVisibility();
  void UpdateSlots();

  // Lua "SendInventoryBarMsg"(name, value).
  void LuaSendInventoryBarMsg(RE50::TString name, int32_t value);

  const RE50::TString& GetUpgradeName(int32_t slot) const { return upgradeNames[static_cast<size_t>(slot)]; }
  int32_t GetCharge(int32_t slot) const { return charges[static_cast<size_t>(slot)]; }
  bool IsFullShown(int32_t slot) const { return fullShown[static_cast<size_t>(slot)]; }
  int32_t GetShownSlots() const { return shownSlots; }
  // The slot shaking after a refused click, or -1.
  int32_t GetDeniedSlot() const { return shake.IsRunning() ? deniedSlot : -1; }

 private:
  // The slot a script names, or -1 (logged) outside 0 to 5.
  int32_t CheckedSlot(const char* message, int32_t slot) const;
  void UpdateSlot(size_t slot);
  void Deny(int32_t slot);
  void StepShake();
  // The charge picture of the slot's button, or null.
  RE50::TWindow* ChargeOf(int32_t slot) const;

  std::array<TStateWindow*, kSlots> buttons{};
  std::array<TAnimSprite*, kSlots> containers{};
  std::array<TAnimSprite*, kSlots> glows{};
  std::array<RE50::TString, kSlots> upgradeNames;
  std::array<int32_t, kSlots> charges{};
  std::array<bool, kSlots> fullShown{};
  int32_t shownSlots = 5;
  TWindowShake shake;
  int32_t deniedSlot = -1;
};

// Whether the window is the ancestor or lies below it (null is nowhere):
// a window taken out takes its whole subtree with it.
bool IsWindowWithin(const RE50::TWindow* window, const RE50::TWindow* ancestor);

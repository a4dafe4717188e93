#pragma once
#include <cstdint>
#include <map>

#include "core/base/engine_string.h"
#include "core/base/math_types.h"
#include "core/ui/window.h"
#include "game/ui/window_shake.h"

// The map on which the player picks the next plan. The screen's script
// lays out the pictures, one state window per plan ("on", "complete",
// "hidden"), the marker sprite "vxm" and the button "start", and lists the
// plans in its global table "PlansList" ({plan=, posX=, posY=, button=});
// the map colours the buttons by the plans' progress, moves the marker to
// the selected plan and makes it the profile's current plan. It also queues
// the story comics the player's progress calls for and keeps the map music
// playing. A locked plan's disc answers a click with a shake.
class TMapMenu : public RE50::TWindow {
 public:
  RE50_WINDOW_CLASS(TMapMenu, TWindow)

  void Init(const RE50::TWindowStyle& style) override;
  void PostChildrenInit(const RE50::TWindowStyle& style) override;
  // Every game message is consumed; "relax" chooses the relax level.
  bool OnMessage(RE50::TMessage* message) override;
  bool OnTaskAnimate() override;
  bool HandlesKeys() override { return true; }
  bool OnKeyDown(int32_t, int32_t) override { return false; }

  // Lua "SetVisiblePlans"(): reads "PlansList" and sets the plan buttons.
  void SetVisiblePlans();
  // Lua "SelectPlan"(name): shows the selection and makes the name the
  // current plan, also an empty or unknown one.
  void SelectPlan(RE50::TString name);
  void ShowSelectedPlan(const RE50::TString& name);
  // Lua "ShowLockedPlan"(button): a click on a locked plan's disc (the
  // child of that name) shakes it with the refusing sound, and the first
  // time tells why in the tip "maplocked".
  void ShowLockedPlan(RE50::TString button);
  // Forgets a disc taken out while it shakes.
  void RemoveChild(RE50::TWindow* child) override;

  static constexpr int32_t kTickPeriodMs = 100;
  // The tick while a disc shakes: a swing lasts a few frames.
  static constexpr int32_t kShakeTickMs = 16;
  bool IsShaking() const { return shake.IsRunning(); }

  const std::map<RE50::TString, RE50::TPoint>& PlanPositions() const { return planPositions; }

 private:
  // Queues the comics of the player's progress and moves the game state on.
  void QueueStoryComics();

  std::map<RE50::TString, RE50::TPoint> planPositions;
  bool firstTick = false;
  // Leaving the map is run at the first tick, when the screen is whole.
  bool leavePending = false;
  TWindowShake shake;
};

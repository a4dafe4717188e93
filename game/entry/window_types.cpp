#include "game/entry/window_types.h"

#include <array>
#include <cstddef>
#include <utility>

#include "core/log/log.h"
#include "core/ui/window.h"
#include "core/ui/window_manager.h"
#include "game/hud/hud_window_types.h"

namespace {

// The game's window types in the order the game registers them
// ("FillMeter" and "WidgetFillMeter" are one class).
constexpr std::array<const char*, 27> kTypeNames = {
    "MainMenu",       "PlanMenu",     "PlanMetaMenu", "MapMenu",       "OptionsWindow",
    "HiscoreWindow",  "SubmitWindow", "ChoosePlayerWindow", "CreditsWindow", "Gameboard",
    "Gamescreen",     "UpgradeEffects", "LevelEndDialog", "VxmCharacter", "Shade",
    "MovieScreen",    "PopBitmap",    "PercImage",    "SortWindow",    "InventoryBar",
    "FillMeter",      "WidgetTopBar", "WidgetFillMeter", "StateWindow", "AnimButton",
    "AnimSprite",     "RolloverWindow"};

// A plain window standing in for the type's class, one factory per name so
// that each name is reported once.
template <size_t Index>
RE50::TWindow* MakeStandIn() {
  static bool reported = false;
  if (!reported) {
    reported = true;
    RE50::LogWrite(RE50::TString::Format("Window type %s: not built yet, a plain window stands in", kTypeNames[Index]));
  }
  return new RE50::TWindow();
}

template <size_t... Index>
constexpr std::array<RE50::TWindowFactory, sizeof...(Index)> StandInFactories(std::index_sequence<Index...>) {
  return {&MakeStandIn<Index>...};
}

constexpr std::array<RE50::TWindowFactory, kTypeNames.size()> kFactories =
    StandInFactories(std::make_index_sequence<kTypeNames.size()>());

}  // namespace

void RegisterGameWindowTypes(RE50::TWindowManager& manager) {
  for (size_t i = 0; i < kTypeNames.size(); ++i) {
    manager.RegisterWindowType(kTypeNames[i], kFactories[i]);
  }
  // The classes built so far replace their stand-ins.
  RegisterHudWindowTypes(manager);
}

std::vector<RE50::TString> GameWindowTypeNames() {
  return {kTypeNames.begin(), kTypeNames.end()};
}

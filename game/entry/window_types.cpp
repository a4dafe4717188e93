#include "game/entry/window_types.h"

#include <array>
#include <cstddef>
#include <utility>

#include "core/log/log.h"
#include "core/ui/window.h"
#include "core/ui/window_manager.h"
#include "game/board/gameboard.h"
#include "game/fx/upgrade_effects.h"
#include "game/hud/fill_meter.h"
#include "game/hud/perc_image.h"
#include "game/hud/top_bar.h"
#include "game/level/gamescreen.h"
#include "game/level/inventory_bar.h"
#include "game/levelend/level_end_dialog.h"
#include "game/menus/choose_player.h"
#include "game/menus/main_menu.h"
#include "game/menus/options_window.h"
#include "game/plans/map_menu.h"
#include "game/plans/plan_menu.h"
#include "game/screens/credits_window.h"
#include "game/screens/hiscore_screen.h"
#include "game/screens/score_submit.h"
#include "game/ui/anim_button.h"
#include "game/ui/anim_sprite.h"
#include "game/ui/custom_text_edit.h"
#include "game/ui/small_windows.h"
#include "game/ui/vxm_character.h"

namespace {

// The game's window types in the order the game registers them
// ("FillMeter" and "WidgetFillMeter" are one class). The game's "TextEdit"
// comes last and replaces the engine's.
constexpr std::array<const char*, 28> kTypeNames = {
    "MainMenu",       "PlanMenu",     "PlanMetaMenu", "MapMenu",       "OptionsWindow",
    "HiscoreWindow",  "SubmitWindow", "ChoosePlayerWindow", "CreditsWindow", "Gameboard",
    "Gamescreen",     "UpgradeEffects", "LevelEndDialog", "VxmCharacter", "Shade",
    "MovieScreen",    "PopBitmap",    "PercImage",    "SortWindow",    "InventoryBar",
    "FillMeter",      "WidgetTopBar", "WidgetFillMeter", "StateWindow", "AnimButton",
    "AnimSprite",     "RolloverWindow", "TextEdit"};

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

// The types whose classes the game has.
struct TBuiltType {
  const char* name;
  RE50::TWindowFactory factory;
};
constexpr std::array<TBuiltType, 26> kBuiltTypes = {{
    {"AnimButton", &TAnimButton::Create},
    {"AnimSprite", &TAnimSprite::Create},
    {"Shade", &TShade::Create},
    {"PopBitmap", &TPopBitmap::Create},
    {"SortWindow", &TSortWindow::Create},
    {"StateWindow", &TStateWindow::Create},
    {"RolloverWindow", &TRolloverWindow::Create},
    {"PercImage", &TPercImage::Create},
    {"FillMeter", &TWidgetFillMeter::Create},
    {"WidgetFillMeter", &TWidgetFillMeter::Create},
    {"WidgetTopBar", &TWidgetTopBar::Create},
    {"Gameboard", &TGameboard::Create},
    {"TextEdit", &TCustomTextEdit::Create},
    {"MainMenu", &TMainMenu::Create},
    {"ChoosePlayerWindow", &TChoosePlayer::Create},
    {"OptionsWindow", &TOptions::Create},
    {"MapMenu", &TMapMenu::Create},
    {"PlanMenu", &TPlanMenu::Create},
    {"VxmCharacter", &TVxmCharacter::Create},
    {"HiscoreWindow", &THiscore::Create},
    {"SubmitWindow", &TServerSubmit::Create},
    {"CreditsWindow", &TCredits::Create},
    {"UpgradeEffects", &TUpgradeEffects::Create},
    {"LevelEndDialog", &TLevelEndDialog::Create},
    {"Gamescreen", &TGamescreen::Create},
    {"InventoryBar", &TInventoryBar::Create},
}};

RE50::TWindowFactory FactoryOf(size_t index) {
  for (const TBuiltType& built : kBuiltTypes) {
    if (RE50::TString(built.name) == kTypeNames[index]) {
      return built.factory;
    }
  }
  return kFactories[index];
}

}  // namespace

void RegisterGameWindowTypes(RE50::TWindowManager& manager) {
  for (size_t i = 0; i < kTypeNames.size(); ++i) {
    manager.RegisterWindowType(kTypeNames[i], FactoryOf(i));
    if (RE50::TString("SubmitWindow") == kTypeNames[i]) {
      // The submission file's own registration adds its setup function.
      RegisterSubmitWindow(manager);
    }
  }
}

std::vector<RE50::TString> GameWindowTypeNames() {
  return {kTypeNames.begin(), kTypeNames.end()};
}

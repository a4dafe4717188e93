/*
 * Holds the game's table of window type names and their factory functions, and reads it in two
 * ways. RegisterGameWindowTypes hands each name and factory to the window manager in table order,
 * and makes the submit window's own registration call right after that entry. GameWindowTypeNames
 * copies the names out in the same order. Because both read the one table, a type added to it is
 * registered and listed together.
 */
#include "game/entry/window_types.h"

#include <array>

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
#include "game/movie/movie_player.h"
#include "game/plans/map_menu.h"
#include "game/plans/plan_meta_menu.h"
#include "game/plans/plan_menu.h"
#include "game/screens/credits_window.h"
#include "game/screens/hiscore_screen.h"
#include "game/screens/score_submit.h"
#include "game/ui/anim_button.h"
#include "game/ui/anim_sprite.h"
#include "game/ui/custom_text_edit.h"
#include "game/ui/pop_bitmap.h"
#include "game/ui/rollover_window.h"
#include "game/ui/shade.h"
#include "game/ui/sort_window.h"
#include "game/ui/state_window.h"
#include "game/ui/vxm_character.h"

namespace {

// Pairs the name a screen script asks for with the factory that builds that window; name points at
// a string literal, so the constexpr table owns no storage.
struct TGameWindowType {
  const char* name;
  RE50::TWindowFactory factory;
};

// The game's window types in the order the game registers them
// ("FillMeter" and "WidgetFillMeter" are one class). The game's "TextEdit"
// comes last and replaces the engine's.
constexpr std::array<TGameWindowType, 28> kGameWindowTypes = {{
    {"MainMenu", &TMainMenu::Create},
    {"PlanMenu", &TPlanMenu::Create},
    {"PlanMetaMenu", &TPlanMetaMenu::Create},
    {"MapMenu", &TMapMenu::Create},
    {"OptionsWindow", &TOptions::Create},
    {"HiscoreWindow", &THiscore::Create},
    {"SubmitWindow", &TServerSubmit::Create},
    {"ChoosePlayerWindow", &TChoosePlayer::Create},
    {"CreditsWindow", &TCredits::Create},
    {"Gameboard", &TGameboard::Create},
    {"Gamescreen", &TGamescreen::Create},
    {"UpgradeEffects", &TUpgradeEffects::Create},
    {"LevelEndDialog", &TLevelEndDialog::Create},
    {"VxmCharacter", &TVxmCharacter::Create},
    {"Shade", &TShade::Create},
    {"MovieScreen", &TMovieScreen::Create},
    {"PopBitmap", &TPopBitmap::Create},
    {"PercImage", &TPercImage::Create},
    {"SortWindow", &TSortWindow::Create},
    {"InventoryBar", &TInventoryBar::Create},
    {"FillMeter", &TWidgetFillMeter::Create},
    {"WidgetTopBar", &TWidgetTopBar::Create},
    {"WidgetFillMeter", &TWidgetFillMeter::Create},
    {"StateWindow", &TStateWindow::Create},
    {"AnimButton", &TAnimButton::Create},
    {"AnimSprite", &TAnimSprite::Create},
    {"RolloverWindow", &TRolloverWindow::Create},
    {"TextEdit", &TCustomTextEdit::Create},
}};

}  // namespace

void RegisterGameWindowTypes(RE50::TWindowManager& manager) {
  for (const TGameWindowType& type : kGameWindowTypes) {
    manager.RegisterWindowType(type.name, type.factory);
    // The match is by name, so RegisterSubmitWindow runs just after the SubmitWindow factory is
    // registered and before the types that follow it; renaming that entry would drop the extra
    // call without any error.
    if (RE50::TString("SubmitWindow") == type.name) {
      // The submission file's own registration adds its setup function.
      RegisterSubmitWindow(manager);
    }
  }
}

// Returns a new vector on each call, so callers may change it freely.
std::vector<RE50::TString> GameWindowTypeNames() {
  std::vector<RE50::TString> names;
  // Built from the same table, so the list holds 28 entries in registration order, with both fill
  // meter names; the extra submit window call adds no name.
  for (const TGameWindowType& type : kGameWindowTypes) names.emplace_back(type.name);
  return names;
}

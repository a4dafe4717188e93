// Builds a board as the game does, without the game: from a level of an
// asset folder or from a grid drawn as text, and prints it.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/files/name_map.h"
#include "game/board/board_model.h"
#include "game/data/level_table.h"
#include "game/data/token_table.h"
#include "game/data/upgrade_table.h"
#include "tools/boardsim/board_fixture.h"
#include "tools/boardsim/board_printer.h"
#include "tools/boardsim/board_window.h"
#include "tools/boardsim/play_report.h"
#include "tools/tool_usage/tool_usage.h"

namespace {

// With asked set, the usage comes from a help request; whatever PrintUsage answers becomes main's
// exit code.
int Usage(bool asked = false) {
  return RE50::PrintUsage(
               "usage: boardsim [--assets DIR] (--level NAME | --fixture FILE) [--seed N] [--dump]\n"
               "                [--swap X,Y:X,Y | --ms N | --message NAME[=VALUE] | --arm ID | --click X,Y]...\n"
               "                [--overlay] [--window] [--screenshot FILE]\n"
               "       boardsim [--assets DIR] --play [--level NAME] [--seeds N] [--think MS]\n"
               "  --assets DIR    the asset folder holding data/ (default: assets)\n"
               "  --level NAME    builds that level of data/leveldata.xml (the first level when only\n"
               "                  actions are given)\n"
               "  --fixture FILE  builds the grid drawn in FILE (see board_fixture.h)\n"
               "  --seed N        seeds the token picker and rand() (default 1)\n"
               "  --dump          prints the grid at the end (not with --window)\n"
               "  --swap A:B      asks the board to swap slots A and B at its next step\n"
               "  --ms N          runs the board N ms in 16 ms steps\n"
               "  --message M     delivers the game message M (value after '=') to the board\n"
               "  --arm ID        arms the upgrade ID, as the level screen does with \"upgrade-on\"\n"
               "  --click X,Y     moves the pointer onto slot X,Y, presses and releases it there; prints\n"
               "                  the grid after the press, then steps once\n"
               "  --overlay       plays the level screen's part: \"upgrade-trigger\" starts the effects\n"
               "                  overlay's effect, \"add-sparkle\" flies a sparkle to the top-left corner\n"
               "  --window        shows the board playing (one step a frame) over the pictures of the\n"
               "                  asset folder, which must be the staged one\n"
               "  --screenshot F  with --window: saves the board as a PNG once the actions are done\n"
               "  --play          a greedy player plays the level (every level without --level) for the\n"
               "                  seeds 1 to N (--seeds, default 3) within its time, moving after MS ms\n"
               "                  of a still board (--think, default 500): the best swap, or a full upgrade\n"
               "                  of the level's slots where it clears more coloured tiles (clock, freeze\n"
               "                  ray and goggles at once); prints the upgrades used; then checks that two\n"
               "                  rounds of each plan's levels pay its parts. Answers 1 when a level is\n"
               "                  won by no seed or a plan is not paid\n"
               "The actions run in the order given; each step's messages, sounds and tips are printed.\n",
               asked);
}

// All three data tables below are loaded through this prefixed name.
RE50::TString InFolder(const char* name) { return RE50::TString("::") + name; }

}  // namespace

int main(int argc, char** argv) {
  // Help is recognised before any option is parsed.
  if (RE50::AsksForHelp(argc, argv)) return Usage(true);
  std::string assets = "assets";
  std::string levelName;
  std::string fixture;
  unsigned long seed = 1;
  bool dump = false;
  std::vector<TBoardAction> actions;
  bool window = false;
  bool overlay = false;
  std::string screenshot;
  bool play = false;
  TPlayOptions playOptions;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // An option that needs a value but comes last falls through to the usage branch.
    const bool hasValue = i + 1 < argc;
    if (arg == "--assets" && hasValue) {
      assets = argv[++i];
    } else if (arg == "--level" && hasValue) {
      levelName = argv[++i];
    } else if (arg == "--fixture" && hasValue) {
      fixture = argv[++i];
    } else if (arg == "--seed" && hasValue) {
      char* end = nullptr;
      seed = std::strtoul(argv[++i], &end, 10);
      // Trailing text such as "12x" is refused; the seed goes both to rand() and to the board's
      // token picker.
      if (*end != '\0') {
        std::fprintf(stderr, "boardsim: --seed wants a number, not '%s'\n", argv[i]);
        return 2;
      }
    } else if (arg == "--play") {
      play = true;
    } else if ((arg == "--seeds" || arg == "--think") && hasValue) {
      char* end = nullptr;
      const unsigned long value = std::strtoul(argv[++i], &end, 10);
      // Both options accept at most 1000000, and --seeds must be at least 1; --think may be 0.
      if (*end != '\0' || value > 1000000 || (arg == "--seeds" && value < 1)) {
        std::fprintf(stderr, "boardsim: %s wants a number (seeds from 1), not '%s'\n", arg.c_str(), argv[i]);
        return 2;
      }
      if (arg == "--seeds") {
        playOptions.seeds = static_cast<int32_t>(value);
      } else {
        playOptions.thinkMs = static_cast<uint32_t>(value);
      }
    } else if (arg == "--dump") {
      dump = true;
    } else if ((arg == "--swap" || arg == "--ms" || arg == "--message" || arg == "--arm" || arg == "--click") &&
               hasValue) {
      TBoardAction action;
      std::string error;
      // The parser fills the action or a reason; a failure ends the program with exit code 2
      // before anything is loaded.
      if (!ParseBoardAction(arg, argv[++i], action, error)) {
        std::fprintf(stderr, "boardsim: %s\n", error.c_str());
        return 2;
      }
      actions.push_back(action);
    } else if (arg == "--window") {
      window = true;
    } else if (arg == "--overlay") {
      overlay = true;
    } else if (arg == "--screenshot" && hasValue) {
      // A screenshot implies the window; the path is made absolute now because the working
      // directory changes twice later, first into the assets folder and then into its parent.
      window = true;
      screenshot = std::filesystem::absolute(argv[++i]).string();
    } else {
      return Usage();
    }
  }
  // Play mode builds its own boards, so a fixture, a window, the overlay or actions make the
  // command line invalid.
  if (play && (!fixture.empty() || window || overlay || !actions.empty())) {
    return Usage();
  }
  // With actions but neither a level nor a fixture, the first level of the table is used.
  const bool onlyActions = levelName.empty() && fixture.empty() && !actions.empty();
  // Without play, exactly one of --level and --fixture is needed: both given (false == false) or
  // neither without actions (true == true) prints usage.
  if (!play && levelName.empty() == fixture.empty() && !onlyActions) {
    return Usage();
  }

  std::string fixtureText;
  if (!fixture.empty()) {
    // The fixture is read before entering the asset folder, so a relative path resolves against
    // the starting directory.
    std::ifstream file(fixture);
    if (!file) {
      std::fprintf(stderr, "boardsim: cannot read %s\n", fixture.c_str());
      return 1;
    }
    std::ostringstream text;
    text << file.rdbuf();
    fixtureText = text.str();
  }
  std::error_code error;
  // The non-throwing overload reports a missing or unreadable folder as an error code instead.
  std::filesystem::current_path(assets, error);
  if (error) {
    std::fprintf(stderr, "boardsim: cannot enter %s: %s\n", assets.c_str(), error.message().c_str());
    return 1;
  }
  // Runs before any data file is read, in play mode as well.
  RE50::InitFileSystemLocks();
  if (play) {
    playOptions.levelName = levelName;
    return RunPlayReport(playOptions);
  }
  std::srand(static_cast<unsigned>(seed));

  TBoardTables tables;
  tables.tokens = TTokenTable::Load(InFolder("data/tokens.xml"));
  tables.upgrades = TUpgradeTable::Load(InFolder("data/upgradedata.xml"));
  TBoardModel board(tables);
  board.SeedPicker(static_cast<uint32_t>(seed));
  std::unique_ptr<TLevelDefinition> level;
  if (!levelName.empty() || onlyActions) {
    // The level table is read only when a level is needed; a fixture board is built from the tile
    // and upgrade tables alone.
    const TLevelTable* levels = TLevelTable::Create(InFolder("data/leveldata.xml"));
    if (onlyActions) {
      const std::vector<RE50::TString> names = levels->LevelNames();
      if (names.empty()) {
        std::fprintf(stderr, "boardsim: data/leveldata.xml has no level\n");
        return 1;
      }
      levelName = names.front().CStr();
    }
    // A name missing from the table yields no level and exit code 1.
    level = levels->GetLevel(levelName.c_str());
    if (!level) {
      std::fprintf(stderr, "boardsim: no level '%s'\n", levelName.c_str());
      return 1;
    }
  }
  // Deferred so that the window can build the board once its graphics device exists; a level takes
  // precedence over a fixture, and the reason for a failure is printed here.
  const auto build = [&]() {
    if (level) {
      if (board.BuildBoard(*level)) return true;
      std::fprintf(stderr, "boardsim: level '%s' cannot be built (see the log)\n", levelName.c_str());
      return false;
    }
    std::string message;
    if (LoadBoardFixture(fixtureText, board, message)) return true;
    std::fprintf(stderr, "boardsim: %s: %s\n", fixture.c_str(), message.c_str());
    return false;
  };
  // The level's picture becomes the background; a fixture has none, so its window shows only the
  // board.
  if (window) return RunBoardWindow(board, build, level ? level->image.CStr() : "", actions, screenshot, overlay);
  if (!build()) return 1;
  // A one-line summary of the built board is printed before any action runs.
  std::printf("slots %d, coloured %d, frozen %s\n", board.SlotCount(), board.CountColoredCells(),
              board.HasFrozenTokens() ? "yes" : "no");
  if (!actions.empty()) {
    TBoardPrinter printer(board, stdout);
    // Without a window, the overlay's part is shown as the lines the screen would act on, indented
    // under each step.
    if (overlay) {
      printer.onMessage = [](const RE50::TString& text, int32_t value, int32_t value2, const RE50::TString& text2,
                             RE50::TPoint point) {
        if (text == "upgrade-trigger") {
          std::printf("       overlay ue-start %s %d,%d\n", text2.CStr(), value, value2);
        } else if (text == "add-sparkle") {
          std::printf("       sparkle %d from %d,%d to 0,0\n", value, point.x, point.y);
        }
      };
    }
    printer.Run(actions);
  }
  // The grid is printed after every action has run.
  if (dump) std::fputs(board.Dump().CStr(), stdout);
  return 0;
}

// game_datacheck DIR: reads the game data of the asset folder DIR the way
// the game does ("data/tokens.xml", "data/upgradedata.xml",
// "data/leveldata.xml", "data/plandata.xml", labels from "strings.xml"),
// prints the tables, each level's mask as a 15 x 15 map and each plan with
// its levels and parts, then lists every fault that would keep the data from
// playing. Answers 0 for playable data, 1 when a fault was found, 2 for a
// wrong command line. With --content it goes on to the whole content check
// of a staged folder (content_check.h).
#include <tinyxml.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/files/name_map.h"
#include "core/ui/string_table.h"
#include "game/data/data_file.h"
#include "game/data/level_table.h"
#include "game/data/plan_table.h"
#include "game/data/token_table.h"
#include "game/data/upgrade_table.h"
#include "tools/game_datacheck/content_check.h"
#include "tools/game_datacheck/fault_list.h"
#include "tools/tool_usage/tool_usage.h"

namespace {

using RE50::TString;

// Paths below DIR; the loaders get them through InFolder, and the plain text names the file in
// fault messages.
constexpr const char* kTokenFile = "data/tokens.xml";
constexpr const char* kUpgradeFile = "data/upgradedata.xml";
constexpr const char* kLevelFile = "data/leveldata.xml";
constexpr const char* kPlanFile = "data/plandata.xml";
constexpr const char* kStringsFile = "strings.xml";

// The fill that deals a level's first board redraws a kind that would make a
// line; it needs this many kinds that do not match each other.
constexpr size_t kKindsToAvoidLines = 3;
// Beyond this "var1" is no radius in slots nor a time in seconds any
// upgrade could mean.
constexpr float kMaxVar1 = 600.0f;

// The pointer is only used inside the printf or Add call that takes it, while the TString (even a
// temporary from Label) still lives.
const char* Text(const TString& text) { return text.CStr(); }

// "::" names a file below the working folder, which is DIR while the tool
// runs; the rest of the way (the file layer, "ZXML", the parser) is the
// game's.
TString InFolder(const char* name) { return TString("::") + name; }

// A label's text when the strings file has it, else the text as written.
TString Label(const RE50::TStringTable* strings, const TString& label) {
  // With no strings table, or a label the table lacks, the label itself is shown, so a missing
  // label never blanks the output.
  return strings != nullptr && strings->Has(label) ? strings->Format(label) : label;
}

// Counts the kinds per type for one summary line, and reports each token whose type or component
// the table could not resolve.
void PrintTokens(const TTokenTable& tokens, TFaultList& faults) {
  std::printf("tokens: %d kinds\n", tokens.Size());
  // An empty table gives one fault that names the file, and the per-type breakdown is skipped.
  if (tokens.Size() == 0) {
    faults.Add("%s has no token kinds (missing, unreadable or without <tokens>)", kTokenFile);
    return;
  }
  // One counter per entry of kTokenTypeNames; token.type indexes it directly once negative types
  // are set aside.
  int counts[kTokenTypeNames.size()] = {};
  int unknown = 0;
  for (int32_t i = 0; i < tokens.Size(); ++i) {
    const TTokenDefinition& token = *tokens.At(i);
    if (token.type < 0) {
      ++unknown;
      faults.Add("token '%s' has an unknown type", Text(token.name));
      continue;
    }
    ++counts[token.type];
    // Such a token still counts under its type; only its component is reported.
    if (token.type == kTokenComponent && token.component < 0) {
      faults.Add("component token '%s' names an unknown component", Text(token.name));
    }
  }
  std::printf(" ");
  for (size_t type = 0; type < kTokenTypeNames.size(); ++type) {
    std::printf(" %s %d,", kTokenTypeNames[type], counts[type]);
  }
  std::printf(" unknown %d\n", unknown);
}

// The "var1" texts as written: the table reads a text that is no number as
// 0, which would hide it.
void CheckVar1Texts(TFaultList& faults) {
  // Rereads the raw XML, because the table's value of var1 cannot tell a 0 as written from a text
  // that is no number.
  TiXmlDocument document;
  const TiXmlElement* upgrades = LoadDataRoot(document, InFolder(kUpgradeFile), "upgrades");
  // When LoadDataRoot gives no root the loop does not run, so this check adds no fault of its own
  // for a missing file.
  for (const TiXmlElement* element = upgrades != nullptr ? upgrades->FirstChildElement() : nullptr;
       element != nullptr; element = element->NextSiblingElement()) {
    const char* text = element->Attribute("var1");
    float value = 0.0f;
    // An absent or empty var1 is not checked here.
    if (text == nullptr || *text == '\0') {
      continue;
    }
    // "abc" fails to parse, "-1" is below 0 and "900" is above 600, so each gives one fault; "2.5"
    // passes.
    if (!ParseDataFloat(text, value) || value < 0.0f || value > kMaxVar1) {
      faults.Add("upgrade '%s' has a wild var1 '%s' (0 to %g expected)", Text(AttributeText(*element, "id")), text,
                 static_cast<double>(kMaxVar1));
    }
  }
}

void PrintUpgrades(const TUpgradeTable& upgrades, const RE50::TStringTable* strings, TFaultList& faults) {
  std::printf("upgrades: %zu\n", upgrades.All().size());
  if (upgrades.All().empty()) {
    faults.Add("%s has no upgrades (missing, unreadable or without <upgrades>)", kUpgradeFile);
  }
  for (const auto& [id, upgrade] : upgrades.All()) {
    std::printf("  %-12s charge %-12s var1 %-6g cursor %s (%d, %d)%s%s  \"%s\"\n", Text(id), Text(upgrade.chargetype),
                static_cast<double>(upgrade.var1), Text(upgrade.cursor), upgrade.cursorX, upgrade.cursorY,
                upgrade.blockbuster ? " blockbuster" : "", upgrade.nonrelax ? " nonrelax" : "",
                Text(Label(strings, upgrade.name)));
  }
  // Runs even when the table is empty; it reads the file on its own.
  CheckVar1Texts(faults);
}

// Cells are indexed [column][row] but printed row by row, so each printed line is one row with the
// column numbers as header.
void PrintMask(const TLevelDefinition& level) {
  std::printf("    ");
  for (int32_t column = 0; column < kLevelGridSize; ++column) {
    std::printf("%3d", column);
  }
  std::printf("\n");
  for (int32_t row = 0; row < kLevelGridSize; ++row) {
    std::printf("  %2d", row);
    for (int32_t column = 0; column < kLevelGridSize; ++column) {
      const int32_t code = level.cells[column][row];
      // Code 0 prints '.', codes 1 to 15 print one hex digit and anything else prints '?'; with
      // the legend's weights, 3 is slot + coloured and 7 adds frozen.
      const char mark = code == 0 ? '.' : (code > 0 && code < 16 ? "0123456789abcdef"[code] : '?');
      std::printf("  %c", mark);
    }
    std::printf("\n");
  }
}

void CheckLevelTokens(const TLevelDefinition& level, const TTokenTable& tokens, TFaultList& faults) {
  std::set<int32_t> lineKinds;
  std::printf("  tokens:");
  // The index i is used in tokenOdds too, so the two lists must have the same length.
  for (size_t i = 0; i < level.tokenNames.size(); ++i) {
    const TString& name = level.tokenNames[i];
    const int32_t odds = level.tokenOdds[i];
    std::printf(" %s %d%s", Text(name), odds, i + 1 < level.tokenNames.size() ? "," : "");
    const int32_t kind = tokens.IndexOf(name);
    if (kind < 0) {
      faults.Add("level '%s' deals the unknown token '%s'", Text(level.name), Text(name));
    } else if (odds > 0 && tokens.At(kind)->type != kTokenWildcard) {
      lineKinds.insert(kind);
    }
  }
  std::printf("\n");
  // A level dealing two colours at odds 10 and a wildcard at 5 has 2 kinds, fewer than 3, and gets
  // a fault.
  if (lineKinds.size() < kKindsToAvoidLines) {
    faults.Add("level '%s' has %zu kinds besides wildcards with odds above 0; its fill needs %zu to avoid lines",
               Text(level.name), lineKinds.size(), kKindsToAvoidLines);
  }
}

void CheckLevelUpgrades(const TLevelDefinition& level, const TTokenTable& tokens, const TUpgradeTable& upgrades,
                        TFaultList& faults) {
  std::printf("  upgrades (%d active):", level.activeUpgrades);
  // The names, tokens and odds of upgrades are read in parallel by the same index.
  for (size_t i = 0; i < level.upgradeNames.size(); ++i) {
    const TString& id = level.upgradeNames[i];
    const TString& tokenName = level.upgradeTokens[i];
    std::printf(" %s/%s %d%s", Text(id), Text(tokenName), level.upgradeOdds[i],
                i + 1 < level.upgradeNames.size() ? "," : "");
    const TUpgradeDefinition* upgrade = upgrades.Find(id);
    // Without any upgrade the file itself is the fault, named once.
    if (upgrade == nullptr && !upgrades.All().empty()) {
      faults.Add("level '%s' lists the unknown upgrade '%s'", Text(level.name), Text(id));
    }
    // The null check below is what reports a charge token name the token table does not have.
    const TTokenDefinition* token = tokens.At(tokens.IndexOf(tokenName));
    if (token == nullptr) {
      faults.Add("level '%s' charges upgrade '%s' with the unknown token '%s'", Text(level.name), Text(id),
                 Text(tokenName));
    } else if (upgrade != nullptr && (token->type != kTokenCharge || token->chargetype != upgrade->chargetype)) {
      faults.Add("level '%s': token '%s' of upgrade '%s' charges '%s', not the upgrade's '%s'", Text(level.name),
                 Text(tokenName), Text(id), Text(token->chargetype), Text(upgrade->chargetype));
    }
  }
  std::printf("\n");
}

void PrintLevel(const TLevelDefinition& level, const TTokenTable& tokens, const TUpgradeTable& upgrades,
                TFaultList& faults) {
  int slots = 0;
  int coloured = 0;
  int frozen = 0;
  for (const auto& column : level.cells) {
    for (const int32_t code : column) {
      // Only cells with the slot bit count; coloured or frozen bits on a cell without a slot are
      // ignored.
      if ((code & kCellExists) != 0) {
        ++slots;
        coloured += (code & kCellColoured) != 0 ? 1 : 0;
        frozen += (code & kCellFrozen) != 0 ? 1 : 0;
      }
    }
  }
  std::printf("level %s: grid %dx%d at (%d, %d), block %d, time %d s, %d slots, %d coloured, %d frozen\n",
              Text(level.name), level.gridw, level.gridh, level.gridx, level.gridy, level.blocksize, level.time,
              slots, coloured, frozen);
  // The checks print their own lines, so this order gives header, tokens, upgrades, then the map.
  CheckLevelTokens(level, tokens, faults);
  CheckLevelUpgrades(level, tokens, upgrades, faults);
  PrintMask(level);
  if (coloured == 0) {
    faults.Add("level '%s' has no coloured cell to clear", Text(level.name));
  }
  if (level.time <= 0) {
    faults.Add("level '%s' has time %d", Text(level.name), level.time);
  }
  if (level.blocksize <= 0) {
    faults.Add("level '%s' has block size %d", Text(level.name), level.blocksize);
  }
}

void PrintLevels(const TLevelTable& levels, const TTokenTable& tokens, const TUpgradeTable& upgrades,
                 TFaultList& faults) {
  const std::vector<TString> names = levels.LevelNames();
  std::printf("levels: %zu\n", names.size());
  if (names.empty()) {
    faults.Add("%s has no levels (missing, unreadable or without <levels>)", kLevelFile);
  }
  std::set<TString> seen;
  // The set keeps only the first level of each name.
  for (const TString& name : names) {
    // A repeated name reads as its first level, which was printed already.
    if (!seen.insert(name).second) {
      std::printf("level %s: repeated; the first one counts\n", Text(name));
      continue;
    }
    TString refusal;
    // A null level with an empty refusal prints nothing and adds no fault.
    if (std::unique_ptr<TLevelDefinition> level = levels.GetLevel(name, &refusal)) {
      PrintLevel(*level, tokens, upgrades, faults);
    } else if (refusal.NotEmpty()) {
      std::printf("level %s: refused\n", Text(name));
      faults.Add("%s: %s", kLevelFile, Text(refusal));
    }
  }
  std::printf("  (cells: . no slot, else 1 slot + 2 coloured + 4 frozen + 8 empty, in hex)\n");
}

// Prints every non-zero component cost; the separator doubles as the flag that something was
// printed.
void PrintPart(const TPlanPart& part, const RE50::TStringTable* strings) {
  std::printf("  part %s \"%s\":", Text(part.id), Text(Label(strings, part.name)));
  const char* separator = "";
  for (int32_t code = 0; code < kComponentCount; ++code) {
    if (part.cost[code] != 0) {
      std::printf("%s %s %d", separator, kComponentNames[static_cast<size_t>(code)], part.cost[code]);
      separator = ",";
    }
  }
  // Costs 2, 0 and 1 print the first and third components as " <name> 2, <name> 1"; all zero
  // prints " free".
  std::printf("%s\n", *separator == '\0' ? " free" : "");
}

void PrintPlans(const TPlanTable& plans, const TLevelTable& levels, const RE50::TStringTable* strings,
                TFaultList& faults) {
  std::printf("plans: %d\n", plans.Size());
  if (plans.Size() == 0) {
    faults.Add("%s has no plans (missing, unreadable or without <plans>)", kPlanFile);
  }
  // Each refusal the plan table kept becomes a fault that names the plan file.
  for (const TString& refusal : plans.Refusals()) {
    faults.Add("%s: %s", kPlanFile, Text(refusal));
  }
  // A level the file has but the table refuses is named with its fault.
  const std::vector<TString> levelNames = levels.LevelNames();
  // Built from every name the level file lists, including refused and repeated ones, so this check
  // does not report those a second time.
  const std::set<TString> written(levelNames.begin(), levelNames.end());
  for (int32_t i = 0; i < plans.Size(); ++i) {
    const TPlanDefinition& plan = *plans.At(i);
    // A plan without an id is shown by its place, e.g. "#3 (no id)" for the third.
    const TString name = plan.name.NotEmpty() ? plan.name : TString::Format("#%d (no id)", i + 1);
    std::printf("plan %s%s, %d lives: \"%s\"\n", Text(name), plan.isDefault ? " (default)" : "", plan.lives,
                Text(plan.description));
    // A description the strings table could not resolve is only a warning, not a fault.
    if (plan.description == RE50::TStringTable::kMissingText) {
      std::printf("  warning: the description's label is not in %s\n", kStringsFile);
    }
    std::printf("  levels:");
    for (const TString& level : plan.levels) {
      std::printf(" %s", Text(level));
      if (written.count(level) == 0) {
        faults.Add("plan %s names the level '%s', which %s does not have", Text(name), Text(level), kLevelFile);
      }
    }
    std::printf("\n");
    // A plan without levels is a fault, reported after its (empty) levels line.
    if (plan.levels.empty()) {
      faults.Add("plan %s has no levels", Text(name));
    }
    for (const TPlanPart& part : plan.parts) {
      PrintPart(part, strings);
    }
  }
}

}  // namespace

constexpr const char* kUsage =
    "usage: game_datacheck [--content] DIR\n"
    "Reads an asset folder's game data as the game does, prints the tables (each level's mask\n"
    "as a 15x15 map, each plan's levels and parts) and answers 1, listing each fault, for data\n"
    "that cannot play.\n"
    "  DIR: an asset folder holding data/ and strings.xml\n"
    "  --content: the whole content check of a staged folder: every file, animation, sound and\n"
    "             music id, tip and label the data and the game name, and the authoring traps\n";

int main(int argc, char** argv) {
  if (RE50::AsksForHelp(argc, argv)) return RE50::PrintUsage(kUsage, true);
  // "--content" is taken only as the first of exactly two arguments; "DIR --content" goes to the
  // usage text.
  const bool content = argc == 3 && std::string(argv[1]) == "--content";
  if (argc != 2 && !content) return RE50::PrintUsage(kUsage, false);
  // The folder is always the last argument.
  const char* folder = argv[argc - 1];
  std::error_code error;
  // Entering DIR makes the "::" names resolve below it; if that fails the answer is 2, like a
  // wrong command line.
  std::filesystem::current_path(folder, error);
  if (error) {
    std::fprintf(stderr, "game_datacheck: cannot enter %s: %s\n", folder, error.message().c_str());
    return 2;
  }
  RE50::InitFileSystemLocks();

  RE50::TStringTable stringTable;
  // Strings are optional: without them a null table is passed on and labels show as written.
  const RE50::TStringTable* strings = stringTable.Load(InFolder(kStringsFile)) ? &stringTable : nullptr;
  if (strings == nullptr) {
    std::printf("no %s: labels are shown as written\n", kStringsFile);
  }
  // Each loader's result is dereferenced at once and kept until the Destroy calls below.
  const TTokenTable& tokens = *TTokenTable::Load(InFolder(kTokenFile));
  const TPlanTable& plans = *TPlanTable::Load(InFolder(kPlanFile), strings);
  const TUpgradeTable& upgrades = *TUpgradeTable::Load(InFolder(kUpgradeFile));
  const TLevelTable& levels = *TLevelTable::Create(InFolder(kLevelFile));

  TFaultList faults;
  PrintTokens(tokens, faults);
  PrintUpgrades(upgrades, strings, faults);
  PrintLevels(levels, tokens, upgrades, faults);
  PrintPlans(plans, levels, strings, faults);
  if (content) {
    // Runs after everything that reads "::" names, since the content check leaves the working
    // folder at DIR's parent.
    CheckContent({tokens, upgrades, levels, plans, strings}, faults);
  }
  // All faults, from both checks, are printed together once the checks are done.
  faults.Print();

  DestroyUpgradeTable();
  DestroyTokenTable();
  DestroyPlanTable();
  DestroyLevelTable();
  // The tables are released first; the answer is 0 only when no check added a fault.
  return faults.Empty() ? 0 : 1;
}

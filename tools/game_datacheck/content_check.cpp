#include "tools/game_datacheck/content_check.h"

#include <tinyxml.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/assets/asset_manager.h"
#include "core/files/asset_index.h"
#include "core/files/xml_document.h"
#include "core/sprite/animated_texture.h"
#include "core/ui/string_table.h"
#include "game/audio/id_file_table.h"
#include "game/data/data_file.h"
#include "game/data/level_table.h"
#include "game/data/plan_table.h"
#include "game/data/token_table.h"
#include "game/data/upgrade_table.h"
#include "game/popup/popup_request.h"

namespace {

using RE50::TString;

constexpr const char* kSoundFile = "data/sounddata.xml";
constexpr const char* kMusicFile = "data/musicdata.xml";
constexpr const char* kPopupFile = "data/popupdata.xml";
constexpr const char* kDataFolder = "data";
// Stray text is quoted in a fault up to this many bytes.
constexpr size_t kQuotedText = 60;
// The level screen fills this many upgrade slots from a level's list.
constexpr size_t kUpgradeSlots = 6;

const char* Text(const TString& text) { return text.CStr(); }
TString InFolder(const char* name) { return TString("::") + name; }

// Sound ids the game's code plays by name, whatever the data; an id whose
// "-%s" form the code tries first is listed by its fall-back.
constexpr const char* kSoundIds[] = {
    // the board
    "SWAPTOKENS", "SWAPTOKENS-NOMATCH", "MATCH", "BONUSMATCH", "CHARGE", "COLORED-REMOVE", "FROZEN-REMOVE",
    "TIMEBOMB-EXPLODE", "MISSED-BONUS", "UPGRADEDO",
    // the level screen
    "SHUFFLE", "UPGRADEON", "UPGRADE-DENIED", "LIFE-BONUS-TOKEN", "TIME-ALMOST-UP", "TIME-ALMOST-UP-LOOP",
    "OUT-OF-TIME",
    // popups, the level end, the options
    "TOOLTIP", "POPUP-IN", "POPUP-OUT", "LEVEL-END-POSITIVE", "LEVEL-END-NEGATIVE", "TEST",
    // the briefing and the plan screen
    "PLAN", "PLANPLAY", "PLANEXECUTE", "PLANPARTPURCHASE", "HENCHMEN-BUILD-PART", "BLUEPRINT-ENABLED-HOVER",
    "BLUEPRINT-ENABLED-CLICK", "BLUEPRINT-DISABLED"};

// Music ids the code plays; "PLAYLEVEL" and "SHOWCOMIC" are the fall-backs
// of the per-level and per-plan ids.
constexpr const char* kMusicIds[] = {"TITLE",     "MAPMENU",    "PLANMENU", "PLANMETAMENU", "PLAYLEVEL", "GAME_WIN",
                                     "GAME_FAIL", "INTROCOMIC", "TUTORIAL", "ENDCOMIC",     "SHOWCOMIC"};

// Tips the code asks for by a fixed id.
constexpr const char* kTipIds[] = {"mainscreen",
                                   "mapscreen",
                                   "planscreen",
                                   "planmetascreen",
                                   "firstexecute",
                                   "leveldone-part",
                                   "leveldone-nopart",
                                   "gamescreen",
                                   "firsthint",
                                   "firstshuffle",
                                   "timealmostup",
                                   "timeup",
                                   "firstgameover",
                                   "bonustoken",
                                   "firstcharge",
                                   "firstmatch",
                                   "firstmatch-relax",
                                   "firstcoloredcell",
                                   "firstcoloredcell-relax",
                                   "firsticetoken",
                                   "firstfrozenthaw",
                                   "first-timebomb-trigger",
                                   "first-timebomb-explosion"};

// Pictures the code loads by a fixed name, with the animations it plays on
// each.
struct TFixedPicture {
  const char* name;
  std::vector<const char*> animations;
  // A still picture serves too (the animations are played only on an
  // animation definition).
  bool still = false;
};
const std::vector<TFixedPicture> kFixedPictures = {
    {"tokens/ice/ice", {"main", "melt"}},
    {"tokens/hint/hintsparkle", {"main"}},
    {"tokens/bonus/bonus", {"main"}},
    {"tokens/glow/hilight", {"main"}},
    {"tokens/scoresquare/scoretile", {"main", "explode"}},
    {"tokens/timebomb/explosion", {"main"}},
    {"tokens/life/explosion", {"main"}},
    {"upgrades/effects/static", {"main"}, true},
    {"upgrades/effects/snow", {"main"}, true},
    {"upgrades/effects/explosion", {"main"}},
    {"upgrades/effects/zap", {"main"}},
    {"upgrades/effects/vzap", {"main"}},
    {"upgrades/effects/binary", {"main"}, true},
    {"upgrades/effects/blackhole", {"main"}},
    {"upgrades/effects/stars", {"main"}, true},
    {"cursor/animatedcustomcursor", {"main"}, true},
    {"cursor/blank", {}},
};

// Files the code opens by a fixed name: the map's comics (Linux shows their
// pictures) and the text field's typing sounds.
constexpr const char* kFixedFiles[] = {"comics/intro.jpg",
                                       "comics/tutorial.jpg",
                                       "comics/ending.jpg",
                                       "comics/thanks.jpg",
                                       "audio/sfx/sfx_typing_01.ogg",
                                       "audio/sfx/sfx_typing_02.ogg",
                                       "audio/sfx/sfx_typing_03.ogg",
                                       "audio/sfx/sfx_typing_04.ogg"};

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// What the data names, checked once the folder is indexed.
class TContentChecker {
 public:
  TContentChecker(const TContentTables& tables, TFaultList& faults) : m_tables(tables), m_faults(faults) {}

  void ReadData() {
    CheckDataText();
    m_sounds.ReadSoundFile(InFolder(kSoundFile));
    m_music.ReadMusicFile(InFolder(kMusicFile));
    m_popups = ReadPopupDefinitions(InFolder(kPopupFile));
    for (const TString& name : m_tables.levels.LevelNames()) {
      if (std::unique_ptr<TLevelDefinition> level = m_tables.levels.GetLevel(name)) {
        m_levels.push_back(std::move(level));
      }
    }
  }

  // Text beside other elements is never read: the readers look at elements
  // and attributes only, so a line that lost its start ('v="top" .../>')
  // leaves its settings unused without a word. Text alone inside an element
  // (a plan's <level>name</level>) is data.
  void CheckDataText() {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(kDataFolder, error)) {
      if (entry.path().extension() == ".xml") names.push_back(entry.path().generic_string());
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      TiXmlDocument document;
      // An unreadable file is the fault of the table that reads it.
      if (RE50::LoadXmlFile(document, InFolder(name.c_str()))) CheckStrayText(name, document);
    }
  }

  // Nesting is bounded by the parser's depth limit.
  void CheckStrayText(const std::string& file, const TiXmlNode& node) {
    const bool holdsElements = node.ToDocument() != nullptr || node.FirstChildElement() != nullptr;
    for (const TiXmlNode* child = node.FirstChild(); child != nullptr; child = child->NextSibling()) {
      if (child->ToText() != nullptr && holdsElements) {
        std::string text = child->Value();
        if (text.size() > kQuotedText) text = text.substr(0, kQuotedText) + "...";
        m_faults.Add("%s, line %d: text where an element belongs: '%s'", file.c_str(), child->Row(), text.c_str());
      } else if (child->ToElement() != nullptr) {
        CheckStrayText(file, *child);
      }
    }
  }

  // The game reads its assets through an index of the folder "assets"; the
  // check reads them the same way, from the folder that holds it.
  bool IndexFolder() {
    const std::filesystem::path folder = std::filesystem::current_path();
    std::error_code error;
    std::filesystem::current_path(folder.parent_path(), error);
    if (error) {
      m_faults.Add("cannot index %s: %s", folder.c_str(), error.message().c_str());
      return false;
    }
    RE50::ScanAssetFolder(folder.filename().c_str(), TString());
    m_scripts = folder / "scripts";
    return true;
  }

  void CheckAll() {
    std::printf("content:\n");
    CheckChargeTokens();
    CheckAliases("sound", m_sounds);
    CheckAliases("music", m_music);
    CheckSoundIds();
    CheckTips();
    CheckTokenFiles();
    CheckFixedFiles();
    CheckUpgradeFiles();
    CheckLevelFiles();
    CheckPlans();
    CheckPopups();
    CheckScriptLabels();
    std::printf("  %zu files and %zu labels looked up\n", m_filesLooked.size(), m_labelsLooked.size());
  }

 private:
  // The trap: the level screen charges a slot only from matched tokens of
  // the slot upgrade's charge type, and the board deals a charge kind only
  // from the level's token list (odds above 0) or from the "active" random
  // draws among its upgrade entries, which may leave any one of several out.
  void CheckChargeTokens() {
    for (const auto& level : m_levels) {
      for (const bool relaxed : {false, true}) {
        CheckChargeTokens(*level, relaxed);
      }
    }
  }

  bool ExcludedWhenRelaxed(const TTokenDefinition& token, bool relaxed) const {
    if (!relaxed || token.type != kTokenCharge) return false;
    const TUpgradeDefinition* upgrade = m_tables.upgrades.Find(token.chargetype);
    return upgrade != nullptr && upgrade->nonrelax;
  }

  void CheckChargeTokens(const TLevelDefinition& level, bool relaxed) {
    const TTokenTable& tokens = m_tables.tokens;
    // The charge types the level can deal at all: from its token list, or
    // from the "active" draws among its upgrade entries. Which entries a
    // play draws is chance by design; a slot is a fault only when no play
    // can ever charge it.
    std::set<TString> possible;
    for (size_t i = 0; i < level.tokenNames.size() && i < level.tokenOdds.size(); ++i) {
      const TTokenDefinition* token = tokens.At(tokens.IndexOf(level.tokenNames[i]));
      if (token && token->type == kTokenCharge && level.tokenOdds[i] > 0 && !ExcludedWhenRelaxed(*token, relaxed)) {
        possible.insert(token->chargetype);
      }
    }
    for (size_t i = 0; level.activeUpgrades > 0 && i < level.upgradeTokens.size() && i < level.upgradeOdds.size(); ++i) {
      const TTokenDefinition* token = tokens.At(tokens.IndexOf(level.upgradeTokens[i]));
      if (token && token->type == kTokenCharge && level.upgradeOdds[i] > 0 && !ExcludedWhenRelaxed(*token, relaxed)) {
        possible.insert(token->chargetype);
      }
    }

    size_t slot = 0;
    for (const TString& id : level.upgradeNames) {
      if (slot >= kUpgradeSlots) break;
      const TUpgradeDefinition* upgrade = m_tables.upgrades.Find(id);
      if (!upgrade || (relaxed && upgrade->nonrelax)) continue;
      ++slot;
      if (possible.count(upgrade->chargetype) != 0) continue;
      bool listed = false;
      for (size_t i = 0; i < level.upgradeTokens.size(); ++i) {
        const TTokenDefinition* token = tokens.At(tokens.IndexOf(level.upgradeTokens[i]));
        listed = listed || (token && token->type == kTokenCharge && token->chargetype == upgrade->chargetype &&
                            !ExcludedWhenRelaxed(*token, relaxed));
      }
      const char* why = !listed                     ? "the level deals no charge token of that type"
                        : level.activeUpgrades <= 0 ? "\"active\" is 0, so its charge token is never drawn"
                                                    : "its charge token is drawn with odds 0";
      m_faults.Add("level '%s'%s: the slot of upgrade '%s' may never charge: %s", Text(level.name),
                   relaxed ? " (relaxed)" : "", Text(id), why);
    }
  }

  // The music table follows aliases to the end, the sound table a few
  // steps: a cycle plays nothing, silently.
  void CheckAliases(const char* kind, const TIdFileTable& table) {
    for (const auto& [id, target] : table.Aliases()) {
      std::set<TString> seen = {id};
      TString current = target;
      bool cycle = false;
      for (auto next = table.Aliases().find(current); next != table.Aliases().end();
           next = table.Aliases().find(current)) {
        if (!seen.insert(current).second) {
          cycle = true;
          break;
        }
        current = next->second;
      }
      if (cycle) {
        m_faults.Add("%s id '%s': its aliases go round in a cycle", kind, Text(id));
      } else if (!table.HasFiles(current)) {
        m_faults.Add("%s id '%s' is an alias of '%s', which has no files", kind, Text(id), Text(current));
      }
    }
    for (const auto& [id, files] : table.Files()) {
      for (const TString& file : files) {
        // The music table asks for the file with "?group=1"; the name is
        // the same.
        if (!HasFile(file))
          m_faults.Add("%s id '%s' names the file '%s', which is missing", kind, Text(id), Text(file));
      }
    }
  }

  static bool Plays(const TIdFileTable& table, const TString& id) {
    return table.HasFiles(id) || (table.IsAlias(id) && table.HasFiles(table.Resolve(id, "content")));
  }

  void CheckSoundIds() {
    for (const char* id : kSoundIds) {
      if (!Plays(m_sounds, id)) m_faults.Add("sound id '%s', which the game plays, is not in %s", id, kSoundFile);
    }
    // The claw's own click, only where there is a claw to use.
    if (m_tables.upgrades.Find("claw") && !Plays(m_sounds, "UPGRADECLICK-claw")) {
      m_faults.Add("sound id 'UPGRADECLICK-claw', which the claw plays, is not in %s", kSoundFile);
    }
    for (const char* id : kMusicIds) {
      if (!Plays(m_music, id)) m_faults.Add("music id '%s', which the game plays, is not in %s", id, kMusicFile);
    }
    for (const TString& id : ScriptCalls("PlaySound")) {
      if (!Plays(m_sounds, id)) {
        m_faults.Add("sound id '%s', which a script plays, is not in %s", Text(id), kSoundFile);
      }
    }
    // A level's own music attribute falls back to "PLAYLEVEL-<name>" and
    // "PLAYLEVEL": a name that is in neither table is probably a slip.
    for (const auto& level : m_levels) {
      if (level->music.NotEmpty() && !m_music.HasFiles(level->music) && !m_music.IsAlias(level->music)) {
        std::printf("  warning: level %s: its music '%s' is no music id; it plays %s\n", Text(level->name),
                    Text(level->music),
                    m_music.HasFiles(TString("PLAYLEVEL-") + level->name) ? "PLAYLEVEL-<level>" : "PLAYLEVEL");
      }
    }
  }

  // A tip id without a popup is skipped without a word. The tips the code
  // asks for by a fixed id must have one. The families it asks for per
  // upgrade, token and component kind (and the plain "firstchargefull",
  // which "firstchargefull-<upgrade>" says better) are the content's to
  // show or leave silent, so that a new player is not met by a tip for every
  // thing at once; a popup of such a family must name something the data
  // has, or it is a misspelt tip that never shows.
  void CheckTips() {
    std::set<TString> ids(std::begin(kTipIds), std::end(kTipIds));
    for (const char* function : {"ShowTip", "ShowPopup", "Ask", "AskToQuit"}) {
      for (const TString& id : ScriptCalls(function)) ids.insert(id);
    }
    for (const TString& id : ids) {
      if (m_popups.count(id) == 0) m_faults.Add("tip '%s' has no popup in %s", Text(id), kPopupFile);
    }
    std::set<TString> asked;
    for (const auto& level : m_levels) {
      for (const TString& name : level->upgradeNames) {
        asked.insert(TString("upgradetip-") + name);
        if (m_tables.upgrades.Find(name)) asked.insert(TString("firstchargefull-") + name);
      }
      for (const TString& name : level->tokenNames) asked.insert(TString("tokentip-") + name);
    }
    for (int32_t kind = 0; kind < m_tables.tokens.Size(); ++kind) {
      const TTokenDefinition& token = *m_tables.tokens.At(kind);
      if (token.type == kTokenComponent) asked.insert(TString("firstmatch-") + token.name);
    }
    for (const char* component : kComponentNames) asked.insert(TString("firstmatch-component-") + component);
    static constexpr const char* kFamilies[] = {"upgradetip-", "firstchargefull-", "tokentip-", "firstmatch-component-"};
    for (const auto& [id, popup] : m_popups) {
      const std::string text = id.CStr();
      const bool family = std::any_of(std::begin(kFamilies), std::end(kFamilies),
                                      [&](const char* prefix) { return text.rfind(prefix, 0) == 0; });
      if (family && asked.count(id) == 0 && ids.count(id) == 0) {
        m_faults.Add("popup '%s' in %s is a tip the game never asks for", Text(id), kPopupFile);
      }
    }
  }

  void CheckTokenFiles() {
    for (int32_t kind = 0; kind < m_tables.tokens.Size(); ++kind) {
      const TTokenDefinition& token = *m_tables.tokens.At(kind);
      const TString what = TString::Format("token '%s'", Text(token.name));
      if (token.sprite.IsEmpty()) {
        m_faults.Add("%s has no sprite", Text(what));
      } else {
        CheckPicture(what, token.sprite, {"main"});
      }
      if (token.poof.NotEmpty() && !HasFile(token.poof)) {
        m_faults.Add("%s: its poof script '%s' is missing", Text(what), Text(token.poof));
      }
    }
  }

  void CheckFixedFiles() {
    for (const TFixedPicture& picture : kFixedPictures) {
      CheckPicture("the game", picture.name, picture.animations, picture.still);
    }
    for (const char* name : kFixedFiles) {
      if (!HasFile(name)) m_faults.Add("the game opens '%s', which is missing", name);
    }
  }

  void CheckUpgradeFiles() {
    for (const auto& [id, upgrade] : m_tables.upgrades.All()) {
      const TString what = TString::Format("upgrade '%s'", Text(id));
      if (upgrade.cursor.NotEmpty()) CheckPicture(what, upgrade.cursor, {"main"}, true);
      if (upgrade.invbaricon.IsEmpty()) {
        m_faults.Add("%s has no inventory icon (invbaricon)", Text(what));
      } else {
        CheckPicture(what, upgrade.invbaricon, {});
      }
      for (const TString& label : {upgrade.name, upgrade.description, upgrade.use}) CheckLabel(what, label);
    }
  }

  void CheckLevelFiles() {
    for (const auto& level : m_levels) {
      const TString what = TString::Format("level '%s'", Text(level->name));
      for (const TString& picture : {level->bg, level->image}) {
        if (picture.NotEmpty()) CheckPicture(what, picture, {});
      }
    }
  }

  void CheckPlans() {
    for (int32_t i = 0; i < m_tables.plans.Size(); ++i) {
      const TPlanDefinition& plan = *m_tables.plans.At(i);
      if (plan.name.IsEmpty()) continue;
      const TString what = TString::Format("plan '%s'", Text(plan.name));
      if (plan.description == RE50::TStringTable::kMissingText) {
        m_faults.Add("%s: its description's label is not in strings.xml", Text(what));
      }
      // Without Flash the comic is its picture, opened by the name as
      // written: a name without ".jpg" finds nothing.
      const std::string comic = plan.comicpic.CStr();
      if (comic.empty()) {
        m_faults.Add("%s has no comic picture (comicpic)", Text(what));
      } else if (!EndsWith(comic, ".jpg")) {
        m_faults.Add("%s: its comic picture '%s' does not end in \".jpg\"", Text(what), comic.c_str());
      } else if (!HasFile(plan.comicpic)) {
        m_faults.Add("%s: its comic picture '%s' is missing", Text(what), comic.c_str());
      }
      for (const TString& unlock : plan.unlocks) {
        if (!m_tables.plans.FindPlan(unlock))
          m_faults.Add("%s unlocks '%s', which is no plan", Text(what), Text(unlock));
      }
      for (const TPlanPart& part : plan.parts) {
        const TString partWhat = TString::Format("%s, part '%s'", Text(what), Text(part.id));
        CheckLabel(partWhat, part.name);
        for (int32_t art = 0; art < TPlanPart::kArtCount; ++art) {
          if (part.art[art].IsEmpty()) {
            m_faults.Add("%s has no \"%s\" picture", Text(partWhat), TPlanPart::kArtNames[static_cast<size_t>(art)]);
          } else {
            CheckPicture(partWhat, part.art[art], {});
          }
        }
        if (part.platformArt.NotEmpty()) CheckPicture(partWhat, part.platformArt, {});
      }
    }
  }

  void CheckPopups() {
    for (const auto& [id, popup] : m_popups) {
      const TString what = TString::Format("popup '%s'", Text(id));
      for (const TString& label : {popup.title, popup.msg, popup.label1, popup.label2, popup.label3}) {
        if (label.NotEmpty()) CheckLabel(what, label);
      }
      for (const TString& link : {popup.next, popup.prev}) {
        if (link.NotEmpty() && m_popups.count(link) == 0) {
          m_faults.Add("%s links to '%s', which is no popup", Text(what), Text(link));
        }
      }
      if (popup.image.NotEmpty()) CheckPicture(what, popup.image, {});
    }
  }

  // Labels written literally in the scripts: "label = ..." of a window
  // table and the texts fetched with GetString. Labels made at run time are
  // left to the headless opening of the screens.
  void CheckScriptLabels() {
    static const std::regex kLabel(R"((?:\blabel\d?\s*=\s*|GetString\s*\(\s*)["']([^"'#][^"']*)["'])");
    for (const auto& [script, text] : Scripts()) {
      for (std::sregex_iterator match(text.begin(), text.end(), kLabel), end; match != end; ++match) {
        // A text field's label is its first text as written.
        if (TableType(text, static_cast<size_t>(match->position(0))) == "TextEdit") continue;
        CheckLabel(TString::Format("script %s", script.c_str()), (*match)[1].str().c_str());
      }
    }
  }

  // The name before the "{" of the innermost table around position at
  // ("MenuButton" for "MenuButton{ label = ... }"); empty when there is none.
  static std::string TableType(const std::string& text, size_t at) {
    int depth = 0;
    while (at-- > 0) {
      if (text[at] == '}') {
        ++depth;
      } else if (text[at] == '{' && depth-- == 0) {
        size_t end = at;
        while (end > 0 && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
        size_t begin = end;
        while (begin > 0 && (std::isalnum(static_cast<unsigned char>(text[begin - 1])) || text[begin - 1] == '_')) {
          --begin;
        }
        return text.substr(begin, end - begin);
      }
    }
    return std::string();
  }

  // The first literal argument of every call of the function in the
  // scripts.
  std::set<TString> ScriptCalls(const char* function) {
    const std::regex call(std::string("\\b") + function + R"(\s*\(\s*["']([^"']+)["'])");
    std::set<TString> ids;
    for (const auto& [script, text] : Scripts()) {
      for (std::sregex_iterator match(text.begin(), text.end(), call), end; match != end; ++match) {
        ids.insert((*match)[1].str().c_str());
      }
    }
    return ids;
  }

  const std::map<std::string, std::string>& Scripts() {
    if (!m_scriptTexts.empty() || m_scripts.empty()) return m_scriptTexts;
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator it(m_scripts, error), end; !error && it != end;
         it.increment(error)) {
      if (!it->is_regular_file() || it->path().extension() != ".lua") continue;
      std::ifstream file(it->path());
      std::ostringstream text;
      text << file.rdbuf();
      m_scriptTexts[std::filesystem::relative(it->path(), m_scripts.parent_path()).string()] = text.str();
    }
    return m_scriptTexts;
  }

  void CheckLabel(const TString& what, const TString& label) {
    // "#" begins literal text; an empty label shows nothing on purpose.
    if (label.IsEmpty() || label.CStr()[0] == '#') return;
    m_labelsLooked.insert(label);
    if (!m_tables.strings || !m_tables.strings->Has(label)) {
      m_faults.Add("%s: the label '%s' is not in strings.xml (it shows \"%s\")", Text(what), Text(label),
                   RE50::TStringTable::kMissingText);
    }
  }

  bool HasFile(const TString& name) {
    m_filesLooked.insert(name);
    return RE50::ResolveAssetFile(name).NotEmpty();
  }

  // A picture by asset name as the game asks for it; an animation
  // definition must hold the animations the game plays on it and its sheet.
  void CheckPicture(const TString& what, const TString& name, const std::vector<const char*>& animations,
                    bool stillServes = false) {
    m_filesLooked.insert(name);
    const TString file = RE50::ResolveAssetFile(name);
    if (file.IsEmpty()) {
      m_faults.Add("%s: the picture '%s' is missing", Text(what), Text(name));
      return;
    }
    if (!EndsWith(file.CStr(), ".xml")) {
      // A binary ".anm" is read only when the setting "animreadoldscript"
      // is on; the game's own content has none.
      if (!animations.empty() && !stillServes) {
        m_faults.Add("%s: '%s' is a still picture; the game plays the animation%s", Text(what), Text(name),
                     animations.size() == 1 ? " \"main\" on it" : "s on it");
      }
      return;
    }
    // Read by the engine's own reader, which also decides what counts as
    // the same timeline name.
    RE50::TAnimatedTexture texture(name);
    if (!texture.ReadDefinition(file)) {
      m_faults.Add("%s: '%s' is no animation definition the game can read", Text(what), Text(file));
      return;
    }
    const RE50::TAnimatedTextureData& data = texture.Data();
    for (const char* animation : animations) {
      if (data.animations.count(animation) == 0) {
        m_faults.Add("%s: '%s' has no animation \"%s\", which the game plays", Text(what), Text(file), animation);
      }
    }
    // The sheet is looked for beside the definition first, then by its name.
    const std::string path = file.CStr();
    const size_t slash = path.rfind('/');
    const TString beside = TString(path.substr(0, slash == std::string::npos ? 0 : slash + 1).c_str()) + data.imageName;
    if (data.imageName.NotEmpty() && !HasFile(beside) && !HasFile(data.imageName)) {
      m_faults.Add("%s: the sheet '%s' of '%s' is missing", Text(what), Text(data.imageName), Text(file));
    }
  }

  const TContentTables& m_tables;
  TFaultList& m_faults;
  TIdFileTable m_sounds;
  TIdFileTable m_music;
  std::map<TString, TPopupRequest> m_popups;
  std::vector<std::unique_ptr<TLevelDefinition>> m_levels;
  std::filesystem::path m_scripts;
  std::map<std::string, std::string> m_scriptTexts;
  std::set<TString> m_filesLooked;
  std::set<TString> m_labelsLooked;
};

}  // namespace

void CheckContent(const TContentTables& tables, TFaultList& faults) {
  TContentChecker checker(tables, faults);
  checker.ReadData();
  if (!checker.IndexFolder()) return;
  checker.CheckAll();
}

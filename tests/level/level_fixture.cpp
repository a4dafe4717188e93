/*
 * Builds the level-screen test fixture. Before the engine starts, it writes sound, music, upgrade,
 * token, level and plan data files into the assets folder. SetUp loads those tables, resets plan
 * progress, fixes the session's plan, lives and mode, registers the recording HUD widget types and
 * replaces SendGameMessage with a Lua recorder. Open then pushes a modal, runs a screen script
 * built from optional parts and finds its Gamescreen, which Tick, Deliver and Sent drive and
 * observe. TearDown pops any open modal and destroys the tables in the reverse of their load
 * order.
 */
#include "tests/level/level_fixture.h"

#include <lua5.1/lauxlib.h>

#include <algorithm>
#include <cstdlib>

#include "core/ui/modal_window.h"
#include "core/ui/window_manager.h"
#include "core/ui/window_script.h"
#include "game/audio/music_table.h"
#include "game/audio/sound_table.h"
#include "game/board/board_speeds.h"
#include "game/board/gameboard.h"
#include "game/data/level_table.h"
#include "game/data/plan_table.h"
#include "game/data/player_data.h"
#include "game/data/token_table.h"
#include "game/data/upgrade_table.h"
#include "game/session/game_session.h"
#include "game/ui/game_message.h"

namespace RE50 {

// Static, so one log per widget class is shared by every screen a case opens; SetUp clears both so
// each case starts empty.
TMessageLog TRecTopBar::log;
TMessageLog TRecInventoryBar::log;

void TMessageLog::Note(TMessage* message) {
  // Only general game messages are noted. For example, "set-lives" with value 3, value2 0 and an
  // empty text2 is stored as "set-lives(3,0;)".
  if (const TGeneralMsg* general = CastToGeneralMsg(message)) {
    seen.push_back(std::string(general->text.CStr()) + "(" + std::to_string(general->value) + "," +
                   std::to_string(general->value2) + ";" + general->text2.CStr() + ")");
  }
}

int TMessageLog::Count(const std::string& entry) const {
  return static_cast<int>(std::count(seen.begin(), seen.end(), entry));
}

int TMessageLog::CountNamed(const std::string& name) const {
  // rfind at position 0 is a prefix test, and the appended "(" keeps "set-tiles" from also
  // matching a longer name that starts with it.
  return static_cast<int>(std::count_if(seen.begin(), seen.end(),
                                        [&](const std::string& s) { return s.rfind(name + "(", 0) == 0; }));
}

// Walks from the newest entry backwards and returns an empty string when no entry has the name.
std::string TMessageLog::Last(const std::string& name) const {
  for (auto it = seen.rbegin(); it != seen.rend(); ++it) {
    if (it->rfind(name + "(", 0) == 0) return *it;
  }
  return "";
}

bool TRecTopBar::OnMessage(TMessage* message) {
  // Noted before the base widget handles it, so a message is logged whether or not the widget
  // consumes it.
  log.Note(message);
  return TWidgetTopBar::OnMessage(message);
}

bool TRecInventoryBar::OnMessage(TMessage* message) {
  log.Note(message);
  return TInventoryBar::OnMessage(message);
}

namespace {

constexpr const char* kSoundIds[] = {
    "POPUP-IN",         "POPUP-OUT",     "LEVEL-END-POSITIVE", "LEVEL-END-NEGATIVE", "TIME-ALMOST-UP",
    "TIME-ALMOST-UP-LOOP", "OUT-OF-TIME", "SHUFFLE",           "UPGRADE-DENIED",     "UPGRADEON",
    "UPGRADEON-bomb",   "LIFE-BONUS-TOKEN", "BUTTON-CLICK"};

constexpr const char* kUpgrades = R"(<upgrades>
  <upgrade id="hammer" cursor="cursor/hammer" invbaricon="pic.png"/>
  <upgrade id="clock" invbaricon="pic.png" var1="15" nonrelax="1"/>
  <upgrade id="bomb" cursor="cursor/bomb" invbaricon="pic.png" var1="1.5"/>
  <upgrade id="freezeray" invbaricon="pic.png" var1="3"/>
  <upgrade id="goggles" invbaricon="pic.png"/>
  <upgrade id="laser" invbaricon="pic.png"/>
  <upgrade id="blackhole" invbaricon="pic.png"/>
  <upgrade id="twin" chargetype="hammer" invbaricon="pic.png"/>
</upgrades>)";

constexpr const char* kTokens = R"(<tokens>
  <token name="a" type="component" component="chemical" sprite="tokens/a"/>
  <token name="b" type="component" component="monster" sprite="tokens/b"/>
  <token name="c" type="component" component="coins" sprite="tokens/c"/>
  <token name="hammercharge" type="charge" chargetype="hammer" chargepoints="100" sprite="tokens/h"/>
  <token name="bonus" type="blank" sprite="tokens/x"/>
</tokens>)";

// The screen's parts; `without` leaves some out.
std::string ScreenScript(const std::string& without) {
  // A substring test, so several part names can be joined in one `without` string; each key found
  // there turns its part into an empty string.
  auto part = [&](const char* key, const std::string& text) {
    return without.find(key) == std::string::npos ? text : std::string();
  };
  return "MakeDialog{ Gamescreen{ name='gamescreen', w=800, h=600, " +
         part("gameboard", "Gameboard{ name='gameboard', entrytime=0 },") +
         part("upgradeeffects", "UpgradeEffects{ name='upgradeeffects', w=800, h=600 },") +
         part("topbar",
              "RecTopBar{ w=800, h=72,"
              " Window{ name='sparkle-lives', x=60, y=28, w=8, h=8 },"
              " Window{ name='sparkle-chemical', x=280, y=28, w=8, h=8 },"
              " Window{ name='sparkle-monster', x=366, y=28, w=8, h=8 },"
              " Window{ name='sparkle-coins', x=538, y=28, w=8, h=8 },"
              " Window{ name='sparkle-tiles', x=630, y=28, w=8, h=8 },"
              " Window{ name='sparkle-time', x=744, y=32, w=8, h=8 } },") +
         part("invbar",
              "RecInventoryBar{ x=10, y=520, w=280, h=70,"
              " Window{ name='sparkle-inv-0', x=16, y=16, w=8, h=8 },"
              " Window{ name='sparkle-inv-1', x=56, y=16, w=8, h=8 } },") +
         part("vxm", "AnimSprite{ name='vxm', x=90, y=200, animations={ { key='idle', texture='pic.png', default='1' } } },") +
         " } }";
}

}  // namespace

void LevelTest::BeforeEngine() {
  PopupTest::BeforeEngine();
  std::string sounds = "<sounds>";
  // Every id gets the same tone file, so any of these sounds the level plays can be found in the
  // table.
  for (const char* id : kSoundIds) sounds += std::string("<s id='") + id + "'><f file='tone.ogg'/></s>";
  WriteFile(AssetsFolder() / "data" / "sounddata.xml", sounds + "</sounds>");
  WriteFile(AssetsFolder() / "data" / "musicdata.xml",
            "<music><key id='PLAYLEVEL'><file file='tone.ogg'/></key><key id='PLAYLEVEL-named'><file file='tone.ogg'/>"
            "</key><key id='GAME_WIN'><file file='tone.ogg'/></key><key id='GAME_FAIL'><file file='tone.ogg'/></key>"
            "<key id='lairtune'><file file='tone.ogg'/></key></music>");
  WriteFile(AssetsFolder() / "data" / "upgradedata.xml", kUpgrades);
  WriteFile(AssetsFolder() / "data" / "tokens.xml", kTokens);
  // `levels` is filled by the derived case's constructor, which has run by the time this is
  // called, so its definitions land in the file.
  WriteFile(AssetsFolder() / "data" / "leveldata.xml", "<levels>" + levels + "</levels>");
  WriteFile(AssetsFolder() / "data" / "plandata.xml",
            "<plans><plan id='plan1' default='1' lives='3'><levels><level>first</level><level>second</level>"
            "<level>third</level></levels><parts/><unlocks/></plan>"
            "<plan id='empty' lives='3'><levels/><parts/><unlocks/></plan></plans>");
}

void LevelTest::SetUp() {
  PopupTest::SetUp();
  // A fixed seed makes the board's random fills repeat from run to run.
  std::srand(11);
  ResetBoardSpeeds();
  TTokenTable::Load("data/tokens.xml");
  TUpgradeTable::Load("data/upgradedata.xml");
  TLevelTable::Create("data/leveldata.xml");
  TPlanTable::Load("data/plandata.xml", nullptr);
  TMusicTable::Load("data/musicdata.xml");
  for (int32_t i = 0; i < GetPlanTable()->Size(); ++i) GetPlanTable()->At(i)->ResetProgress();
  GetGameSession()->SetCurrentPlan("plan1");
  GetPlayerData()->SetLives(3);
  GetPlayerData()->SetRelaxed(false);
  // Must be registered before Open, since the screen script names RecTopBar and RecInventoryBar.
  Manager().RegisterWindowType("RecTopBar", &TRecTopBar::Create);
  Manager().RegisterWindowType("RecInventoryBar", &TRecInventoryBar::Create);
  // Each text is appended with a trailing ";", so two sends read "a;b;" and none reads "".
  Lua("gSent = '' function SendGameMessage(text) gSent = gSent .. text .. ';' end");
  TRecTopBar::log.Clear();
  TRecInventoryBar::log.Clear();
}

void LevelTest::TearDown() {
  // Cases that pop the modal themselves set `modal` to null, so it is not popped twice here.
  if (modal != nullptr) Manager().DoPopModal(modal->GetName());
  // One step after the pop, before the tables the screen read from are destroyed.
  Step(16);
  DestroyMusicTable();
  DestroyPlanTable();
  DestroyLevelTable();
  DestroyUpgradeTable();
  DestroyTokenTable();
  PopupTest::TearDown();
}

TGamescreen* LevelTest::Open(const std::string& levelName, const std::string& without) {
  GetGameSession()->SetCurrentLevel(levelName.c_str());
  // Kept in `modal` so TearDown can pop it by name.
  modal = new TModalWindow("level");
  Manager().PushModal(modal);
  Manager().RunScriptOnWindow(modal, ScreenScript(without).c_str());
  screen = CastToGamescreen(modal->FindChild("gamescreen"));
  // EXPECT rather than ASSERT, so a null screen is still returned and the caller's own check
  // fails.
  EXPECT_NE(screen, nullptr);
  return screen;
}

void LevelTest::Tick(uint32_t ms) {
  // Rounds up to whole 16 ms steps: Tick(20) makes two steps, 32 ms in all, and Tick(0) makes
  // none.
  for (uint32_t passed = 0; passed < ms; passed += 16) Step(16);
}

void LevelTest::Deliver(const char* text, int32_t value, int32_t value2, const std::string& text2) {
  // Goes through the window system's delivery to the screen, unlike calling the screen's OnMessage
  // directly.
  TWindow::DeliverMessage(screen, CreateGeneralMsg(text, value, value2, text2.c_str()));
}

std::string LevelTest::Sent() { return LuaGlobalText("gSent"); }

TPlanDefinition* LevelTest::Plan() { return GetPlanTable()->FindPlan("plan1"); }

// Null until Open has found a screen.
TGameboard* LevelTest::Board() { return screen != nullptr ? screen->GetBoard() : nullptr; }

}  // namespace RE50

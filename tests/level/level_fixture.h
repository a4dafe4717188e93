#pragma once
#include <memory>
#include <string>
#include <vector>

#include "game/hud/top_bar.h"
#include "game/level/gamescreen.h"
#include "game/level/inventory_bar.h"
#include "tests/popup/popup_fixture.h"

class TGameboard;
class TPlanDefinition;

namespace RE50 {

class TModalWindow;

// Each game message that reaches a recording HUD widget, as "name(value,
// value2;text2)".
struct TMessageLog {
  std::vector<std::string> seen;
  void Note(TMessage* message);
  int Count(const std::string& entry) const;
  // Entries whose name is the text.
  int CountNamed(const std::string& name) const;
  std::string Last(const std::string& name) const;
  void Clear() { seen.clear(); }
};

// The real widgets with every game message they are offered noted first.
class TRecTopBar : public TWidgetTopBar {
 public:
  static TWindow* Create() { return new TRecTopBar(); }
  bool OnMessage(TMessage* message) override;
  static TMessageLog log;
};

class TRecInventoryBar : public TInventoryBar {
 public:
  static TWindow* Create() { return new TRecInventoryBar(); }
  bool OnMessage(TMessage* message) override;
  static TMessageLog log;
};

// The level screen over the game's popups fixture: the game's data tables
// written by the case (tokens a, b, c, a charge token per upgrade, the
// upgrades hammer, clock (not for relaxed play), bomb, freezeray, goggles,
// laser, blackhole, levels and a plan of them), the session's current plan
// and level, and a screen made by a level table as a screen script would:
// a Gamescreen with a real board ("entrytime" 0), the recording top bar and
// inventory bar, the overlay and "vxm". SendGameMessage is recorded in the
// Lua global gSent. The clock is moved by hand and srand is fixed.
class LevelTest : public PopupTest {
 protected:
  // Level definitions (the children of "levels") the case adds.
  std::string levels;

  void BeforeEngine() override;
  void SetUp() override;
  void TearDown() override;

  // Makes the screen of the level (made current first); the parts named in
  // `without` are left out ("vxm", "upgradeeffects", "gameboard", "topbar",
  // "invbar").
  TGamescreen* Open(const std::string& levelName, const std::string& without = "");
  // Steps of 16 ms until ms have passed.
  void Tick(uint32_t ms);
  void Deliver(const char* text, int32_t value = 0, int32_t value2 = 0, const std::string& text2 = "");
  // The SendGameMessage texts seen, joined by ";".
  std::string Sent();
  TPlanDefinition* Plan();
  TGameboard* Board();

  TModalWindow* modal = nullptr;
  TGamescreen* screen = nullptr;
};

}  // namespace RE50

// The screens' cases fail on a Lua error in the game's scripts, in either
// form the engine logs one: "Lua error: " from a screen's coroutine that
// dies or from the message handler of a protected call, "Lua Error: " from
// text run with DoLuaString. The check once looked for the second form only
// and let an error in a screen's own script pass.
#include <functional>
#include <string>
#include <vector>

#include "core/ui/window_script.h"
#include "tests/game_screens/screens_fixture.h"

namespace RE50 {
namespace {

class LuaErrorCheckTest : public ScreensTest {
 protected:
  void BeforeEngine() override {
    ScreensTest::BeforeEngine();
    WriteFile(AssetsFolder() / "scripts" / "zzfaulty.lua", "error('faulty screen')\n");
  }
};

TEST_F(LuaErrorCheckTest, EitherFormIsTaken) {
  struct TCase {
    const char* what;
    std::function<void()> run;
    const char* line;
  };
  const TCase cases[] = {
      {"a screen script that fails", [&] { StartScript("DoModal('scripts/zzfaulty.lua')"); },
       "Lua error: scripts/zzfaulty.lua:1: faulty screen"},
      {"a screen's coroutine that dies", [&] { StartScript("error('dead coroutine')"); }, "Lua error: "},
      {"a protected call", [&] { Manager().GetScript()->DoMainLuaString("error('protected call')"); },
       "Lua error: "},
      {"text that does not parse", [&] { Manager().GetScript()->DoLuaString("x ="); }, "Lua Error: "},
  };
  for (const TCase& c : cases) {
    c.run();
    for (int i = 0; i < 3; ++i) Frame();
    const std::vector<std::string> errors = TakeLuaErrors();
    ASSERT_EQ(errors.size(), 1u) << c.what;
    EXPECT_NE(errors[0].find(c.line), std::string::npos) << c.what << ": " << errors[0];
  }
}

}  // namespace
}  // namespace RE50

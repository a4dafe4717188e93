// Game messages: the record, casts, delivery to the script and the
// SendModalMessage global that screens bind.
#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>

#include <algorithm>
#include <string>

#include "core/lua/lua_binding.h"
#include "core/ui/window_manager.h"
#include "game/ui/game_message.h"
#include "tests/ui/widget_harness.h"

namespace RE50 {
namespace {

// Fixture over the widget harness that adds an exact-line lookup in its journal and a runner for
// Lua code on the harness's Lua state.
class GameMessageTest : public WidgetTest {
 protected:
  bool JournalHas(const std::string& line) {
    return std::find(Journal().begin(), Journal().end(), line) != Journal().end();
  }
  void RunLua(const std::string& code) {
    // On failure, luaL_dostring leaves the error message on top of the stack, so it is printed
    // next to the code that failed.
    ASSERT_EQ(luaL_dostring(L(), code.c_str()), 0) << code << ": " << lua_tostring(L(), -1);
  }
};

// The cast goes by class, not by name: a plain TMessage named "TGeneralMsg" and a modal message
// both give null, as does null itself.
TEST_F(GameMessageTest, CastsKnowTheGameMessageOnly) {
  TGeneralMsg* general = CreateGeneralMsg("set-score", 5, 6, "x");
  TModalMsg* modal = CreateModalMsg("m", 1, 2);
  TMessage plain(kGeneric, "TGeneralMsg", nullptr);
  EXPECT_EQ(CastToGeneralMsg(general), general);
  EXPECT_EQ(CastToGeneralMsg(modal), nullptr);
  EXPECT_EQ(CastToGeneralMsg(&plain), nullptr);
  EXPECT_EQ(CastToGeneralMsg(nullptr), nullptr);
  EXPECT_STREQ(general->name.CStr(), "TGeneralMsg");
  EXPECT_STREQ(modal->name.CStr(), "TModalMsg");
  EXPECT_EQ(general->type, kGeneric);
  EXPECT_EQ(general->target, nullptr);
  // ORing the four coordinates gives 0 only if each one is 0.
  EXPECT_EQ(general->point.x | general->point.y | general->point2.x | general->point2.y, 0);
  EXPECT_EQ(general->value2, 6);
  EXPECT_STREQ(general->text2.CStr(), "x");
  EXPECT_TRUE(general->IsA(&TMessage::ClassId));
  // Create hands back a base TMessage pointer that the cast still recognises as a game message.
  TMessage* made = TGeneralMsg::Create();
  EXPECT_NE(CastToGeneralMsg(made), nullptr);
  delete made;
  delete general;
  delete modal;
}

TEST_F(GameMessageTest, AnUnhandledGameMessageTravelsToTheScript) {
  TRecWindow* parent = AddRec(&Screen(), "parent");
  TRecWindow* child = AddRec(parent, "child");
  // ASan sees a second free or a leak on either road.
  SendGeneralMsg(child, "gs-nothing", 1);
  // Neither window takes the first message, so it passes from child to parent, and both journal
  // it.
  EXPECT_TRUE(JournalHas("child OnMessage 0:TGeneralMsg"));
  EXPECT_TRUE(JournalHas("parent OnMessage 0:TGeneralMsg"));
  // From here the child takes messages, so the second send ends at the child.
  child->answers["OnMessage"] = true;
  SendGeneralMsg(child, "gs-taken", 2);
}

// A screen that journals the game messages it gets.
class TModalScreen : public TModalWindow {
 public:
  explicit TModalScreen(const char* name) : TModalWindow(name) {}
  // Journals game messages as "<name> got <text> <value>" and takes them; any other message goes
  // to the modal window's own handling.
  bool OnMessage(TMessage* message) override {
    if (TGeneralMsg* msg = CastToGeneralMsg(message)) {
      Journal().push_back(GetName().CStr() + std::string(" got ") + msg->text.CStr() + " " +
                          std::to_string(msg->value));
      return true;
    }
    return TModalWindow::OnMessage(message);
  }
};

TEST_F(GameMessageTest, SendModalMessageSpeaksToTheNewestScreenAndLogsWhenItIsGone) {
  auto* first = new TModalScreen("first");
  Manager().PushModal(first);
  // Each registration rebinds the global to its screen, so after the second one only "second"
  // hears it.
  RegisterSendModalMessage(L(), first);
  auto* second = new TModalScreen("second");
  Manager().PushModal(second);
  RegisterSendModalMessage(L(), second);
  RunLua("SendModalMessage('part-bought', 3)");
  EXPECT_TRUE(JournalHas("second got part-bought 3"));
  EXPECT_FALSE(JournalHas("first got part-bought 3"));

  // A copy of the function outlives the global, so it can still be called once its screen is gone.
  RunLua("keptSend = SendModalMessage");
  Manager().PopModal();
  Frame();
  // Popping the screen and running a frame clears the global to nil.
  EXPECT_EQ(LuaGlobalText("SendModalMessage"), "nil");
  RunLua("keptSend('late', 1)");
  EXPECT_FALSE(JournalHas("second got late 1"));
  const auto log = Log();
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& line) {
    return line.find("SendModalMessage called after its window was destroyed") != std::string::npos;
  }));
  Manager().PopModal();
  Frame();
}

}  // namespace
}  // namespace RE50

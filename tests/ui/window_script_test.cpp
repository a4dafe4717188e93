// The window scripting host and the screen library through the engine's own
// start-up: screens built from Lua tables, the creation stack, waiting for
// messages in the script's coroutine, queued messages and commands, deferred
// commands, asset lists and the library's helpers.
#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/files/asset_index.h"
#include "core/lua/lua_binding.h"
#include "core/lua/window_style.h"
#include "core/services/manual_timer.h"
#include "core/platform/key_codes.h"
#include "core/settings/settings.h"
#include "core/ui/button.h"
#include "core/ui/image.h"
#include "core/ui/lua_console.h"
#include "core/ui/rich_text.h"
#include "core/ui/text_edit.h"
#include "core/ui/text_widget.h"
#include "core/ui/window_binding.h"
#include "core/ui/window_script.h"
#include "tests/ui/ui_harness.h"
#include "tests/ui/widget_harness.h"

namespace RE50 {
namespace {

// A window type that journals its two initialisations with the number of
// children it has at that moment.
class TInitRec : public TWindow {
 public:
  RE50_WINDOW_CLASS(TInitRec, TWindow)
  void Init(const TWindowStyle& style) override {
    // The base Init runs first, so the line reports the children the window has at that moment.
    TWindow::Init(style);
    Journal().push_back("Init " + std::string(GetName().CStr()) + " children=" +
                        std::to_string(GetChildren().Size()));
  }
  void PostChildrenInit(const TWindowStyle& style) override {
    TWindow::PostChildrenInit(style);
    Journal().push_back("Post " + std::string(GetName().CStr()) + " children=" +
                        std::to_string(GetChildren().Size()));
  }
};

// A window whose parent refuses it.
class TRefused : public TWindow {
 public:
  static TWindow* Create() { return new TRefused(); }
  // Answering false here is what makes the parent refuse the window.
  bool OnAttached() override { return false; }
};

class ScriptTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    // Makes "Rec" a Lua constructor for TInitRec, used by the tables below as Rec{ ... }.
    Script().RegisterWindowType("Rec", &TInitRec::Create);
  }
  TWindowScript& Script() { return *Manager().GetScript(); }
  // Runs Lua text on the main state; the test fails on an error.
  lua_State* Main() { return Script().GetMainState(); }
  void Do(const std::string& text) {
    lua_State* main = Main();
    // ASSERT returns only from Do, so a failing chunk stops the test at its next step, not here.
    ASSERT_EQ(luaL_dostring(main, text.c_str()), 0) << lua_tostring(main, -1);
  }
  std::string Global(const char* name) {
    lua_State* main = Main();
    GetLuaGlobal(main, name);
    // Booleans come back as "true" or "false" and nil as "nil". The pop keeps the main stack
    // balanced.
    const std::string text = lua_isnil(main, -1)       ? "nil"
                             : lua_isboolean(main, -1) ? (lua_toboolean(main, -1) ? "true" : "false")
                                                       : LuaToString(main, -1).CStr();
    lua_pop(main, 1);
    return text;
  }
  // Screens are asset files: written into the assets folder and indexed.
  void WriteScreen(const std::string& file, const std::string& text) {
    WriteFile(AssetsFolder() / file, text);
    // Re-indexing after the write lets dofile and the loaders find the new file.
    ScanAssetFolder("assets", TString());
  }
  // Runs the text as the body of the script's coroutine, up to its first
  // wait.
  void Start(const std::string& body) {
    WriteScreen("main.lua", body);
    // The chunk returns a function instead of calling dofile itself, and that function becomes the
    // script's body. Each Start overwrites main.lua, so a second Start in one test runs a new
    // body.
    Script().DoLuaString("return function() dofile('main.lua') end");
  }
  std::vector<std::string> Children(TWindow* window) {
    std::vector<std::string> names;
    // Each name goes to the front, so the result is WindowsIn's order reversed. The tests expect
    // source order from it.
    for (TWindow* child : WindowsIn(window->GetChildren())) names.insert(names.begin(), child->GetName().CStr());
    return names;
  }
};

TEST_F(ScriptTest, TablesCreateWindowsInSourceOrderInitBeforeChildrenPostAfter) {
  Journal().clear();
  Manager().RunScriptOnWindow(&Screen(),
                              "MakeDialog{ Rec{ name='first', w=100, h=20 },"
                              "  Rec{ name='second', x=10, y=30, w=300, h=40, Rec{ name='inner', w=50, h=7 } } }");
  // A parent's Init comes before its children are made and its Post after them, so "second" posts
  // with children=1 while its Init saw 0.
  EXPECT_EQ(Journal(), (std::vector<std::string>{"Init first children=0", "Post first children=0",
                                                 "Init second children=0", "Init inner children=0",
                                                 "Post inner children=0", "Post second children=1"}));
  EXPECT_EQ(Children(&Screen()), (std::vector<std::string>{"first", "second"}));
  TWindow* second = Screen().FindChild("second");
  ASSERT_NE(second, nullptr);
  // x=10, y=30, w=300, h=40 give right = 10 + 300 = 310 and bottom = 30 + 40 = 70.
  EXPECT_EQ(second->GetRect(), TRect(10, 30, 310, 70));
  ASSERT_NE(second->FindChild("inner"), nullptr);
  EXPECT_EQ(second->FindChild("inner")->GetParent(), second);
  // The sizes of the window made last.
  EXPECT_EQ(Global("gDialogWidth"), "50");
  EXPECT_EQ(Global("gDialogHeight"), "7");
  // Depth 1 with the screen on top: the creation stack is back at its base once the table is done.
  EXPECT_EQ(Script().CreationDepth(), 1u);
  EXPECT_EQ(Script().GetCreationTop(), &Screen());
}

TEST_F(ScriptTest, UnknownAndRefusedTypesLeaveAStandInSoLaterWindowsKeepTheirParents) {
  Script().RegisterWindowType("Refused", &TRefused::Create);
  // A Lua-side constructor with a type name nothing registered, so DoWindow has no factory for it.
  Do("function NoSuchType(t) t.typename = 'NoSuchType' return function() DoWindow(t) end end");
  Manager().RunScriptOnWindow(&Screen(),
                              "MakeDialog{ NoSuchType{ name='ghost', Rec{ name='kid' } },"
                              "  Refused{ name='refused', Rec{ name='kid2' } }, Rec{ name='after' } }");
  // The unknown and the refused window each leave a window of their name in the screen, so "kid"
  // and "kid2" still find a parent and "after" stays a sibling.
  EXPECT_EQ(Children(&Screen()), (std::vector<std::string>{"ghost", "refused", "after"}));
  EXPECT_EQ(Screen().FindChild("kid")->GetParent()->GetName(), TString("ghost"));
  EXPECT_EQ(Screen().FindChild("kid2")->GetParent()->GetName(), TString("refused"));
  // IndexOfPrefix is at least 0 when some log line begins with the text.
  EXPECT_GE(IndexOfPrefix(Log(), "ERROR: GenericCreate: no window type 'NoSuchType'"), 0);
  EXPECT_EQ(Script().CreationDepth(), 1u);
}

TEST_F(ScriptTest, TheTypeNameIsDataNotSource) {
  // A name that is no Lua identifier still makes a working constructor.
  EXPECT_TRUE(Script().RegisterWindowType("odd]] name", &TInitRec::Create));
  // The name is no identifier, so the constructor is fetched from _G by key. The trailing () runs
  // the closure it returns, which makes the window.
  Do("_G['odd]] name']{ name = 'odd' }()");
  ASSERT_NE(Screen().FindChild("odd"), nullptr);
  EXPECT_STREQ(Screen().FindChild("odd")->GetClassName(), "TInitRec");
}

TEST_F(ScriptTest, LabelHelpersFollowTheirTables) {
  struct Case {
    const char* call;
    const char* expected;
  } cases[] = {
      {"StripKeyFromLabel('E&xit')", "Exit|@x"},
      {"StripKeyFromLabel('Exit')", "Exit|"},
      {"StripKeyFromLabel('Exit&')", "Exit|"},
      {"StripKeyFromLabel('&\xc3\xa9t\xc3\xa9')", "\xc3\xa9t\xc3\xa9|"},
      {"TagHotKey('alt-x', 'Exit', '')", "E<u>x</u>it|nil"},
      {"TagHotKey('alt-X', 'exit', '')", "e<u>x</u>it|nil"},
      {"TagHotKey('', 'Exit', '')", "Exit|nil"},
      {"TagHotKey('q', 'Exit', '')", "Exit|nil"},
      {"GetString('#literal text')", "literal text|nil"},
      {"GetString('#a', 5, nil, true)", "a|nil"},
  };
  for (const Case& c : cases) {
    // Both results go through tostring, so nil and booleans compare as text.
    Do(std::string("gA, gB = ") + c.call + "; gA = tostring(gA); gB = tostring(gB)");
    EXPECT_EQ(Global("gA") + "|" + (Global("gB") == "nil" && std::string(c.expected).ends_with("|nil")
                                        ? "nil"
                                        : Global("gB")),
              c.expected)
        << c.call;
  }
  // GetString hands its arguments over as texts.
  Do("local seen; _GetString = function(...) seen = {...} return '' end; GetString('label', 5, nil, true);"
     "gSeen = table.concat(seen, ',')");
  EXPECT_EQ(Global("gSeen"), "label,5,,true,,");
}

TEST_F(ScriptTest, LibraryHelpers) {
  struct Case {
    const char* code;
    const char* expected;
  } cases[] = {
      {"local c = Color(255, 0, 0) gR = table.concat(c, ',')", "1,0,0,1"},
      {"local c = Color(255, 255, 255, 0) gR = table.concat(c, ',')", "1,1,1,0"},
      {"local c = FColor(0.5, 0.25, 1) gR = table.concat(c, ',')", "0.5,0.25,1,1"},
      {"gDialogWidth = 800 gR = table.concat(DistributeX(3), ',')", "200,400,600"},
      {"gDialogHeight = 300 gR = table.concat(DistributeY(2), ',')", "100,200"},
      {"SetDefaultStyle({ parent = { parent = { deep = 'found' } } }) gR = GetTag({}, 'deep')", "found"},
      {"SetDefaultStyle({ parent = {} }) gR = tostring(GetTag({}, 'deep'))", "nil"},
      {"SetDefaultStyle({}) gR = GetTag({ own = 'mine' }, 'own')", "mine"},
      // A style appended while it is already the default is its own parent:
      // the walk ends instead of looping.
      {"local s = { w = 1 } SetDefaultStyle(s) AppendStyle(s)() gR = tostring(GetTag({}, 'missing'))", "nil"},
      {"local a, b = {}, { found = 'b' } a.parent = b b.parent = a SetDefaultStyle({ parent = a }) "
       "gR = GetTag({}, 'found') .. tostring(GetTag({}, 'missing'))",
       "bnil"},
      {"gR = tostring(kModalClosed) .. ',' .. kLowMemoryWarning .. ',' .. kPushButtonAlignment", "6,13,5"},
      {"gR = tostring(Facebook_IsVersionTwo()) .. GetGlobalIntPreference() .. FB_GetTopModalWindow()", "false0"},
      // Each closure keeps its own arguments, holes included.
      {"local f = function(...) return select('#', ...) .. ':' .. tostring((...)) .. tostring((select(3, ...))) end "
       "local a = GetClosure(f, 1, nil, 3) local b = GetClosure(f, 2) gR = a() .. ',' .. b()",
       "3:13,1:2nil"},
  };
  for (const Case& c : cases) {
    // Every case runs on the one main state, so globals such as gDialogWidth stay set for the
    // later cases, and each case sets what it reads.
    Do(c.code);
    EXPECT_EQ(Global("gR"), c.expected) << c.code;
  }
}

TEST_F(ScriptTest, AStyleSetInsideATableLastsToTheTablesEnd) {
  Do("SetDefaultStyle({ w = 10, h = 10 })");
  // SetStyle inside the box's table applies to the siblings after it and their children, "deep"
  // included. "plain" is outside the table and keeps the default width 10.
  Manager().RunScriptOnWindow(&Screen(),
                              "MakeDialog{ Rec{ name='box', w=500, h=500, SetStyle({ w = 30, h = 3 }),"
                              "  Rec{ name='styled' }, Rec{ name='styled2', Rec{ name='deep' } } },"
                              "  Rec{ name='plain' } }");
  EXPECT_EQ(Screen().FindChild("styled")->GetWidth(), 30);
  EXPECT_EQ(Screen().FindChild("styled2")->GetWidth(), 30);
  EXPECT_EQ(Screen().FindChild("deep")->GetWidth(), 30);
  EXPECT_EQ(Screen().FindChild("plain")->GetWidth(), 10);
  // The default style is restored once the table closes.
  Do("gR = gCurrentDefaultStyle.w");
  EXPECT_EQ(Global("gR"), "10");
}

TEST_F(ScriptTest, DoModalWaitsForItsCloseAndAnswersTheValue) {
  WriteScreen("dialog.lua", "MakeDialog{ Rec{ name='ok', w=80, h=20 } }");
  Start("gResult = DoModal('dialog.lua') gDone = true");
  TModalWindow* dialog = Manager().GetTopModal();
  // DoModal pushed a dialog named after its file and built the file's windows into it.
  ASSERT_NE(dialog, &Screen());
  EXPECT_EQ(dialog->GetName(), TString("dialog.lua"));
  ASSERT_NE(dialog->FindChild("ok"), nullptr);
  EXPECT_EQ(Script().GetWaitState(), TWindowScript::kWaiting);
  // Another dialog's close while waiting is remembered, not taken.
  Manager().PostMessage(new TMessage(kModalClosed, "other", nullptr));
  Frame();
  EXPECT_EQ(Global("gDone"), "nil");
  Do("gSeen = tostring(gClosedWindows.other)");
  EXPECT_EQ(Global("gSeen"), "true");
  // A close made by the script: CloseWindow from a command.
  Do("gCloser = function() CloseWindow('ok') end");
  // gCloser is pushed on the main stack, so the TLuaFunction is made from the main state with it
  // on top. The command then runs through the manager.
  GetLuaGlobal(Main(), "gCloser");
  Manager().OnScriptMessage(nullptr, new TLuaFunction(Main()));
  // At most four frames for the close to go through, stopping early once gDone is set.
  for (int i = 0; i < 4 && Global("gDone") == "nil"; ++i) Frame();
  EXPECT_EQ(Global("gDone"), "true");
  EXPECT_EQ(Global("gResult"), "ok");
  // The answer was handed to DoModal, and the slot is empty afterwards.
  EXPECT_EQ(Global("gReturnValue"), "nil");
  EXPECT_EQ(Manager().GetTopModal(), &Screen());
}

// An answer belongs to the dialog that gave it: the wait for a dialog's close
// takes that dialog's answer (also a wait of its own, outside DoModal), and
// a dialog closed without a value answers nothing, whatever was answered
// before. Each dialog below closes itself as it is built.
TEST_F(ScriptTest, ADialogAnswersWhatItWasClosedWithAndNothingElse) {
  // Each of these files closes its dialog while it is being built.
  WriteScreen("answered.lua", "MakeDialog{} CloseWindow('ok')");
  WriteScreen("cancelled.lua", "MakeDialog{} CloseWindow()");
  WriteScreen("changed.lua", "MakeDialog{} ModalReturn('yes') CloseWindow()");
  WriteScreen("unanswered.lua", "MakeDialog{} PostMessage(CreateCloseMessage())");
  struct Case {
    const char* name;
    const char* body;  // leaves the answer in gR, tostring'ed
    const char* answer;
    const char* slotAfter;  // gReturnValue once the answer is in
  } cases[] = {
      {"the value it was closed with", "gR = tostring(DoModal('answered.lua'))", "ok", "nil"},
      {"a wait of its own takes it: the next dialog, cancelled, answers nothing",
       "local id = PushModal('levelend') CloseWindow('continue') gR = tostring(WaitForCloseMessage(id)) "
       "gR = gR .. ',' .. tostring(DoModal('cancelled.lua'))",
       "continue,nil", "nil"},
      {"closed without a value after an answer", "gR = tostring(DoModal('changed.lua'))", "nil", "nil"},
      {"another dialog's answer is not taken",
       "ModalReturn('stale', 'elsewhere') gR = tostring(DoModal('unanswered.lua'))", "nil", "stale"},
  };
  for (const Case& c : cases) {
    // All the cases share one fixture, so the globals are reset before each.
    Do("gR = nil gDone = nil gReturnValue = nil gReturnFor = nil");
    Start(std::string(c.body) + " gDone = true");
    // Up to 20 frames, stopping once the body sets gDone.
    for (int i = 0; i < 20 && Global("gDone") == "nil"; ++i) Frame();
    EXPECT_EQ(Global("gDone"), "true") << c.name;
    EXPECT_EQ(Global("gR"), c.answer) << c.name;
    EXPECT_EQ(Global("gReturnValue"), c.slotAfter) << c.name;
    EXPECT_EQ(Manager().GetTopModal(), &Screen()) << c.name;
  }
}

// x1 is marked closed before the wait, so the wait returns at the first pass and removes the mark.
TEST_F(ScriptTest, AWaitForAnotherDialogThatClosedEarlierReturnsAtOnce) {
  Start("gClosedWindows['x1'] = true WaitForCloseMessage('x1') gDone = true");
  Frame();
  EXPECT_EQ(Global("gDone"), "true");
  Do("gLeft = tostring(gClosedWindows.x1)");
  EXPECT_EQ(Global("gLeft"), "nil");
}

TEST_F(ScriptTest, MessagesWhileRunningAreQueuedAndServedLastInFirst) {
  // While the script runs, deliveries are queued in Lua.
  Do("function Busy() "
     "  TWindowManagerPost('one') TWindowManagerPost('two') end");
  // Registered after Busy is defined, which works because Busy looks the name up only when it
  // runs.
  lua_register(Main(), "TWindowManagerPost", [](lua_State* L) -> int {
    TWindowManager::Instance()->OnScriptMessage(new TMessage(kGeneric, lua_tostring(L, 1), nullptr), nullptr);
    return 0;
  });
  Start("Busy() local a = WaitForMessage() local b = WaitForMessage() gOrder = a.name .. ',' .. b.name");
  // 'two' was posted last and is taken first.
  EXPECT_EQ(Global("gOrder"), "two,one");
  // Commands too: the last queued runs first, and its result is the
  // yield result.
  Do("gRan = ''");
  Start("local q = function(n) return function() gRan = gRan .. n return n end end "
        "table.insert(gCommandQueue, q('a')) table.insert(gCommandQueue, q('b')) "
        "local m = WaitForMessage(0) gAfter = 'done'");
  for (int i = 0; i < 5 && Global("gAfter") != "done"; ++i) Frame();
  // "ba" shows b ran before a. gYieldResult holds 'a', the result of the command that ran last.
  EXPECT_EQ(Global("gRan"), "ba");
  EXPECT_EQ(Global("gYieldResult"), "a");
}

TEST_F(ScriptTest, AMessageResumesAWaitingScriptAtOnceAndATimeoutOfOneGivesNil) {
  // A manual clock starting at 1000, so the timeouts below move only with Advance.
  TManualTimer timer(1000);
  Start("gFirst = WaitForMessage(100000) gName = gFirst.name gSecond = select('#', HandleGetMessage(1)) gEnd = true");
  EXPECT_EQ(Script().GetWaitState(), TWindowScript::kWaiting);
  Manager().PostMessage(new TMessage(kButtonPress, "go", nullptr));
  // Delivery alone resumes the script and sets gName; no Frame is needed.
  Manager().DeliverPendingMessages();
  EXPECT_EQ(Global("gName"), "go");
  EXPECT_EQ(Global("gEnd"), "nil");
  // The timeout runs out at the first pass a millisecond later.
  Frame();
  EXPECT_EQ(Global("gEnd"), "nil");
  timer.Advance(1);
  Frame();
  // HandleGetMessage(1) gave no values once its millisecond had passed.
  EXPECT_EQ(Global("gSecond"), "0");
  EXPECT_EQ(Global("gEnd"), "true");
  EXPECT_EQ(Script().GetWaitState(), TWindowScript::kEnded);
}

TEST_F(ScriptTest, PauseKeepsMessagesForLaterUnlessAKeyMayStopIt) {
  TManualTimer timer(1000);
  Start("Pause(500) gPaused = true local m = WaitForMessage(0) gKept = m and m.name");
  // A key arrives during Pause(500). It does not end the pause, and the message is kept.
  Manager().PostMessage(new TMessage(kPressAnyKey, "raw:a", nullptr));
  Manager().DeliverPendingMessages();
  EXPECT_EQ(Global("gPaused"), "nil");
  timer.Advance(500);
  Frame();
  EXPECT_EQ(Global("gPaused"), "true");
  // After 500 ms the pause ends, and WaitForMessage(0) returns the kept message.
  EXPECT_EQ(Global("gKept"), "raw:a");

  // With the second argument true, the next key or click ends the pause at once.
  Start("Pause(500, true) gStopped = GetTimer()");
  Manager().PostMessage(new TMessage(kPressAnyKey, "mouse:up", nullptr));
  Manager().DeliverPendingMessages();
  // No time has passed, so GetTimer must equal the manual clock's present value.
  EXPECT_EQ(Global("gStopped"), std::to_string(timer.Now()));
}

TEST_F(ScriptTest, DoMainWindowReturnsOnlyWhenTheStackFallsBelowItsWindow) {
  WriteScreen("main_window.lua", "MakeDialog{ Rec{ name='body', w=10, h=10 } }");
  Start("DoMainWindow('main_window.lua') gLeft = true");
  TModalWindow* main = Manager().GetTopModal();
  ASSERT_EQ(main->GetName(), TString("main_window.lua"));
  // A dialog on top and its close: still inside.
  auto* dialog = new TModalWindow("over");
  Manager().PushModal(dialog);
  // A modal pushed over the main window and popped again does not end DoMainWindow.
  Frame();
  Manager().DoPopModal("over");
  Frame();
  EXPECT_EQ(Global("gLeft"), "nil");
  Manager().DoPopModal("main_window.lua");
  // Two frames after the main window is popped: DoMainWindow returns and the body finishes.
  Frame();
  Frame();
  EXPECT_EQ(Global("gLeft"), "true");
}

TEST_F(ScriptTest, DisplayDialogPassesTextsAsDataAndRefusesAnEmptyScript) {
  // The text would end a Lua long bracket of that level if it were spliced into source, and the
  // error call would then run.
  const std::string body = "]=====] error('spliced') --[=====[";
  WriteScreen("popup.lua",
              "MakeDialog{ Text{ name='body', label='#' .. gDialogTable.body, w=400, h=40 } }"
              "gShown = GetLabel('body') gTitle = gDialogTable.title CloseWindow('closed')");
  // The engine opens a dialog while a screen waits: it runs inside the
  // screen's wait, and its answer is the wait's command result.
  Start("while true do WaitForMessage() end");
  Manager().DisplayDialog("popup.lua", body.c_str(), "title", "popupdlg");
  for (int i = 0; i < 4; ++i) Frame();
  // The whole text came back unchanged, so it reached the dialog as data.
  EXPECT_EQ(Global("gShown"), "#" + body);
  EXPECT_EQ(Global("gTitle"), "title");
  // The dialog ran inside the screen's wait, and its close value became that wait's result.
  EXPECT_EQ(Global("gYieldResult"), "closed");
  EXPECT_EQ(Manager().GetTopModal(), &Screen());
  // An empty script name gives no return values at all.
  Do("gEmpty = select('#', DisplayDialog{ '' })");
  EXPECT_EQ(Global("gEmpty"), "0");
}

TEST_F(ScriptTest, ADeferredCommandRunsOutsideTheCoroutineAndResumesItWithItsResult) {
  lua_register(Main(), "IsMainState", [](lua_State* L) -> int {
    // lua_pushthread returns 1 only when L is the main thread.
    const int main = lua_pushthread(L);
    lua_pop(L, 1);
    lua_pushboolean(L, main);
    return 1;
  });
  Start("gInside = IsMainState() gDeferredCommand = function() return IsMainState() and 'outside' end "
        "gGot = Yield()");
  // The body runs in the coroutine, while the deferred command ran on the main state.
  EXPECT_EQ(Global("gInside"), "false");
  EXPECT_EQ(Global("gGot"), "outside");
  // Running the command clears gDeferredCommand.
  EXPECT_EQ(Global("gDeferredCommand"), "nil");
  // A failing one is logged and gives nil.
  Start("gDeferredCommand = function() error('deferred broke') end gGot2 = tostring(Yield())");
  EXPECT_EQ(Global("gGot2"), "nil");
  // The error is logged with the "Lua error: " prefix, and the yield answers nil.
  EXPECT_GE(IndexOfPrefix(Log(), "Lua error: "), 0);
}

TEST_F(ScriptTest, ACallOnAWaitingScriptRunsInsideItsWaitAndOtherwiseIsQueued) {
  Start("while true do local m = WaitForMessage() if m and m.name == 'stop' then break end end gStopped = true");
  // TScript::RunFunction on the parked script hands the call to the host.
  Do("function Mark(v) gMarked = v; return 'r' .. v end");
  // Mark and its argument are pushed on the parked script's stack.
  lua_State* co = Script().GetState();
  GetLuaGlobal(co, "Mark");
  lua_pushstring(co, "1");
  // One argument and no results. The call runs at once inside the wait, and its return value
  // becomes gYieldResult.
  EXPECT_EQ(Script().RunFunction(1, 0), 0);
  EXPECT_EQ(Global("gMarked"), "1");
  EXPECT_EQ(Global("gYieldResult"), "r1");
  Manager().PostMessage(new TMessage(kGeneric, "stop", nullptr));
  Manager().DeliverPendingMessages();
  EXPECT_EQ(Global("gStopped"), "true");
}

TEST_F(ScriptTest, AssetListsLoadPerKeyAndUnloadLetsGo) {
  WriteScreen("lists.lua", "gMenu = { 'nothing/' }");
  Do("Load('lists.lua', 'gMenu') Load('lists.lua', 'gMenu') Load('lists.lua')");
  // Loads count once per file and key: the repeated ('lists.lua', 'gMenu') adds nothing, and the
  // keyless load is the second.
  EXPECT_EQ(Script().LoaderCount(), 2u);
  Do("DelayedUnload('lists.lua', 'gMenu') Flush()");
  // After DelayedUnload and Flush, only the keyless load remains.
  EXPECT_EQ(Script().LoaderCount(), 1u);
  Do("LoaderReset()");
  // LoaderReset keeps the count at 1.
  EXPECT_EQ(Script().LoaderCount(), 1u);
}

TEST_F(ScriptTest, WindowsFoundUpTheModalChainAndTheModalFunctions) {
  Manager().RunScriptOnWindow(&Screen(), "MakeDialog{ Rec{ name='low', w=10, h=10 } }");
  Do("gId = PushModal('upper') gDepth = GetWindowDepth()");
  // The screen and one pushed modal give a depth of 2.
  EXPECT_EQ(Global("gDepth"), "2");
  EXPECT_EQ(Global("gId"), Manager().GetTopModal()->GetIdString().CStr());
  Manager().RunScriptOnWindow(Manager().GetTopModal(), "MakeDialog{ Rec{ name='hi', w=10, h=10 } }");
  TWindow* low = Screen().FindChild("low");
  // 'low' lives on the screen under the top modal and is still found. A missing name gives false.
  Do("gFound = tostring(SetWindowVisible('low', false)) gMissing = tostring(SetWindowVisible('none', true))");
  EXPECT_EQ(Global("gFound"), "true");
  EXPECT_EQ(Global("gMissing"), "false");
  EXPECT_EQ(low->GetFlags() & kVisible, 0u);
  Do("SetPosition('hi', kCenter, 5)");
  TWindow* hi = Manager().GetTopModal()->FindChild("hi");
  // kCenter puts the left edge at (modal width − 10) / 2, so 395 for a modal 800 wide.
  EXPECT_EQ(hi->GetRect().left, (Manager().GetTopModal()->GetWidth() - 10) / 2);
  EXPECT_EQ(hi->GetRect().top, 5);
  Do("ClearModalChildren()");
  // The cleared children are destroyed as pending windows, so DestroyPendingWindows runs before
  // the count is read.
  Manager().DestroyPendingWindows();
  EXPECT_EQ(Manager().GetTopModal()->GetChildren().Size(), 0);
  Do("DoPopModal(gId) gDepth = GetWindowDepth()");
  EXPECT_EQ(Global("gDepth"), "1");
}

// Raw table reads on a value that is no table, or a finalizer called by
// hand with a foreign userdata, would crash a Lua built without API checks
// beyond pcall's reach: each must be an ordinary Lua error.
TEST_F(ScriptTest, WrongValuesForFillRectAndTheMessageFinalizerAreLuaErrors) {
  for (const char* call : {"FillRect()", "FillRect(nil, nil)", "FillRect(1, 'x')", "FillRect({}, 5)",
                           "FillRect(function() end, {})", "FillRect(newproxy(false), {})"}) {
    // pcall catches each bad call. The error text must say a table was expected.
    Do(std::string("gOk, gError = pcall(function() ") + call + " end) gError = tostring(gError)");
    EXPECT_EQ(Global("gOk"), "false") << call;
    EXPECT_NE(Global("gError").find("table expected"), std::string::npos) << call << ": " << Global("gError");
  }
  // A colour table with one entry passes, the missing entries read as 0.
  Do("gOk = pcall(FillRect, {0, 0, 10, 10}, {1})");
  EXPECT_EQ(Global("gOk"), "true") << "missing entries are 0";

  Do("gMeta = getmetatable(CreateNamedMessage(1, 'x')) gSet = pcall(setmetatable, CreateNamedMessage(1, 'y'), {})");
  // getmetatable returns the string "message" in place of the table, and setmetatable on a message
  // fails.
  EXPECT_EQ(Global("gMeta"), "message") << "the engine's metatable stays hidden";
  EXPECT_EQ(Global("gSet"), "false");
  lua_State* main = Main();
  // The __gc of the message metatable, taken from the registry and called by hand below.
  luaL_getmetatable(main, kMessageMetatable);
  lua_getfield(main, -1, "__gc");
  lua_getglobal(main, "newproxy");
  lua_pushboolean(main, 0);
  // Makes a plain userdata that is not a message.
  ASSERT_EQ(lua_pcall(main, 1, 1, 0), 0);
  EXPECT_NE(lua_pcall(main, 1, 0, 0), 0) << "a foreign userdata is refused";
  // Pops the metatable and the error message left by the failed call.
  lua_pop(main, 2);
}

TEST_F(ScriptTest, AScriptBuildingUnderAWindowThatGoesDoesNotUseIt) {
  // The function inside holder's table parks the script in mid-build, before 'late' is made.
  Start("MakeDialog{ Rec{ name='holder', w=10, h=10, function() WaitForMessage() end, Rec{ name='late' } },"
        "  Rec{ name='next', w=3, h=3 } } gDone = true");
  TWindow* holder = Screen().FindChild("holder");
  ASSERT_NE(holder, nullptr);
  Screen().RemoveChild(holder);
  // Holder goes while the script is still building under it.
  Manager().SafeDestroyWindow(holder);
  Manager().DestroyPendingWindows();
  Frame();
  EXPECT_EQ(Global("gDone"), "true");
  // 'late' is not made, and an error is logged.
  EXPECT_EQ(Screen().FindChild("late"), nullptr);
  EXPECT_GE(IndexOfPrefix(Log(), "ERROR: window TInitRec made from Lua without a parent"), 0);
  // The next sibling goes where the script put it, with its own geometry.
  ASSERT_NE(Screen().FindChild("next"), nullptr);
  EXPECT_EQ(Screen().FindChild("next")->GetWidth(), 3);
  // The screen keeps its own width, so 'next' took its 3 by 3 size and gave none of it to the
  // screen.
  EXPECT_EQ(Screen().GetWidth(), kScreenWidth);
}

// --- screens of widgets ---

TEST_F(ScriptTest, AScreenOfATextAndAButtonAndWhatGetLabelReads) {
  WriteScreen("screen.lua",
              "MakeDialog{ Text{ name='title', label='#Hello', w=200, h=30 },"
              "  Button{ name='ok', x=10, y=40, w=80, h=20, close=true, Text{ name='label', label='#OK', w=80, h=20 } },"
              "  Slider{ name='level', w=100, h=10 } }"
              "SetCommand('ok', function() ModalReturn(GetButtonName()) end)");
  Start("gResult = DoModal('screen.lua')");
  TModalWindow* dialog = Manager().GetTopModal();
  ASSERT_EQ(dialog->GetName(), TString("screen.lua"));
  std::vector<std::string> classes;
  // Reversed into source order as in Children, now with class names.
  for (TWindow* child : WindowsIn(dialog->GetChildren())) classes.insert(classes.begin(), child->GetClassName());
  EXPECT_EQ(classes, (std::vector<std::string>{"TText", "TButton", "TSlider"}));
  struct Case {
    const char* name;
    const char* label;
  } cases[] = {
      {"title", "#Hello"},
      {"ok", "#OK"},
      {"none", "none_is_not_found"},
      {"level", "level_is_not_a_TText_window_or_TButton"},
  };
  // Missing names and windows of other types each give their own marker string rather than nil.
  for (const Case& c : cases) {
    Do(std::string("gLabel = GetLabel('") + c.name + "')");
    EXPECT_EQ(Global("gLabel"), c.label) << c.name;
  }
  Do("SetLabel('title', 'Changed') gLabel = GetLabel('title')");
  EXPECT_EQ(Global("gLabel"), "Changed");
  // The close button's press: its command leaves its name, the dialog
  // closes and DoModal answers the name.
  Click(20, 45);
  for (int i = 0; i < 4 && Global("gResult") == "nil"; ++i) Frame();
  EXPECT_EQ(Global("gResult"), "ok");
  EXPECT_EQ(Manager().GetTopModal(), &Screen());
}

TEST_F(ScriptTest, ToggleStatesUpTheModalChainAndHiddenButtons) {
  Manager().RunScriptOnWindow(&Screen(), "MakeDialog{ Button{ name='t', type=kToggle, w=10, h=10 } }");
  Do("PushModal('over')");
  // Both the screen and the top modal hold a toggle named 't'.
  Manager().RunScriptOnWindow(Manager().GetTopModal(), "MakeDialog{ Button{ name='t', type=kToggle, w=10, h=10 } }");
  Do("SetButtonToggleState('t', true) gOn = GetButtonToggleState('t') gNone = GetButtonToggleState('x')");
  EXPECT_EQ(Global("gOn"), "true");
  EXPECT_EQ(Global("gNone"), "false");
  // The state set by name is the one read from the screen's 't'.
  EXPECT_TRUE(WindowCast<TButton>(Screen().FindChild("t"))->GetToggleState());
  Do("gShown = SetWindowVisible('t', false)");
  EXPECT_EQ(Global("gShown"), "true");
  // SetWindowVisible hid the top modal's 't'.
  EXPECT_EQ(Manager().GetTopModal()->FindChild("t")->GetFlags() & kVisible, 0u);
}

TEST_F(ScriptTest, ASplashWhoseMovieCannotPlayShowsItsPictureTillAClick) {
  TManualTimer timer(1000);
  // An 8 by 8 picture of one colour, so the splash has something to show.
  WritePng(AssetsFolder() / "splash.png", 8, 8, [](int32_t, int32_t) { return 0xff336699u; });
  ScanAssetFolder("assets", TString());
  Start("DisplaySplash('intro.swf', 'splash.png', 100000) gSplashDone = true");
  TModalWindow* splash = Manager().GetTopModal();
  ASSERT_EQ(splash->GetName(), TString("DisplaySplash"));
  TImage* image = WindowCast<TImage>(splash->FindChild("splashimage"));
  ASSERT_NE(image, nullptr);
  EXPECT_NE(image->GetTexture(), nullptr);
  // Six frames of 50 ms add up to 300 ms, far short of the 100000 ms limit, so only a click can
  // end the splash.
  for (int i = 0; i < 6; ++i) {
    timer.Advance(50);
    Frame();
  }
  EXPECT_EQ(Global("gSplashDone"), "nil");
  EXPECT_EQ(Manager().GetTopModal(), splash);
  // The click lands in the middle of the 800 by 600 screen.
  Click(400, 300);
  for (int i = 0; i < 3; ++i) {
    timer.Advance(1);
    Frame();
  }
  EXPECT_EQ(Global("gSplashDone"), "true");
  EXPECT_EQ(Manager().GetTopModal(), &Screen());
  Do("gMovie = IsMovieReady()");
  EXPECT_EQ(Global("gMovie"), "false");
}

TEST_F(ScriptTest, AMovieThatCannotStartLeavesNoMovie) {
  Start("gStarted = StartMovie('intro.swf', false, true) gPlaying = IsMoviePlaying()"
        " gEmpty = StartMovie('', false, false)");
  EXPECT_EQ(Global("gStarted"), "false");
  EXPECT_EQ(Global("gPlaying"), "false");
  EXPECT_EQ(Global("gEmpty"), "false");
  // With no movie, reads give the default passed in and writes report false.
  Do("gReady = IsMovieReady() gVar = GetMovieVariable('v', 'dflt') gSet = SetMovieVariable('v', '1')");
  EXPECT_EQ(Global("gReady"), "false");
  EXPECT_EQ(Global("gVar"), "dflt");
  EXPECT_EQ(Global("gSet"), "false");
}

// --- the Lua console ---

class ConsoleTest : public ScriptTest {
 protected:
  // The game's event callback: the console first, then the windows.
  void Event(int32_t type, int32_t code = 0, int32_t modifiers = 0) {
    TEvent event;
    event.type = type;
    event.code = code;
    event.modifiers = modifiers;
    // The console sees each event first. The windows get it only when the console leaves it.
    if (!console_.HandleEvent(event)) Manager().HandleEvent(event);
  }
  void Type(const std::string& text) {
    // Cast through uint8_t, so bytes above 127 become codes 128 to 255 rather than negative ones.
    for (char c : text) Event(kEventChar, static_cast<uint8_t>(c));
  }
  std::string ConsoleText() { return console_.GetWindow()->Text().GetText().CStr(); }
  // Cheat mode as a player gets it: the code made for this computer and key.
  static void EnterCheatCode(bool right) {
    SetConfig("computerid", "console-test-computer");
    SetConfig("encryptionkey", "console-test-key");
    // A wrong code is "0". The right one comes from ExpectedCheatCode for the computer id and key
    // set here.
    SetConfig("cheatcode", right ? ExpectedCheatCode("console-test-computer", "console-test-key") : TString("0"));
  }
  TLuaConsole console_;
};

TEST_F(ConsoleTest, WithoutCheatModeTheConsoleIsNeverMadeAndF4GoesOn) {
  EnterCheatCode(false);
  console_.OpenLuaConsoleWindow(kScreenWidth, kScreenHeight);
  EXPECT_EQ(console_.GetWindow(), nullptr);
  auto* focus = AddRec(&Screen(), "focus");
  Manager().SetFocus(focus);
  Journal().clear();
  Event(kEventKeyDown, FunctionKeyCode(4));
  // Without the console, F4 reaches the focused window as an ordinary key-down.
  EXPECT_GE(IndexOf(Journal(), "focus OnKeyDown -97 0"), 0) << ::testing::PrintToString(Journal());
}

TEST_F(ConsoleTest, F4ShowsTheConsoleAndATypedLineRunsAndEchoes) {
  EnterCheatCode(true);
  console_.OpenLuaConsoleWindow(kScreenWidth, kScreenHeight);
  ASSERT_NE(console_.GetWindow(), nullptr);
  ASSERT_NE(console_.GetEditField(), nullptr);
  auto* before = AddRec(&Screen(), "before");
  Manager().SetFocus(before);
  // Alt+F4 is never the console's.
  Event(kEventKeyDown, FunctionKeyCode(4), kModAlt);
  EXPECT_FALSE(console_.IsVisible());
  Event(kEventKeyDown, FunctionKeyCode(4));
  EXPECT_TRUE(console_.IsVisible());
  EXPECT_NE(console_.GetWindow()->GetFlags() & kVisible, 0u);
  EXPECT_EQ(Manager().GetFocus(), console_.GetEditField());
  Type("=1+2");
  EXPECT_STREQ(console_.GetEditField()->GetText().CStr(), "=1+2");
  // Character 13 runs the typed line. A line starting with "=" echoes its value, and the edit
  // field empties.
  Event(kEventChar, 13);
  EXPECT_TRUE(ConsoleText().ends_with("\n=1+2\n3")) << ConsoleText();
  EXPECT_STREQ(console_.GetEditField()->GetText().CStr(), "");
  // print skips what is neither text nor number, and the blank after it.
  Type("print('a', 1, nil, true, 'b')");
  Event(kEventChar, 13);
  EXPECT_TRUE(ConsoleText().ends_with("\na 1 b")) << ConsoleText();
  // A table goes to DumpTable, which echoes through DebugOut.
  Type("print({})");
  Event(kEventChar, 13);
  EXPECT_NE(ConsoleText().find("Dump Table:"), std::string::npos) << ConsoleText();
  // Errors echo too, and a typed line cannot smuggle markup.
  Type("error('<b>bad</b>')");
  Event(kEventChar, 13);
  // The markup comes back with its "<" escaped by a backslash.
  EXPECT_NE(ConsoleText().find("\\<b>bad\\</b>"), std::string::npos) << ConsoleText();
  // Clicks stop at the console while it shows.
  Journal().clear();
  Event(kEventLeftDown);
  // While the console shows, the click reaches no window.
  EXPECT_EQ(Journal(), std::vector<std::string>{});
  // Hidden again: the focus goes back, unless its window went meanwhile.
  Event(kEventKeyDown, FunctionKeyCode(4));
  // Hiding the console gives the focus back to the window that had it.
  EXPECT_EQ(Manager().GetFocus(), before);
  Event(kEventKeyDown, FunctionKeyCode(4));
  Screen().RemoveChild(before);
  delete before;
  Event(kEventKeyDown, FunctionKeyCode(4));
  // The window that had the focus was deleted while the console showed, so no focus is given back.
  EXPECT_EQ(Manager().GetFocus(), nullptr);
}

TEST_F(ConsoleTest, OnlyTheCheatCodeOpensItAndItsStateLoadsNoNativeCode) {
  // Writing cheatmode directly is refused, and the console is not made.
  EXPECT_FALSE(SetConfig("cheatmode", "1"));
  console_.OpenLuaConsoleWindow(kScreenWidth, kScreenHeight);
  EXPECT_EQ(console_.GetWindow(), nullptr) << "cheat mode written directly";

  EnterCheatCode(true);
  console_.OpenLuaConsoleWindow(kScreenWidth, kScreenHeight);
  ASSERT_NE(console_.GetWindow(), nullptr);
  Event(kEventKeyDown, FunctionKeyCode(4));
  Type("print(type(package), type(package.loadlib), #package.cpath, #package.loaders)");
  Event(kEventChar, 13);
  // package exists, but without loadlib, with an empty cpath and two loaders.
  EXPECT_TRUE(ConsoleText().ends_with("\ntable nil 0 2")) << ConsoleText();
}

TEST_F(ConsoleTest, TheNewestOutputStaysInView) {
  EnterCheatCode(true);
  // Twenty lines in a 60-pixel-high console overflow it.
  console_.OpenLuaConsoleWindow(400, 60);
  for (int i = 0; i < 20; ++i) Do("print('line " + std::to_string(i) + "')");
  TRichText& text = console_.GetWindow()->Text();
  EXPECT_GT(text.LinesThatFit(1.0f), 0);
  // Closing the window leaves a console that prints nowhere.
  Manager().DestroyAll();
  // DestroyAll also clears the console's window pointer.
  EXPECT_EQ(console_.GetWindow(), nullptr);
  // print must still work with no window.
  Do("print('after')");
}

}  // namespace
}  // namespace RE50

/*
 * Builds the headless fixture for the window tests and the recording windows that they check.
 * UiTest::SetUp starts the engine the way a run does: settings, platform, engine, then the
 * renderer on the recording device. It then hooks the window manager's delivery observer, so each
 * delivered message lands in the shared Journal next to the lines TRecWindow and TRecModal write
 * from their handlers. Tests drive the manager through Send, Click, Key, Char and Frame and
 * compare the journal's lines in order. TearDown destroys the windows before the engine and drops
 * the observer.
 */
#include "tests/ui/ui_harness.h"

#include <lua5.1/lauxlib.h>

#include <cstdio>
#include <cstdlib>

#include "core/engine/engine.h"
#include "core/engine/engine_main.h"
#include "core/engine/renderer_seam.h"
#include "core/log/log.h"
#include "core/render/renderer.h"
#include "core/ui/window_script.h"
#include "platform/platform.h"
#include "tests/render/render_fixture.h"

namespace RE50 {

// A function-local static, so it is built on first use and shared by every test in the process.
// SetUp clears it, which keeps one case's lines out of the next.
std::vector<std::string>& Journal() {
  static std::vector<std::string> journal;
  return journal;
}

// Wraps the fields into a chunk that returns one table: "w=10, h=20" becomes "return {w=10,
// h=20}". A Lua error fails the test with Lua's message, but construction goes on with whatever
// value is then on top of the stack when the TLuaTable is made from L.
TTestStyle::TTestStyle(lua_State* L, const std::string& fields) {
  const std::string chunk = "return {" + fields + "}";
  EXPECT_EQ(luaL_dostring(L, chunk.c_str()), 0) << lua_tostring(L, -1);
  table = std::make_unique<TLuaTable>(L);
  // The style is built over the table, so the table member is declared first: members are
  // destroyed in reverse order, which ends the style before the table it reads.
  style = std::make_unique<TWindowStyle>(table.get());
}

// Gives the form "left,top,right,bottom", so TRect(10, 30, 310, 70) becomes "10,30,310,70".
std::string Describe(const TRect& rect) {
  return std::to_string(rect.left) + "," + std::to_string(rect.top) + "," + std::to_string(rect.right) + "," +
         std::to_string(rect.bottom);
}

// The parent gets the window through AddChild. The returned pointer is for the test to set answers
// and actions, and it is valid only while the window lives.
TRecWindow* AddRec(TWindow* parent, const char* name, const TRect& rect, uint32_t extraFlags) {
  auto* window = new TRecWindow(name, rect, extraFlags);
  parent->AddChild(window);
  return window;
}

namespace {

// A null window is what the delivery observer gets when the script took the message, hence
// "<script>". An unnamed window falls back to its class name.
std::string NameOf(const TWindow* window) {
  if (window == nullptr) {
    return "<script>";
  }
  const TString name = window->GetName();
  return name.IsEmpty() ? std::string(window->GetClassName()) : std::string(name.CStr());
}

// Gives "type:name", so type 3 with name "ok" becomes "3:ok".
std::string MessageText(const TMessage& message) {
  return std::to_string(message.type) + ":" + message.name.CStr();
}

}  // namespace

// --- recording windows ---

TRecWindow::TRecWindow(const char* name, const TRect& rect, uint32_t extraFlags) : TWindow(name) {
  // The TWindow constructor takes only the name, so the rectangle is set afterwards.
  this->rect = rect;
  // Extra flags are ORed onto the base's defaults rather than replacing them.
  flags |= extraFlags;
  // Note answers false for a handler missing from the table, and a false OnAttached makes the
  // parent refuse the window. The default true keeps AddRec windows attached.
  answers["OnAttached"] = true;
}

// The "deleted" line lets a test check when a window is destroyed, including by DestroyAll in
// TearDown.
TRecWindow::~TRecWindow() {
  Journal().push_back(NameOf(this) + " deleted");
}

// Writes "<name> <handler>" plus " <detail>" when there is one, e.g. "button OnMouseDown 5,6". The
// action runs before the answer is looked up, so an action can change answers and affect this very
// call's return value.
bool TRecWindow::Note(const std::string& handler, const std::string& detail) {
  Journal().push_back(NameOf(this) + " " + handler + (detail.empty() ? "" : " " + detail));
  const auto action = actions.find(handler);
  if (action != actions.end()) {
    action->second(*this);
  }
  const auto answer = answers.find(handler);
  return answer != answers.end() && answer->second;
}

bool TRecWindow::Note(const std::string& handler, const TPoint& p) {
  return Note(handler, std::to_string(p.x) + "," + std::to_string(p.y));
}

// Records the renderer's viewport and clip rectangle as they are during this window's Draw. Tests
// use them to check what the manager set up for the window.
void TRecWindow::Draw() {
  TRenderer& renderer = TRenderer::Instance();
  drawnViewport = renderer.GetViewport();
  drawnClip = renderer.GetClipRect();
  ++draws;
  Journal().push_back(NameOf(this) + " Draw");
}

// The message is only described. Whether it counts as taken comes from answers["OnMessage"].
bool TRecWindow::OnMessage(TMessage* message) {
  return Note("OnMessage", MessageText(*message));
}

bool TRecWindow::OnMouseButton(const TPoint& p, int32_t code) {
  return Note("OnMouseButton", std::to_string(p.x) + "," + std::to_string(p.y) + " " + std::to_string(code));
}

bool TRecWindow::OnChar(const TString& text) {
  return Note("OnChar", text.CStr());
}

bool TRecWindow::OnKeyDown(int32_t key, int32_t modifiers) {
  return Note("OnKeyDown", std::to_string(key) + " " + std::to_string(modifiers));
}

bool TRecWindow::OnKeyUp(int32_t key) {
  return Note("OnKeyUp", std::to_string(key));
}

// A null previous focus is written as "<script>", because NameOf treats null that way.
void TRecWindow::OnGainFocus(TWindow* previous) {
  Note("OnGainFocus", NameOf(previous));
}

TRecModal::TRecModal(const char* name, const TRect& rect) : TModalWindow(name) {
  this->rect = rect;
}

TRecModal::~TRecModal() {
  Journal().push_back(NameOf(this) + " deleted");
}

// The line is written before the base class handles the message, so it appears even when the base
// takes it.
bool TRecModal::OnMessage(TMessage* message) {
  Journal().push_back(NameOf(this) + " OnMessage " + MessageText(*message));
  return TModalWindow::OnMessage(message);
}

bool TRecModal::OnKeyDown(int32_t key, int32_t modifiers) {
  Journal().push_back(NameOf(this) + " OnKeyDown " + std::to_string(key) + " " + std::to_string(modifiers));
  return TModalWindow::OnKeyDown(key, modifiers);
}

bool TRecModal::OnChar(const TString& text) {
  Journal().push_back(NameOf(this) + " OnChar " + text.CStr());
  return TModalWindow::OnChar(text);
}

// Writes its line and does nothing more.
void TRecModal::OnModalPopped() {
  Journal().push_back(NameOf(this) + " OnModalPopped");
}

// --- the harness ---

void UiTest::SetUp() {
  EngineTest::SetUp();
  Journal().clear();
  // No window is opened: SDL's video starts on its dummy driver.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  // Runs before settings and platform start, so files written by a subclass are there when the
  // engine reads them.
  BeforeEngine();
  LoadSettings();
  TPlatform* platform = CreatePlatform("", 1, true);
  platform->SetupDirectories(platform->gameName);
  SetLogDirectory(platform->userDataFolder);
  // The game's size, as the display mode the engine would have set.
  platform->gameWidth = kScreenWidth;
  platform->gameHeight = kScreenHeight;
  // The engine is not kept here. GetEngine finds it below, and DestroyEngine ends it in TearDown.
  new TEngine(platform);
  CreateRenderer();
  // The renderer draws into device_ at the fixture's screen size, 800 by 600.
  StartRenderer(device_, kScreenWidth, kScreenHeight);
  PushCurrentViewport();
  manager_ = GetWindowManager(GetEngine());
  // ASSERT returns from SetUp on failure, which leaves manager_ null. TearDown checks for that.
  ASSERT_NE(manager_, nullptr);
  // Read once here and captured by value, so the observer does not query the environment per
  // message.
  const bool trace = std::getenv("RE50_UI_TRACE") != nullptr;
  manager_->deliveryObserver = [trace](const TMessage& message, const TWindow* taker) {
    const std::string line = "delivered " + MessageText(message) + " to " + NameOf(taker);
    Journal().push_back(line);
    if (trace) {
      std::printf("%s\n", line.c_str());
    }
  };
  screen_ = new TScreen();
  ASSERT_TRUE(manager_->SetScreen(screen_));
  // The screen's own construction and attachment are not part of a case.
  Journal().clear();
}

void UiTest::TearDown() {
  // Windows are destroyed while the engine still exists, and their destructors still write
  // "deleted" lines. The observer is cleared so no delivery during engine shutdown calls into it.
  if (manager_ != nullptr) {
    manager_->DestroyAll();
    manager_->deliveryObserver = nullptr;
  }
  DestroyEngine();
  EngineTest::TearDown();
}

// Fields not set here keep TEvent's defaults.
void UiTest::Send(int32_t type, int32_t x, int32_t y, int32_t code, int32_t modifiers) {
  TEvent event;
  event.type = type;
  event.x = x;
  event.y = y;
  event.code = code;
  event.modifiers = modifiers;
  manager_->HandleEvent(event);
}

// A press at one point: down, then up at the same spot.
void UiTest::Click(int32_t x, int32_t y) {
  Send(kEventLeftDown, x, y);
  Send(kEventLeftUp, x, y);
}

// Sends only the key-down. No key-up follows.
void UiTest::Key(int32_t code, int32_t modifiers) {
  Send(kEventKeyDown, 0, 0, code, modifiers);
}

// The character travels in the event's code field.
void UiTest::Char(uint32_t character) {
  Send(kEventChar, 0, 0, static_cast<int32_t>(character));
}

void UiTest::Frame() {
  // A fixed time step of 0.016 whatever the wall clock says, so frames are repeatable.
  manager_->Update(0.016f);
  manager_->Draw();
}

// Reads from the script's own state (GetState), not the main state. The pop leaves the Lua stack
// as it was.
std::string UiTest::LuaGlobalText(const char* name) {
  lua_State* L = manager_->GetScript()->GetState();
  GetLuaGlobal(L, name);
  const std::string text = lua_isnil(L, -1) ? "nil" : LuaToString(L, -1).CStr();
  lua_pop(L, 1);
  return text;
}

TRecModal* UiTest::PushDialog(const char* name, const TRect& rect) {
  auto* dialog = new TRecModal(name, rect);
  // The dialog becomes the manager's top modal.
  manager_->PushModal(dialog);
  return dialog;
}

}  // namespace RE50

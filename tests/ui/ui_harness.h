#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/lua/lua_binding.h"
#include "core/lua/window_style.h"
#include "core/platform/event.h"
#include "core/ui/message.h"
#include "core/ui/modal_window.h"
#include "core/ui/window.h"
#include "core/ui/window_manager.h"
#include "platform/host/gfx/recording_gfx_device.h"
#include "tests/engine/engine_fixture.h"

namespace RE50 {

// What the recording windows and the manager saw, in order: lines such as
// "button OnMouseDown 5,6", "dialog OnMessage 3:ok" or, for every delivered
// message, "delivered 4:mouse:up to <script>".
std::vector<std::string>& Journal();

// A window that writes each call of a handler to the journal and answers
// from its table (handler name -> answer; missing: false). Extra behaviour
// for a handler runs first through `actions`.
class TRecWindow : public TWindow {
 public:
  explicit TRecWindow(const char* name, const TRect& rect = TRect(), uint32_t extraFlags = 0);
  ~TRecWindow() override;

  bool OnAttached() override { return Note("OnAttached"); }
  void Draw() override;
  bool OnMessage(TMessage* message) override;
  bool OnTaskAnimate() override { return Note("OnTaskAnimate"); }
  bool OnMouseDown(const TPoint& p) override { return Note("OnMouseDown", p); }
  bool OnMouseButton(const TPoint& p, int32_t code) override;
  bool OnMouseUp(const TPoint& p) override { return Note("OnMouseUp", p); }
  bool OnMouseMove(const TPoint& p) override { return Note("OnMouseMove", p); }
  bool OnMouseLeave() override { return Note("OnMouseLeave"); }
  bool OnMouseHover(const TPoint& p) override { return Note("OnMouseHover", p); }
  bool OnChar(const TString& text) override;
  bool OnKeyDown(int32_t key, int32_t modifiers) override;
  bool OnKeyUp(int32_t key) override;
  void OnGainFocus(TWindow* previous) override;
  void OnModalPopped() override { Note("OnModalPopped"); }

  std::map<std::string, bool> answers;
  std::map<std::string, std::function<void(TRecWindow&)>> actions;
  // What Draw saw of the renderer: viewport and clip rectangle.
  TRect drawnViewport;
  TRect drawnClip;
  int draws = 0;

 private:
  bool Note(const std::string& handler, const std::string& detail = "");
  bool Note(const std::string& handler, const TPoint& p);
};

// A modal window that journals its messages and keys before its own
// handling.
class TRecModal : public TModalWindow {
 public:
  explicit TRecModal(const char* name, const TRect& rect = TRect());
  ~TRecModal() override;
  bool OnMessage(TMessage* message) override;
  bool OnKeyDown(int32_t key, int32_t modifiers) override;
  bool OnChar(const TString& text) override;
  void OnModalPopped() override;
};

// A window style over a Lua table written in Lua: the fields between the
// table's braces.
class TTestStyle {
 public:
  TTestStyle(lua_State* L, const std::string& fields);
  const TWindowStyle& operator*() const { return *style; }

 private:
  std::unique_ptr<TLuaTable> table;
  std::unique_ptr<TWindowStyle> style;
};

std::string Describe(const TRect& rect);
// A recording window made and added to the parent.
TRecWindow* AddRec(TWindow* parent, const char* name, const TRect& rect = TRect(), uint32_t extraFlags = 0);

// The engine as the engine tests make it (platform, engine services, root
// window script, asset manager), but with the renderer on the recording
// device and no window: the test drives the window manager with events and
// frames itself. Set RE50_UI_TRACE=1 to print every delivered message and
// the window that took it.
class UiTest : public EngineTest {
 protected:
  static constexpr int32_t kScreenWidth = 800;
  static constexpr int32_t kScreenHeight = 600;

  void SetUp() override;
  void TearDown() override;
  // Runs after the test folders exist and before the engine starts: the
  // place to write the assets the engine reads at start-up.
  virtual void BeforeEngine() {}

  TWindowManager& Manager() { return *manager_; }
  TScreen& Screen() { return *screen_; }
  TRecordingGfxDevice& Device() { return device_; }

  void Send(int32_t type, int32_t x = 0, int32_t y = 0, int32_t code = 0, int32_t modifiers = 0);
  void Click(int32_t x, int32_t y);
  void Key(int32_t code, int32_t modifiers = 0);
  void Char(uint32_t character);
  // One frame: Update, then Draw.
  void Frame();
  // Pushes a modal window of the screen's size (or the given rectangle).
  TRecModal* PushDialog(const char* name, const TRect& rect = TRect());
  // A Lua global of the root script as text, "nil" when it is nil.
  std::string LuaGlobalText(const char* name);
  // The log of this run, messages only.
  std::vector<std::string> Log() const { return LogMessages(); }

 private:
  TRecordingGfxDevice device_{kScreenWidth, kScreenHeight};
  TWindowManager* manager_ = nullptr;
  TScreen* screen_ = nullptr;
};

}  // namespace RE50

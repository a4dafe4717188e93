#pragma once
#include <cstdint>
#include <list>

#include "core/base/engine_lists.h"
#include "core/base/engine_string.h"
#include "core/platform/event.h"

namespace RE50 {

class TModalWindow;
class TScreen;
class TWindow;
class TWindowScript;

// The owner of the screen's window trees: the modal stack with the root
// screen at the bottom, the keyboard focus, the overlay windows and the
// windows waiting to be destroyed. One exists; the engine makes it at
// start-up and the game's callbacks drive it: HandleEvent per input event,
// Update and Draw per frame. Windows are only ever deleted between events.
//
// Hit testing, posted messages and drawing the windows come with the window
// system; until then events reach no window and frames draw none.
class TWindowManager {
 public:
  TWindowManager();
  virtual ~TWindowManager();
  TWindowManager(const TWindowManager&) = delete;
  TWindowManager& operator=(const TWindowManager&) = delete;

  // The engine's window manager; null before start-up and after shutdown.
  static TWindowManager* Instance();

  // The root script (not owned: the engine's task list runs and owns it).
  TWindowScript* GetScript() const { return script; }
  // Makes the script the root script, registers its Lua function
  // SetTopModalOnly and adds it to the engine's task list.
  void AttachScript(TWindowScript* rootScript);
  // Stores the root script's string-table-ready flag; answers the previous
  // value. False without a root script.
  bool SetScriptFlag(bool on);

  // Installs the root screen at the bottom of the modal stack, sized to the
  // display.
  bool SetScreen(TScreen* rootScreen);
  void PushModal(TModalWindow* window);
  void PopModal();
  TModalWindow* GetTopModal() const;
  void SetFocus(TWindow* window);
  // Puts the window in front of the overlays (owned from then on).
  bool AddOverlayWindow(TWindow* window);
  void SetTopModalOnly(bool on) { topOnly = on; }
  void Invalidate() { redraw = true; }
  // Runs the Lua text in the root script.
  void RunScriptOnWindow(TWindow* window, const TString& luaText);

  // Per input event: publishes finished asset loads first, then dispatches.
  void HandleEvent(const TEvent& event);
  // Per frame: the engine's task list, then the top modal window's tasks,
  // then the windows queued for destruction. False without an engine.
  bool Update(float elapsedSeconds);
  // Per frame: the draw-time tasks, then the windows. False when there is
  // nothing to draw or the renderer cannot draw.
  bool Draw();

  // Queues the window for deletion at the next safe point.
  void SafeDestroyWindow(TWindow* window);
  void DestroyPendingWindows();
  // From the window destructor: forgets every reference to the window.
  void OnWindowDestroyed(TWindow* window);
  // Pops and deletes every window the manager holds and empties its lists.
  void DestroyAll();

  // Fields the engine reads directly.
  TScreen* screen = nullptr;
  TWindow* focus = nullptr;

 private:
  bool stackChanged = false;
  std::list<TModalWindow*> modalStack;  // front = top
  TZtLinkList<TWindow*> pendingDestruction;
  TZtLinkList<TWindow*> overlays;
  bool topOnly = false;
  bool redraw = true;
  TWindowScript* script = nullptr;
};

}  // namespace RE50

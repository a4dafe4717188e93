#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <set>
#include <vector>

#include "core/base/engine_lists.h"
#include "core/base/engine_string.h"
#include "core/platform/event.h"
#include "core/ui/pointer_watch.h"
#include "core/ui/window.h"

namespace RE50 {

class TMessage;
class TModalWindow;
class TScreen;
class TWindowScript;
class TLuaFunction;

// The owner of the screen's window trees: the modal stack with the root
// screen at the bottom (each modal window the child of the one below it),
// the keyboard focus, the overlay windows drawn above everything, the queue
// of posted messages and the windows waiting to be destroyed. One exists;
// the engine makes it at start-up and the game's callbacks drive it:
// HandleEvent per input event, Update and Draw per frame. Windows are only
// ever deleted between events.
class TWindowManager {
 public:
  TWindowManager();
  virtual ~TWindowManager();
  TWindowManager(const TWindowManager&) = delete;
  TWindowManager& operator=(const TWindowManager&) = delete;

  // The engine's window manager; null before start-up and after shutdown.
  static TWindowManager* Instance();

  // --- the root script ---
  // Not owned: the engine's task list runs and owns it.
  TWindowScript* GetScript() const { return script; }
  // Makes the script the root script: its creation stack starts at the top
  // modal window, it gets the Lua function SetTopModalOnly and it joins the
  // engine's task list.
  void AttachScript(TWindowScript* rootScript);
  // Stores the root script's string-table-ready flag; answers the previous
  // value. False without a root script.
  bool SetScriptFlag(bool on);
  void RegisterWindowType(const TString& typeName, TWindowFactory factory);
  // Runs the Lua text with the window as the parent of the windows it makes.
  void RunScriptOnWindow(TWindow* window, const TString& luaText);
  // Calls the script library's DisplayDialog with a table {file, body=,
  // title=, name=}; the texts are handed over as Lua strings, never as code.
  void DisplayDialog(const TString& scriptFile, const TString& body, const TString& title,
                     const TString& dialogName);

  // --- the modal stack ---
  // Installs the root screen at the bottom, sized to the display.
  bool SetScreen(TScreen* rootScreen);
  // The new window takes the focus; the window that held it in the modal
  // window now covered is remembered for when the new one goes.
  void PushModal(TModalWindow* window);
  // The uncovered modal window gets the focus back where it was when it was
  // covered, when that window is still in it and active; else the modal
  // window takes it (and hands it to its focus child).
  void PopModal();
  // Pops down to and including the modal window of that name or id string;
  // the new top's clock runs again.
  void DoPopModal(const TString& nameOrId);
  // Closes the dialog as its close button does: the close is posted, and
  // the answer left for the wait of the dialog's caller.
  void CloseModalAnswering(TModalWindow& dialog, const TString& answer);
  TModalWindow* GetTopModal() const;
  // Top first.
  std::vector<TModalWindow*> ModalStack() const { return {modalStack.begin(), modalStack.end()}; }
  TScreen* GetScreen() const { return screen; }

  // --- focus and overlays ---
  // The window that had the focus is not told. A window given the focus
  // in a modal window ends that modal window's claim of a hidden window to
  // have the keyboard back (see OnWindowDeactivated).
  void SetFocus(TWindow* window);
  // From TWindow::SetFlags, when the window stops taking input (hidden or
  // disabled, itself or through an ancestor): a focus window in its subtree
  // gives the keyboard to its modal window, which remembers it as the one
  // to have the keyboard back when it takes input again.
  void OnWindowDeactivated(TWindow* window);
  // From TWindow::SetFlags, when the window takes input again: the window
  // of its subtree that left the keyboard so has it back, when its modal
  // window still holds it.
  void OnWindowActivated(TWindow* window);
  TWindow* GetFocus() const { return focus; }
  // Puts the window in front of the overlays (owned from then on).
  bool AddOverlayWindow(TWindow* window);
  bool RemoveOverlayWindow(TWindow* window);

  // --- flags ---
  void SetTopModalOnly(bool on) { topOnly = on; }
  bool IsTopModalOnly() const { return topOnly; }
  // While a movie that takes input plays, the platform sends no button
  // presses or wheel turns.
  void SetMovieInput(bool on) { movieInput = on; }
  bool GetMovieInput() const { return movieInput; }
  void Invalidate() { redraw = true; }
  bool NeedsRedraw() const { return redraw; }

  // --- the frame ---
  // Per input event: finished asset loads and posted messages first, then
  // the event to the captured windows, the overlays, the top modal window
  // or the focus (keys only while the focus window takes input).
  void HandleEvent(const TEvent& event);
  // Per frame: the engine's task list, the posted messages, the top modal
  // window's tasks, the windows queued for destruction, then the pointer:
  // when what lies under a pointer that stood still changed, a move to
  // where it stands. False without an engine.
  bool Update(float elapsedSeconds);
  // True while that move is handled: a face lit by it is the screen's
  // doing, not the player's hand, so it makes no rollover sound (and draws
  // nothing from the game's random numbers).
  bool IsPointerStill() const { return pointerStill; }
  // Per frame: the draw-time tasks, then the modal stack and the overlays.
  // False when there is nothing to draw or the renderer cannot draw.
  bool Draw();
  // From the highest opaque full-screen modal window up to the top.
  void DrawModalStack();

  // --- messages ---
  // The queue owns the message from then on.
  void PostMessage(TMessage* message);
  void DeliverPendingMessages();
  void DeliverMessageNow(TMessage* message);
  // Hands a message no window took (and an optional command) to the root
  // script, which takes it over.
  void OnScriptMessage(TMessage* message, TLuaFunction* command);
  size_t QueuedMessageCount() const { return messages.size(); }
  // Told of every delivered message: the window that took it, or null when
  // it went on to the script. For traces and tests.
  std::function<void(const TMessage& message, const TWindow* taker)> deliveryObserver;
  void ReportDelivery(const TMessage& message, const TWindow* taker) const;

  // --- destruction ---
  // Queues the window for deletion at the next safe point. Callers take it
  // out of its parent first.
  void SafeDestroyWindow(TWindow* window);
  void DestroyPendingWindows();
  // From the window destructor: forgets every reference to the window.
  void OnWindowDestroyed(TWindow* window);
  // Pops and deletes every window the manager holds and empties its lists.
  void DestroyAll();
  void RemoveFromCaptureLists(TWindow* window);
  // Modal windows that remember a focus child, on the stack or not (an
  // overlay, one filled before it is pushed): a dying window is forgotten
  // by each. A modal window leaves the set as it goes.
  void TrackFocusKeeper(TModalWindow* modal, bool keeps);

  // Fields the engine reads directly.
  TScreen* screen = nullptr;
  TWindow* focus = nullptr;

 private:
  // One step of the walk over the top modal window's captured windows;
  // true when the event is done.
  bool DispatchToCaptured(TModalWindow* top, const TEvent& event);
  void LeaveCaptured(TModalWindow* top);
  // A dialog is about to cover the modal window: its windows let go of the
  // pointer and of the press they hold.
  void EndPress(TModalWindow* covered);
  // Drops from the rest of a capture walk the windows that left the list.
  static void ResyncCaptureWalk(TModalWindow* top, std::vector<TWindow*>& rest);
  bool DispatchToOverlays(const TEvent& event);
  void DispatchToTopModal(TModalWindow* top, const TEvent& event);
  void DispatchKey(TModalWindow* top, const TEvent& event);
  // The window of the top modal window's tree under the screen point.
  static TWindow* WindowAt(TModalWindow* top, const TPoint& point);
  void RefreshPointer();
  // Takes the covered modal window's remembered focus window out of the
  // record; null when there is none or it is no longer in that modal window
  // or no longer active.
  TWindow* TakeCoveredFocus(TModalWindow* uncovered);
  // The modal window's window that left the keyboard as it stopped taking
  // input, taken out of the record, when it takes input again; else null.
  TWindow* TakeHiddenFocus(TModalWindow* modal);

  bool stackChanged = false;
  std::list<TModalWindow*> modalStack;  // front = top
  TZtLinkList<TWindow*> pendingDestruction;
  TZtLinkList<TWindow*> overlays;
  bool movieInput = false;
  bool topOnly = false;
  bool redraw = true;
  TWindowScript* script = nullptr;
  std::deque<TMessage*> messages;
  std::set<TModalWindow*> focusKeepers;
  // For each modal window with another pushed over it, the window that had
  // the keyboard focus in it then, however it got it (a script, a click, its
  // focus child): a dialog that comes and goes (the pause) must not take
  // the keyboard away from a half-typed field.
  std::map<TModalWindow*, TWindow*> coveredFocus;
  // For each modal window that took the keyboard from a window of its own
  // as that window was hidden or disabled, that window: a form hidden while
  // a request is sent gets it back when shown again. It ends when another
  // window of that modal window is given the focus, and with either window.
  std::map<TModalWindow*, TWindow*> hiddenFocus;
  TPointerWatch pointer;
  bool leftHeld = false;
  // A dialog ended the left press when it covered the press's windows: the
  // press's release, when it comes, is nobody's.
  bool pressEnded = false;
  bool pointerStill = false;
};

}  // namespace RE50

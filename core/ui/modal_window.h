#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "core/base/math_types.h"
#include "core/tasks/clock.h"
#include "core/tasks/task.h"
#include "core/ui/window.h"

namespace RE50 {

class TButton;

// The root of one screenful of interaction on the modal stack: a dialog, a
// menu screen, the level's frame. It owns the task list and the clock of its
// windows' animations (the clock stands still while another modal window is
// on top), the capture list of windows that track the mouse, the set of
// opaque windows that cover it, the remembered focus child and the hot keys.
class TModalWindow : public TWindow {
 public:
  RE50_CLASS_IDENTITY(TModalWindow, TWindow)

  explicit TModalWindow(const TString& name = TString());
  // Posts kModalClosed named with the id string, for scripts waiting for
  // the dialog to close.
  ~TModalWindow() override;

  bool OnAttached() override;
  void PostChildrenInit(const TWindowStyle& style) override;
  bool OnMessage(TMessage* message) override;
  bool OnMouseDown(const TPoint& point) override;
  bool OnChar(const TString& text) override;
  // The active button Escape presses (the cancel button), or null.
  TButton* FindCancelButton();
  bool OnKeyDown(int32_t key, int32_t modifiers) override;
  void OnGainFocus(TWindow* previous) override;
  // An empty button name removes the key.
  virtual void RegisterHotkey(const TString& keyText, const TString& buttonName);

  // The list takes the task.
  void AddTask(TTask* task) { tasks.Add(task); }
  void ClearTasks() { tasks.Clear(); }
  void RunTasks(int mode) { tasks.RunAll(mode); }
  TTaskList& GetTaskList() { return tasks; }
  const std::shared_ptr<TClock>& GetClock() const { return clock; }

  void AddCapture(TWindow* window);
  void RemoveCapture(TWindow* window);
  bool IsCaptured(const TWindow* window) const;
  bool HasCaptures() const { return !captures.IsEmpty(); }
  std::vector<TWindow*> CapturedWindows() const { return WindowsIn(captures); }
  // Set whenever a window leaves the capture list; the manager clears and
  // tests it while it walks the list.
  bool captureChanged = false;

  // Records whether the window covers this one; the modal window's own
  // kOpaque follows the cover set.
  void SetCovered(TWindow* window, bool covers);
  bool IsCoveredBy(TWindow* window) const { return cover.count(window) != 0; }

  // Remembered as the window to hold the focus while this one is active.
  void SetFocusChild(TWindow* child);
  TWindow* GetFocusChild() const { return focusChild; }

  void PressHotKeyButton(const TString& buttonName);
  // The registered button of a normalised key text, or empty.
  TString HotKeyButton(const TString& normalisedKey) const;

 private:
  TZtLinkList<TWindow*> captures;
  TTaskList tasks;
  TWindow* focusChild = nullptr;
  std::set<TWindow*> cover;
  std::shared_ptr<TClock> clock;
  std::map<TString, TString> hotKeys;
};

// The modal window at the bottom of the stack, filling the screen.
class TScreen : public TModalWindow {
 public:
  RE50_CLASS_IDENTITY(TScreen, TModalWindow)

  TScreen();
  // Fills the viewport with the fill colour, unless told not to; without
  // fill only while it is the top of the stack.
  void Draw() override;

  bool fill = true;
  bool noFill = false;
  TColor fillColor;
};

// A window whose children are sorted into layers, one shown at a time
// (the base of buttons). Layer -1 (kAllLayers) means every layer.
class TLayeredWindow : public TWindow {
 public:
  RE50_CLASS_IDENTITY(TLayeredWindow, TWindow)
  static constexpr int32_t kAllLayers = -1;

  explicit TLayeredWindow(uint32_t layerCount);
  bool AddChild(TWindow* child, bool notify = true) override;
  void RemoveChild(TWindow* child) override;

  // Hides every child, then shows the windows of the layer (layer 0 for
  // kAllLayers). Nothing when the layer is already selected.
  void SelectLayer(int32_t layer);
  int32_t GetLayer() const { return currentLayer; }
  uint32_t GetLayerCount() const { return static_cast<uint32_t>(layers.size()); }
  // Front first.
  const std::vector<TWindow*>& LayerWindows(uint32_t layer) const { return layers[layer]; }

 private:
  int32_t currentLayer = 0;
  std::vector<std::vector<TWindow*>> layers;
};

// A hot-key text in the form the map keeps: modifiers in the order shift-,
// ctrl-, alt-, a one-character key upper-cased, a longer one lower-cased;
// "@x" stays "@" with the key.
TString NormalizeHotKey(const TString& text);

}  // namespace RE50

#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "core/base/class_id.h"
#include "core/base/engine_lists.h"
#include "core/base/engine_string.h"
#include "core/base/math_types.h"
#include "core/tasks/clock.h"
#include "core/tasks/task.h"

namespace RE50 {

// Window flag bits the engine reads and writes.
enum : uint32_t {
  kWindowVisible = 0x200,
};

// The base of every window and widget: a named rectangle in a tree. A window
// owns its children and deletes them with itself. Input, drawing and
// animation arrive with the window system; the engine needs the tree, the
// size and the flags.
class TWindow {
 public:
  static const char* ClassId() { return "TWindow"; }

  explicit TWindow(const TString& name = TString());
  // Deletes the children, then tells the window manager the window is gone.
  virtual ~TWindow();
  TWindow(const TWindow&) = delete;
  TWindow& operator=(const TWindow&) = delete;

  virtual const char* GetClassName() const { return "TWindow"; }
  virtual bool IsKindOf(TClassId classId) const { return classId == &TWindow::ClassId; }

  // The window became part of the screen; false refuses.
  virtual bool OnAttached() { return true; }
  // The window got the keyboard focus from previous (may be null).
  virtual void OnGainFocus(TWindow* previous) { (void)previous; }

  void AddChild(TWindow* child);
  // False when the window is not a child of this one; it is not deleted.
  bool RemoveChild(TWindow* child);
  // The first child with that name, searched depth first; null when none.
  TWindow* FindChild(const TString& childName);

  void SetSize(int32_t width, int32_t height);
  void SetVisible(bool visible);
  void SetFlags(uint32_t newFlags) { flags = newFlags; }
  uint32_t GetFlags() const { return flags; }
  const TString& GetName() const { return name; }
  TWindow* GetParent() const { return parent; }
  const TRect& GetRect() const { return rect; }
  int32_t GetWidth() const { return rect.right - rect.left; }
  int32_t GetHeight() const { return rect.bottom - rect.top; }
  TZtLinkList<TWindow*>& Children() { return children; }

 protected:
  TString name;
  TWindow* parent = nullptr;
  TZtLinkList<TWindow*> children;
  TRect rect;
  uint32_t flags = kWindowVisible;
};

// A copy of a window list, so that a walk survives changes to the list.
std::vector<TWindow*> WindowsIn(TZtLinkList<TWindow*>& list);
// Takes the first entry of the window out of the list; false when absent.
bool EraseWindow(TZtLinkList<TWindow*>& list, TWindow* window);

// A window that takes the whole input while it is the top of the modal
// stack. It runs the animation tasks of its windows on a task list and a
// clock of its own.
class TModalWindow : public TWindow {
 public:
  static const char* ClassId() { return "TModalWindow"; }

  explicit TModalWindow(const TString& name = TString());
  ~TModalWindow() override;

  const char* GetClassName() const override { return "TModalWindow"; }
  bool IsKindOf(TClassId classId) const override {
    return classId == &TModalWindow::ClassId || TWindow::IsKindOf(classId);
  }

  // The list takes the task.
  void AddTask(TTask* task) { tasks.Add(task); }
  void ClearTasks() { tasks.Clear(); }
  void RunTasks(int mode) { tasks.RunAll(mode); }
  TTaskList& GetTaskList() { return tasks; }
  const std::shared_ptr<TClock>& GetClock() const { return clock; }

  // The child that gets the focus when this window gets it.
  void SetFocusChild(TWindow* child) { focusChild = child; }
  TWindow* GetFocusChild() const { return focusChild; }

 private:
  TTaskList tasks;
  std::shared_ptr<TClock> clock;
  TWindow* focusChild = nullptr;
};

// The root full-screen window at the bottom of the modal stack.
class TScreen : public TModalWindow {
 public:
  static const char* ClassId() { return "TScreen"; }

  TScreen();
  const char* GetClassName() const override { return "TScreen"; }
  bool IsKindOf(TClassId classId) const override {
    return classId == &TScreen::ClassId || TModalWindow::IsKindOf(classId);
  }
};

}  // namespace RE50

#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "core/base/class_id.h"
#include "core/base/engine_lists.h"
#include "core/base/engine_string.h"
#include "core/base/math_types.h"
#include "core/platform/event.h"
#include "core/tasks/task.h"

namespace RE50 {

class TLuaObjectWrapper;
class TMessage;
class TModalWindow;
class TWindow;
class TWindowSpider;
class TWindowStyle;

// The window flag word. Bits in kProtectedFlags are set by constructors only;
// SetFlags leaves them alone.
enum TWindowFlag : uint32_t {
  kModalRoot = 0x1,             // upward walks, bubbling and tree drawing stop here
  kTakesFocus = 0x2,            // a click in the window or below gives it the keyboard focus
  kOpenWindow = 0x4,            // a widget made by code with its open flag, not from a style
  kBeginGroup = 0x8,            // first button of a radio group
  kEnabled = 0x100,             // takes input
  kVisible = 0x200,             // drawn and hit, with its subtree
  kOpaque = 0x1000,             // fills its rectangle; on a modal window: something covers it
  kNeedsInit = 0x2000,          // made by a script, Init not run yet
  kNeedsPostChildrenInit = 0x4000,
  kSendToParent = 0x10000,
  kCloseButton = 0x20000,
  kDefaultButton = 0x40000,     // activated by Enter
  kCancelButton = 0x80000,      // activated by Escape
  kSerialByteFlags = 0xff000000,
  kProtectedFlags = 0xff0000f7,
  kChangeableFlags = 0x00ffff08,
};
// The name the engine core has always used for the visible bit.
inline constexpr uint32_t kWindowVisible = kVisible;

// Encoded positions and sizes of window styles: below kNearLimit a position
// counts from the near edge, up to kCenterLimit it is an offset from the
// centre (kCenter), above that from the far edge (kMax). A size above
// kCenterLimit stretches to (kMax - size) pixels before the far edge.
inline constexpr int32_t kCenter = 80000;
inline constexpr int32_t kMax = 160000;
inline constexpr int32_t kNearLimit = 39999;
inline constexpr int32_t kCenterLimit = 119999;

// Alignment bits of the style key "align".
enum TAlignBits : int32_t {
  kHAlignLeft = 0,
  kHAlignCenter = 1,
  kHAlignRight = 2,
  kVAlignTop = 0,
  kVAlignCenter = 4,
  kVAlignBottom = 8,
};

// Creates a window of a class that scripts may make by type name; the
// window types are registered by name with these.
using TWindowFactory = TWindow* (*)();

// The identity of a window class that scripts may make, with the factory
// (`Class::Create`, a default-constructed window) its type is registered by.
#define RE50_WINDOW_CLASS(Class, Base) \
  RE50_CLASS_IDENTITY(Class, Base)     \
  static ::RE50::TWindow* Create() { return new Class(); }

// A window's animation task: runs the window's OnTaskAnimate on its modal
// window's task list and clock, and ends when that answers false or the
// window lets go of it.
class TWindowAnim : public TAnimTask {
 public:
  explicit TWindowAnim(TWindow* window) : window(window) {}
  ~TWindowAnim() override;
  bool Run() override;
  TWindow* GetWindow() const { return window; }
  void ForgetWindow() { window = nullptr; }

 private:
  TWindow* window;
};

// The base of every window and widget: a rectangle in its parent's
// coordinates with a name, a flag word, the child windows it owns (the front
// of the list is the topmost) and an optional animation task. A modal window
// (kModalRoot) bounds the subtree below it.
//
// The virtual operations come in a fixed order that derived classes follow;
// the bool handlers answer "handled", and an unhandled event bubbles to the
// window beneath and up to the modal root.
class TWindow {
 public:
  static const char* ClassId() { return "TWindow"; }
  static TWindow* Create() { return new TWindow(); }

  explicit TWindow(const TString& name = TString());
  TWindow(const TWindow&) = delete;
  TWindow& operator=(const TWindow&) = delete;

  virtual const char* GetClassName() const { return "TWindow"; }
  virtual bool IsKindOf(TClassId classId) const { return classId == &TWindow::ClassId; }
  virtual bool IsA(TClassId classId) const { return IsKindOf(classId); }
  // Stops the animation, deletes the children and lets the manager forget
  // the window. Callers take the window out of its parent first; one still
  // listed is unlinked here so that no parent keeps a dangling child.
  virtual ~TWindow();
  // The window became part of the screen; false refuses it.
  virtual bool OnAttached() { return true; }
  // Reads the name and the first geometry pass from the style.
  virtual void Init(const TWindowStyle& style);
  // After the children exist: "fit" and the second geometry pass.
  virtual void PostChildrenInit(const TWindowStyle& style);
  virtual void Draw() {}
  virtual void PostDraw() {}
  // Puts the child at the front (a child already listed stays where it is).
  // With notify, a child whose OnAttached refuses is taken out again and
  // queued for destruction, and the answer is false.
  virtual bool AddChild(TWindow* child, bool notify = true);
  // A window that is not a child is ignored.
  virtual void RemoveChild(TWindow* child);
  virtual void OnModalPopped() {}
  virtual void SetScale(float x, float y) { (void)x, (void)y; }
  virtual bool OnMessage(TMessage* message) { (void)message; return false; }
  virtual bool OnTaskAnimate() { return false; }
  // Puts the window in (or out of) its modal window's capture list.
  virtual void SetMouseCapture(bool on);
  virtual bool OnMouseDown(const TPoint& point) { (void)point; return false; }
  virtual bool OnMouseButton(const TPoint& point, int32_t code) { (void)point, (void)code; return false; }
  virtual bool OnMouseUp(const TPoint& point) { (void)point; return false; }
  virtual bool OnMouseMove(const TPoint& point) { (void)point; return false; }
  virtual bool OnMouseLeave() { return false; }
  virtual bool HandlesKeys() { return false; }
  virtual bool OnChar(const TString& text) { (void)text; return false; }
  // key: the engine key code's low byte, signed (F1 is -100).
  virtual bool OnKeyDown(int32_t key, int32_t modifiers) { (void)key, (void)modifiers; return false; }
  virtual bool OnKeyUp(int32_t key) { (void)key; return false; }
  virtual bool OnMouseHover(const TPoint& point) { (void)point; return false; }
  virtual void OnGainFocus(TWindow* previous) { (void)previous; }
  virtual void OnLoseFocus(TWindow* window) { (void)window; }
  virtual void OnFlagsChanged() {}

  // --- flags ---
  uint32_t GetFlags() const { return flags; }
  // Takes only the changeable bits from the request; an attempt on the
  // protected ones is logged and ignored.
  void SetFlags(uint32_t requested);
  void AddFlags(uint32_t bits) { SetFlags(flags | bits); }
  void ClearFlags(uint32_t bits) { SetFlags(flags & ~bits); }
  void SetFlagBits(uint32_t bits, bool on) { on ? AddFlags(bits) : ClearFlags(bits); }
  void SetEnabled(bool on) { SetFlagBits(kEnabled, on); }
  void SetVisible(bool on) { SetFlagBits(kVisible, on); }
  bool IsModalRoot() const { return (flags & kModalRoot) != 0; }
  // Enabled and visible all the way up to the modal root.
  bool IsActive() const;

  // --- names ---
  TString GetName() const { return name; }
  void SetName(const TString& newName) { name = newName; }
  uint32_t GetSerial() const { return serial; }
  // The serial in hexadecimal, right-aligned in 8 characters.
  TString GetIdString() const;

  // --- tree ---
  TWindow* GetParent() const { return parent; }
  void SetParent(TWindow* window) { parent = window; }
  TZtLinkList<TWindow*>& GetChildren() { return children; }
  // Every child is detached and queued for destruction.
  void DeleteChildren();
  // This window or the first one below it with the name, depth first;
  // depth -1 has no limit, 0 tests this window only.
  TWindow* FindChild(const TString& childName, int32_t depth = -1);
  // The nearest ancestor that is a modal root, when it is a modal window.
  TModalWindow* GetModalParent() const;
  // Runs the spider over the direct children, from the front or (reverse)
  // from the back, until a visit answers false. A visit may take the visited
  // child out of the list.
  bool Walk(TWindowSpider& spider, bool reverse = false);
  // Z-order codes: 0 back, 1 front, 2 one toward the front, 3 one toward the
  // back, 4 and above directly above the sibling (the back without one).
  enum TZOrder : int32_t { kToBack = 0, kToFront = 1, kForward = 2, kBackward = 3, kAboveSibling = 4 };
  void ChangeZOrder(int32_t code, TWindow* sibling = nullptr);
  void PlaceAfterSibling(TWindow* sibling) { ChangeZOrder(kAboveSibling, sibling); }

  // --- geometry ---
  const TRect& GetRect() const { return rect; }
  int32_t GetWidth() const { return rect.Width(); }
  int32_t GetHeight() const { return rect.Height(); }
  TRect GetLocalRect() const { return TRect(0, 0, GetWidth(), GetHeight()); }
  void SetPosition(int32_t x, int32_t y);
  void SetPositionFromPoint(const TPoint& point) { SetPosition(point.x, point.y); }
  void SetSize(int32_t width, int32_t height);
  TRect GetScreenRect() const;
  TRect GetClippedScreenRect() const;
  TPoint LocalToParent(const TPoint& point) const { return TPoint(point.x + rect.left, point.y + rect.top); }
  TPoint ParentToLocal(const TPoint& point) const { return TPoint(point.x - rect.left, point.y - rect.top); }
  TPoint LocalToScreen(const TPoint& point) const;
  TPoint ScreenToLocal(const TPoint& point) const;
  // Grows the window to its children's largest right and bottom edges.
  void FitToChildren();
  void InitGeometry(const TWindowStyle& style, int pass);
  void InitHorizontal(const TWindowStyle& style, int pass);
  void InitVertical(const TWindowStyle& style, int pass);
  // Decodes an encoded position and size along one axis against the
  // parent's extent, in place. False when the pair means nothing and the
  // axis is to be left as it is (logged).
  bool ResolveCoordinate(int32_t& position, int32_t& size, int32_t parentExtent, bool centre,
                         bool farEdge) const;

  // --- drawing, hit testing, dispatch ---
  // Draws the window and its subtree clipped to it; false when hidden.
  static bool DrawTree(TWindow* window, int32_t pass);
  // The topmost active child containing the point, or this window.
  TWindow* ChildAt(const TPoint& point);
  // The deepest window under the point (in this window's coordinates),
  // at most depth levels down (-1: no limit; 1: a child or this window;
  // 0: none).
  TWindow* HitTest(const TPoint& point, int32_t depth = -1);
  // Gives the event to the window and, unhandled, to the window beneath
  // and up to the modal root. The event's point is in the window's
  // coordinates.
  static bool DispatchEvent(TWindow* window, const TEvent& event);
  // Offers the message to the window, its ancestors up to the modal root,
  // that modal window's focus child and the root script; the message is
  // consumed in every case.
  static void DeliverMessage(TWindow* window, TMessage* message);

  // --- animation ---
  // Made on first use on the modal window's task list and clock; null for a
  // window outside any modal window.
  TAnimTask* GetAnimTask();
  void StartAnimation(int32_t period, int mode);
  // The task ends at its next step.
  void DetachAnimTask();

  // --- Lua globals bound to this window (see window_binding.h) ---
  // The window keeps an anchor of each bound closure, so that it can unbind
  // the globals that still hold one when it goes.
  void KeepLuaBinding(std::unique_ptr<TLuaObjectWrapper> closure, const TString& globalName);

 protected:
  TWindow* parent = nullptr;
  TZtLinkList<TWindow*> children;
  TRect rect;
  TString name;
  uint32_t flags = 0;
  uint32_t serial = 0;
  TWindowAnim* animTask = nullptr;

 private:
  friend class TWindowAnim;
  // The covering report to the modal window: whether this opaque window
  // hides it entirely.
  void ReportCovering();
  void UnbindLuaGlobals();
  void InitAxis(const TWindowStyle& style, int pass, bool horizontal);

  struct TLuaBinding {
    std::unique_ptr<TLuaObjectWrapper> closure;
    TString globalName;
  };
  std::vector<TLuaBinding> luaBindings;
};

// The window when it is of the class, else null.
template <class T>
T* WindowCast(TWindow* window) {
  return window != nullptr && window->IsKindOf(&T::ClassId) ? static_cast<T*>(window) : nullptr;
}

// Calls the registered factory; null for none.
TWindow* CreateFromClassId(TWindowFactory factory);

// A copy of a window list, so that a walk survives changes to the list.
std::vector<TWindow*> WindowsIn(const TZtLinkList<TWindow*>& list);
// Takes the first entry of the window out of the list; false when absent.
bool EraseWindow(TZtLinkList<TWindow*>& list, TWindow* window);
bool ListHolds(const TZtLinkList<TWindow*>& list, const TWindow* window);
// Puts the window just before the entry `before`; false when that is absent.
bool InsertWindowBefore(TZtLinkList<TWindow*>& list, TWindow* before, TWindow* window);

// Set when a hot key fired on a key down, so that the character the same
// stroke types reaches no window. The next key down clears it.
void SetSwallowNextChar(bool on);
bool SwallowsNextChar();

}  // namespace RE50

/*
 * Implements the window tree's base. Each window holds a parent pointer, a child list whose front
 * entry is hit first, a rectangle relative to its parent, and a flags word whose top byte takes
 * the serial's low byte at creation. Styles may give positions and sizes relative to the parent's
 * centre or far edge. These are resolved in two passes: Init runs before the children,
 * PostChildrenInit after. Events go to a handler, then bubble: keys go straight to the parent, and
 * mouse events go first to later siblings under the point, stopping at the modal root. The modal
 * window above handles capture, covering and animation tasks, so capture and covering calls do
 * nothing without one.
 */
#include "core/ui/window.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "core/log/log.h"
#include "core/lua/lua_binding.h"
#include "core/lua/window_style.h"
#include "core/ui/modal_window.h"
#include "core/ui/window_manager.h"
#include "core/ui/window_spiders.h"

namespace RE50 {

namespace {

// Every window takes the next serial; the low byte also lands in its flags.
uint32_t gNextSerial = 0;
// A hot key fired: the character of the same stroke reaches no window.
bool gSwallowNextChar = false;

TWindowManager* Manager() {
  return TWindowManager::Instance();
}

void InvalidateScreen() {
  if (TWindowManager* manager = Manager()) {
    manager->Invalidate();
  }
}

bool Contains(const TRect& rect, const TPoint& point) {
  // Right and bottom edges are outside: a rect from 0 to 10 holds x = 9 but not x = 10.
  return rect.left <= point.x && point.x < rect.right && rect.top <= point.y && point.y < rect.bottom;
}

// The test of hit testing and bubbling: enabled and visible up to the modal
// root or the top of the tree, that last window included.
bool TakesInput(const TWindow* window) {
  // Unlike IsActive, reaching the top of the tree without a modal root still takes input.
  for (const TWindow* w = window; w != nullptr; w = w->GetParent()) {
    if ((w->GetFlags() & (kEnabled | kVisible)) != (kEnabled | kVisible)) {
      return false;
    }
    if (w->IsModalRoot()) {
      return true;
    }
  }
  return true;
}

bool IsMouseEvent(int32_t type) {
  return type == kEventLeftDown || type == kEventButton || type == kEventLeftUp || type == kEventMouseMove ||
         type == kEventMouseHover;
}

// Handlers see the key code's low byte, signed, so F1 stays -100.
int32_t KeyOf(int32_t code) {
  // Only the low byte counts, read as signed: 0x1FF and 0xFF both give -1, and 0x7F gives 127.
  return static_cast<int8_t>(static_cast<uint8_t>(code & 0xff));
}

int32_t StyleInt(const TWindowStyle& style, const char* key, int32_t fallback) {
  return ClampToInt(style.GetNumber(key, fallback));
}

int32_t ClampedToInt(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

}  // namespace

// --- helpers over window lists ---

std::vector<TWindow*> WindowsIn(const TZtLinkList<TWindow*>& list) {
  // The result is a copy, so the caller may change the list while going through it.
  return std::vector<TWindow*>(list.Items().begin(), list.Items().end());
}

namespace {

// Points it at the first entry of the window; false when there is none.
bool FindEntry(TZtLinkList<TWindow*>& list, const TWindow* window, TZtLinkList<TWindow*>::TIteratorHolder& it) {
  TZtLinkList<TWindow*>::TIteratorHolder end;
  list.Begin(it);
  list.End(end);
  for (; !it->Equals(*end); it->Next()) {
    if (it->Get() == window) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool EraseWindow(TZtLinkList<TWindow*>& list, TWindow* window) {
  TZtLinkList<TWindow*>::TIteratorHolder it;
  // Only the first entry for the window is erased.
  return FindEntry(list, window, it) && list.Erase(*it);
}

bool InsertWindowBefore(TZtLinkList<TWindow*>& list, TWindow* before, TWindow* window) {
  TZtLinkList<TWindow*>::TIteratorHolder it;
  return FindEntry(list, before, it) && list.InsertBefore(*it, window);
}

bool ListHolds(const TZtLinkList<TWindow*>& list, const TWindow* window) {
  const auto& items = list.Items();
  return std::find(items.begin(), items.end(), window) != items.end();
}

void SetSwallowNextChar(bool on) {
  gSwallowNextChar = on;
}

bool SwallowsNextChar() {
  return gSwallowNextChar;
}

TWindow* CreateFromClassId(TWindowFactory factory) {
  // A null factory gives a null window.
  return factory != nullptr ? factory() : nullptr;
}

// --- the animation task ---

TWindowAnim::~TWindowAnim() {
  if (window != nullptr) {
    // The window must not keep a pointer to a destroyed task.
    window->animTask = nullptr;
  }
}

bool TWindowAnim::Run() {
  // Returns false once the window is forgotten, as DetachAnimTask leaves it.
  return window != nullptr && window->OnTaskAnimate();
}

// --- construction and destruction ---

TWindow::TWindow(const TString& windowName) : name(windowName) {
  // Serials count up from 0, one per window made.
  serial = gNextSerial++;
  // Serial 0x1234 puts 0x34 in bits 24 to 31, and the higher bits shift out.
  flags = kEnabled | kVisible | (serial << 24);
}

TWindow::~TWindow() {
  // The task is cut loose first, so it never calls into a window being destroyed.
  DetachAnimTask();
  UnbindLuaGlobals();
  TWindowManager* manager = Manager();
  if (manager != nullptr) {
    manager->Invalidate();
  }
  if (TModalWindow* modal = GetModalParent()) {
    // A destroyed window no longer counts as covering its modal window.
    modal->SetCovered(this, false);
  }
  // Each child leaves the list before it goes, keeping its parent pointer so
  // that it can still reach its modal window on the way out.
  while (!children.IsEmpty()) {
    TWindow* child = children.Front();
    children.PopFront();
    delete child;
  }
  if (parent != nullptr) {
    // A child deleted by its parent's loop above is already off the list, so for it this erases
    // nothing.
    EraseWindow(parent->children, this);
  }
  if (manager != nullptr) {
    // The manager hears last, after the window has left the tree.
    manager->OnWindowDestroyed(this);
  }
}

// --- flags ---

void TWindow::SetFlags(uint32_t requested) {
  const uint32_t old = flags;
  const bool wasActive = IsActive();
  // Asking to flip a protected bit logs it, and the bit keeps its old value; only changeable bits
  // are taken from the request.
  const uint32_t refused = (old ^ requested) & kProtectedFlags;
  if (refused != 0) {
    LogWrite(TString::Format(
        "Warning: SetFlags[%p:%s] will ignore your attempt to change these unchangeable flags: %08x",
        static_cast<void*>(this), name.CStr(), refused));
  }
  flags = (old & ~kChangeableFlags) | (requested & kChangeableFlags);
  if (flags != old) {
    // Runs on any change of the kept flags, before the visibility and modal work below.
    OnFlagsChanged();
  }
  if (((flags ^ old) & kVisible) != 0) {
    InvalidateScreen();
  }
  TModalWindow* modal = GetModalParent();
  if (modal == nullptr) {
    return;
  }
  // Opacity or visibility may change what the window covers.
  ReportCovering();
  const bool active = IsActive();
  if (wasActive != active && Manager() != nullptr) {
    // The keyboard leaves a window that stops taking input, and comes back
    // to the one that left it so.
    active ? Manager()->OnWindowActivated(this) : Manager()->OnWindowDeactivated(this);
  }
  if (!wasActive || active) {
    return;
  }
  // Looked up again after the manager calls; without a modal parent the top modal window stands
  // in.
  modal = GetModalParent();
  if (modal == nullptr && Manager() != nullptr) {
    modal = Manager()->GetTopModal();
  }
  if (modal == nullptr) {
    return;
  }
  // A window that stops taking input makes its subtree hear the pointer leave, and makes itself
  // hear it too when it holds the capture.
  TLeaveSpider leave(modal);
  Walk(leave);
  if (modal->IsCaptured(this)) {
    OnMouseLeave();
  }
}

bool TWindow::IsActive() const {
  // Every window up to the modal root must be enabled and visible, and a window with no modal root
  // above it is never active.
  for (const TWindow* w = this; w != nullptr; w = w->parent) {
    const bool on = (w->flags & (kEnabled | kVisible)) == (kEnabled | kVisible);
    if (w->IsModalRoot()) {
      return on;
    }
    if (!on || w->parent == nullptr) {
      return false;
    }
  }
  return false;
}

void TWindow::ReportCovering() {
  TModalWindow* modal = GetModalParent();
  if (modal == nullptr) {
    return;
  }
  // Only an opaque window whose visible area spans the whole modal window covers it.
  const bool covers = (flags & kOpaque) != 0 && GetClippedScreenRect().ContainsRect(modal->GetScreenRect());
  modal->SetCovered(this, covers);
}

// --- names ---

TString TWindow::GetIdString() const {
  // Eight hex digits padded with spaces, so serial 255 gives six spaces then "ff".
  return TString::Format("%8x", serial);
}

// --- tree ---

bool TWindow::AddChild(TWindow* child, bool notify) {
  if (child == nullptr || child == this) {
    return false;
  }
  // A window already held is not added twice, but it is still resized below, and OnAttached runs
  // again when notify is set.
  if (!ListHolds(children, child)) {
    // A window has one parent: one still held elsewhere leaves it first.
    if (child->parent != nullptr) {
      child->parent->RemoveChild(child);
    }
    // New children go to the front, where ChildAt finds them first.
    children.PushFront(child);
    child->parent = this;
  }
  // Re-evaluates the child's covering against its new modal window.
  child->SetSize(child->GetWidth(), child->GetHeight());
  // A child that refuses to attach is taken out and destroyed, and false is returned, so the
  // caller must not use the pointer after that.
  if (notify && !child->OnAttached()) {
    child->parent = nullptr;
    EraseWindow(children, child);
    if (TWindowManager* manager = Manager()) {
      manager->SafeDestroyWindow(child);
    } else {
      delete child;
    }
    return false;
  }
  return true;
}

void TWindow::RemoveChild(TWindow* child) {
  if (child == nullptr || !ListHolds(children, child)) {
    return;
  }
  InvalidateScreen();
  // The modal window is found before the parent pointer is cleared, because GetModalParent needs
  // that pointer.
  if (TModalWindow* modal = child->GetModalParent()) {
    modal->RemoveCapture(child);
    modal->SetCovered(child, false);
  }
  child->parent = nullptr;
  EraseWindow(children, child);
}

void TWindow::DeleteChildren() {
  ChildrenDelete spider(this);
  Walk(spider);
}

TWindow* TWindow::FindChild(const TString& childName, int32_t depth) {
  // The window itself matches first. Depth 0 checks only this window and depth 1 also its
  // children, while a negative depth never reaches 0, so it searches the whole subtree.
  if (name.Equals(childName)) {
    return this;
  }
  if (depth == 0) {
    return nullptr;
  }
  for (TWindow* child : children.Items()) {
    if (TWindow* found = child->FindChild(childName, depth - 1)) {
      return found;
    }
  }
  return nullptr;
}

TModalWindow* TWindow::GetModalParent() const {
  // Starts at the parent, so a modal root is not its own modal parent.
  for (TWindow* w = parent; w != nullptr; w = w->parent) {
    if (w->IsModalRoot()) {
      return WindowCast<TModalWindow>(w);
    }
  }
  return nullptr;
}

bool TWindow::Walk(TWindowSpider& spider, bool reverse) {
  const auto& items = children.Items();
  if (!reverse) {
    for (auto it = items.begin(); it != items.end();) {
      // The iterator moves on before the visit, which may erase the child just taken.
      TWindow* child = *it++;
      // A false visit stops the walk and is returned to the caller.
      if (!spider.Visit(child)) {
        return false;
      }
    }
    return true;
  }
  for (auto it = items.rbegin(); it != items.rend();) {
    // A reverse iterator keeps the position after its element, which the
    // visit may erase: step to a plain iterator at the element first.
    auto at = std::prev(it.base());
    TWindow* child = *at;
    it = std::make_reverse_iterator(at);
    if (!spider.Visit(child)) {
      return false;
    }
  }
  return true;
}

void TWindow::ChangeZOrder(int32_t code, TWindow* sibling) {
  if (parent == nullptr) {
    return;
  }
  // Only this window's entry moves (or, for kBackward, its successor's),
  // so a walk over the list elsewhere keeps its place.
  TZtLinkList<TWindow*>& list = parent->children;
  const auto& items = list.Items();
  const auto self = std::find(items.begin(), items.end(), this);
  if (self == items.end()) {
    return;
  }
  switch (code) {
    case kToBack:
      EraseWindow(list, this);
      list.PushBack(this);
      break;
    case kToFront:
      EraseWindow(list, this);
      list.PushFront(this);
      break;
    // Forward swaps with the previous entry: A, B, self becomes A, self, B.
    case kForward: {
      if (self == items.begin()) {
        return;
      }
      TWindow* before = *std::prev(self);
      EraseWindow(list, this);
      InsertWindowBefore(list, before, this);
      break;
    }
    // Backward moves the next entry ahead: A, self, C becomes A, C, self.
    case kBackward: {
      const auto next = std::next(self);
      if (next == items.end()) {
        return;
      }
      TWindow* after = *next;
      EraseWindow(list, after);
      InsertWindowBefore(list, this, after);
      break;
    }
    default:
      EraseWindow(list, this);
      // A null sibling, or one not in the list, sends the window to the back, and that case
      // returns before the invalidate.
      if (sibling == nullptr || sibling == this || !InsertWindowBefore(list, sibling, this)) {
        list.PushBack(this);
        return;
      }
      break;
  }
  InvalidateScreen();
}

// --- geometry ---

// A far edge past the 32 bits stops at their end (the window is narrower
// then), so right - left, the width, always fits as well.
void TWindow::SetPosition(int32_t x, int32_t y) {
  const int64_t width = GetWidth();
  const int64_t height = GetHeight();
  // Example: x = 2147483000 with width 1000 clamps right to 2147483647, so the width becomes 647.
  rect.Set(x, y, ClampedToInt(x + width), ClampedToInt(y + height));
  InvalidateScreen();
  // Moving changes what an opaque window covers as much as resizing does.
  ReportCovering();
}

void TWindow::SetSize(int32_t width, int32_t height) {
  // The 64-bit sum keeps a far edge from wrapping past the int range.
  rect.right = ClampedToInt(int64_t{rect.left} + width);
  rect.bottom = ClampedToInt(int64_t{rect.top} + height);
  InvalidateScreen();
  ReportCovering();
}

TRect TWindow::GetScreenRect() const {
  // The offsets of every ancestor are summed in 64 bits, then clamped.
  int64_t left = rect.left;
  int64_t top = rect.top;
  for (const TWindow* w = parent; w != nullptr; w = w->parent) {
    left += w->rect.left;
    top += w->rect.top;
  }
  return TRect(ClampedToInt(left), ClampedToInt(top), ClampedToInt(left + GetWidth()),
               ClampedToInt(top + GetHeight()));
}

TRect TWindow::GetClippedScreenRect() const {
  TRect clipped = GetScreenRect();
  // The screen window is never clipped.
  if (IsKindOf(&TScreen::ClassId)) {
    return clipped;
  }
  const TWindow* reference = parent;
  // A modal window or a root clips to the manager's screen, and any other window clips to its
  // parent's clipped rectangle, so clipping runs up the tree.
  if (IsKindOf(&TModalWindow::ClassId) || parent == nullptr) {
    TWindowManager* manager = Manager();
    reference = manager != nullptr ? manager->GetScreen() : nullptr;
  }
  if (reference != nullptr && reference != this) {
    clipped = TRect::Intersect(clipped, reference->GetClippedScreenRect());
  }
  // Left and top never go below 0, and right and bottom are not raised.
  clipped.left = std::max(clipped.left, 0);
  clipped.top = std::max(clipped.top, 0);
  return clipped;
}

TPoint TWindow::LocalToScreen(const TPoint& point) const {
  const TRect screen = GetScreenRect();
  return TPoint(point.x + screen.left, point.y + screen.top);
}

TPoint TWindow::ScreenToLocal(const TPoint& point) const {
  const TRect screen = GetScreenRect();
  return TPoint(point.x - screen.left, point.y - screen.top);
}

void TWindow::FitToChildren() {
  GetLargest largest(GetWidth(), GetHeight());
  Walk(largest);
  SetSize(largest.right, largest.bottom);
}

void TWindow::Init(const TWindowStyle& style) {
  // Clearing the flag marks Init as done; HitTest logs any window used without it.
  ClearFlags(kNeedsInit);
  SetName(style.GetString("name", ""));
  // Pass 0: geometry that needs a size the window lacks waits for pass 1.
  InitGeometry(style, 0);
}

void TWindow::PostChildrenInit(const TWindowStyle& style) {
  // A call without the flag is logged and still runs.
  if ((flags & kNeedsPostChildrenInit) == 0) {
    LogWrite(TString::Format("TWindow[%p:%s:%s]::PostChildrenInit()", static_cast<void*>(this), GetClassName(),
                             name.CStr()));
  }
  ClearFlags(kNeedsPostChildrenInit);
  // Fit sizes the window from its children before the second geometry pass uses that size.
  if (style.GetBool("fit", false)) {
    FitToChildren();
  }
  InitGeometry(style, 1);
}

void TWindow::InitGeometry(const TWindowStyle& style, int pass) {
  InitHorizontal(style, pass);
  InitVertical(style, pass);
}

void TWindow::InitHorizontal(const TWindowStyle& style, int pass) {
  InitAxis(style, pass, true);
}

void TWindow::InitVertical(const TWindowStyle& style, int pass) {
  InitAxis(style, pass, false);
}

void TWindow::InitAxis(const TWindowStyle& style, int pass, bool horizontal) {
  const int32_t size = horizontal ? GetWidth() : GetHeight();
  int32_t position = StyleInt(style, horizontal ? "x" : "y", 0);
  int32_t wanted = StyleInt(style, horizontal ? "w" : "h", size);
  // A missing or negative align counts as no alignment.
  const int32_t align = std::max(StyleInt(style, "align", -1), 0);
  const int32_t centreBit = horizontal ? kHAlignCenter : kVAlignCenter;
  const int32_t farBit = horizontal ? kHAlignRight : kVAlignBottom;
  const bool aligned = (align & (centreBit | farBit)) != 0;
  // Negative or stretched sizes, centre- or far-coded positions and alignment all need the
  // parent's extent.
  const bool needsExtent = wanted < 0 || wanted > kCenterLimit || position > kNearLimit || aligned;
  const int32_t extent = parent == nullptr ? 0 : horizontal ? parent->GetWidth() : parent->GetHeight();
  // A parent with no size on this axis leaves the axis untouched for now.
  if (parent != nullptr && needsExtent && extent == 0) {
    return;
  }
  // Windows placed against a size they do not have yet wait for the second
  // pass, when their children may have given them one.
  if (pass == 0 && wanted == 0 && (aligned || position > kNearLimit)) {
    return;
  }
  // A false result leaves the axis as it was.
  if (!ResolveCoordinate(position, wanted, extent, (align & centreBit) != 0, (align & farBit) != 0)) {
    return;
  }
  // What is already set stays: only a zero position or size is filled in.
  if (horizontal) {
    SetPosition(rect.left != 0 ? rect.left : position, rect.top);
    SetSize(size != 0 ? size : wanted, GetHeight());
  } else {
    SetPosition(rect.left, rect.top != 0 ? rect.top : position);
    SetSize(GetWidth(), size != 0 ? size : wanted);
  }
}

bool TWindow::ResolveCoordinate(int32_t& position, int32_t& size, int32_t parentExtent, bool centre,
                                bool farEdge) const {
  // Styles are outside input: 64-bit arithmetic, clamped on the way back.
  int64_t p = position;
  int64_t s = size;
  const int64_t e = parentExtent;
  const auto store = [&]() {
    position = ClampedToInt(p);
    size = ClampedToInt(s);
    return true;
  };
  // A position already coded against the centre is not shifted by the alignment.
  const bool centreEncoded = p > kNearLimit && p <= kCenterLimit;
  if (!centreEncoded && (centre || farEdge)) {
    // With no size there is nothing to shift by, and nothing is decoded either.
    if (s == 0) {
      return store();
    }
    // Centre alignment pulls the position back by half the size and far-edge alignment by the
    // whole size, so a plain position of 100 with size 40 gives 80 or 60.
    p -= centre ? s / 2 : s;
  }
  // Without a parent the values are stored as they stand, coded or not.
  if (parent == nullptr) {
    return store();
  }
  const auto decode = [e](int64_t at, int64_t extent) {
    // Far-edge code: with extent 640, a far-coded kMax - 10 decodes to 630.
    if (at > kCenterLimit) {
      return at + e - kMax;
    }
    // Centre code: with extent 640 and size 100, kCenter + 5 decodes to 270 + 5 = 275.
    if (at > kNearLimit) {
      return (e - extent) / 2 + at - kCenter;
    }
    return at;
  };
  // A position from the far edge or the centre with a stretched size.
  const auto stretch = [&](int64_t margin) {
    if (p > kCenterLimit) {
      p = p + e - kMax;
      s = e - p - margin;
      return;
    }
    const int64_t offset = p - kCenter;
    const int64_t half = margin / 2;
    // Example: offset 10, margin 20 and extent 640 give position 30 and size 640 - 20 - 20 = 600.
    // A negative offset puts the position at half the margin.
    p = offset >= 0 ? 2 * offset + half : half;
    s = e - margin - 2 * (offset >= 0 ? offset : -offset);
  };
  if (s > kCenterLimit) {
    if (p <= kNearLimit) {
      // A near position with size kMax - m fills up to m from the far edge: m = 10, position 20
      // and extent 640 give 610.
      s = s + e - p - kMax;
    } else {
      stretch(kMax - s);
    }
  } else if (s >= 0) {
    // A plain size keeps its value, and only the position is decoded.
    p = decode(p, s);
  } else {
    // A negative size makes the decoded position the window's far edge, with the window reaching
    // back from it.
    s = -s;
    if (s > kCenterLimit) {
      if (p <= kNearLimit) {
        LogWrite(TString::Format("ERROR: %s[%s]: a size of %d before a position of %d from the near edge "
                                 "means nothing; that axis is left as it is",
                                 GetClassName(), name.CStr(), size, position));
        return false;
      }
      stretch(kMax - s);
    } else {
      // Example: position 100 with size -40 gives a window from 60 to 100.
      p = decode(p, s) - s;
    }
  }
  return store();
}

// --- drawing, hit testing, dispatch ---

TWindow* TWindow::ChildAt(const TPoint& point) {
  // The point is in this window's coordinates, the same ones child rects use, and the front child
  // wins where children overlap.
  for (TWindow* child : children.Items()) {
    if (Contains(child->rect, point) && TakesInput(child)) {
      return child;
    }
  }
  return this;
}

TWindow* TWindow::HitTest(const TPoint& point, int32_t depth) {
  if ((flags & kNeedsInit) != 0) {
    LogWrite(TString::Format("ERROR: %s[%s][%p] being used before TWindow::Init() was called in the base class. "
                             "Are you forgetting to call the base class?",
                             GetClassName(), name.CStr(), static_cast<void*>(this)));
    // Cleared after the log, so each window logs this only once.
    ClearFlags(kNeedsInit);
  }
  if ((flags & kNeedsPostChildrenInit) != 0) {
    LogWrite(TString::Format("ERROR: %s[%s][%p] being used before TWindow::PostChildrenInit() was called in the "
                             "base class. Are you forgetting to call the base class?",
                             GetClassName(), name.CStr(), static_cast<void*>(this)));
    ClearFlags(kNeedsPostChildrenInit);
  }
  // Depth 0 hits nothing and depth 1 stops at a direct child, while a negative depth goes down to
  // the deepest window.
  if (depth == 0) {
    return nullptr;
  }
  TWindow* child = ChildAt(point);
  if (child == this || depth == 1) {
    return child;
  }
  return child->HitTest(child->ParentToLocal(point), depth - 1);
}

bool TWindow::DispatchEvent(TWindow* window, const TEvent& event) {
  if (window == nullptr) {
    return false;
  }
  const TPoint point(event.x, event.y);
  bool handled = false;
  switch (event.type) {
    case kEventLeftDown:
      handled = window->OnMouseDown(point);
      break;
    case kEventButton:
      handled = window->OnMouseButton(point, event.code);
      break;
    case kEventLeftUp:
      handled = window->OnMouseUp(point);
      break;
    case kEventMouseMove:
      handled = window->OnMouseMove(point);
      break;
    case kEventMouseHover:
      handled = window->OnMouseHover(point);
      break;
    case kEventKeyDown:
      handled = window->OnKeyDown(KeyOf(event.code), event.modifiers);
      break;
    case kEventKeyUp:
      handled = window->OnKeyUp(KeyOf(event.code));
      break;
    case kEventChar:
      // The character event of a stroke that fired a hot key is eaten here, and the flag is
      // cleared for the next one.
      if (SwallowsNextChar()) {
        SetSwallowNextChar(false);
        handled = true;
      } else {
        handled = window->OnChar(TString::FromChar(static_cast<uint32_t>(event.code)));
      }
      break;
    default:
      break;
  }
  if (event.type == kEventLeftDown) {
    // A left press focuses the nearest active ancestor that takes focus, and then counts as
    // handled whatever the handler returned.
    for (TWindow* w = window; w != nullptr; w = w->parent) {
      if ((w->flags & kTakesFocus) != 0 && w->IsActive()) {
        TWindowManager* manager = Manager();
        if (manager != nullptr && manager->GetFocus() != w) {
          manager->SetFocus(w);
        }
        handled = true;
        break;
      }
    }
  }
  if (handled) {
    return true;
  }
  // Bubbling ends at the modal root and at the top of the tree.
  if (window->IsModalRoot() || window->parent == nullptr) {
    return false;
  }
  TWindow* parent = window->parent;
  TEvent copy = event;
  if (!IsMouseEvent(event.type)) {
    // Keys have no point: they go up to the parent, never sideways.
    return DispatchEvent(parent, copy);
  }
  const TPoint inParent = window->LocalToParent(point);
  copy.x = inParent.x;
  copy.y = inParent.y;
  // Later siblings lie beneath this window. The first one under the point that takes input gets
  // the event at its deepest window, in that window's coordinates.
  const auto& siblings = parent->children.Items();
  auto it = std::find(siblings.begin(), siblings.end(), window);
  if (it != siblings.end()) {
    for (++it; it != siblings.end(); ++it) {
      TWindow* beneath = *it;
      if (!Contains(beneath->rect, inParent) || !TakesInput(beneath)) {
        continue;
      }
      const TPoint onScreen = parent->LocalToScreen(inParent);
      TWindow* deepest = beneath->HitTest(beneath->ScreenToLocal(onScreen), -1);
      if (deepest == nullptr) {
        break;
      }
      const TPoint local = deepest->ScreenToLocal(onScreen);
      copy.x = local.x;
      copy.y = local.y;
      return DispatchEvent(deepest, copy);
    }
  }
  // With no sibling beneath, the parent gets the event in its own coordinates.
  return DispatchEvent(parent, copy);
}

// --- input capture and animation ---

void TWindow::SetMouseCapture(bool on) {
  if (TModalWindow* modal = GetModalParent()) {
    // Outside a modal window, capture is neither taken nor released.
    on ? modal->AddCapture(this) : modal->RemoveCapture(this);
  }
}

TAnimTask* TWindow::GetAnimTask() {
  if (animTask != nullptr) {
    return animTask;
  }
  // A modal window owns its own task. Any other window's task goes to its modal parent and runs on
  // that window's clock.
  TModalWindow* owner = IsKindOf(&TModalWindow::ClassId) ? static_cast<TModalWindow*>(this) : GetModalParent();
  if (owner == nullptr) {
    return nullptr;
  }
  animTask = new TWindowAnim(this);
  owner->AddTask(animTask);
  animTask->SetClock(owner->GetClock());
  return animTask;
}

void TWindow::StartAnimation(int32_t period, int mode) {
  if (TAnimTask* task = GetAnimTask()) {
    task->SetPeriod(period, mode);
  }
}

void TWindow::DetachAnimTask() {
  if (animTask != nullptr) {
    // With the window forgotten, the task's Run returns false from then on.
    animTask->ForgetWindow();
    animTask = nullptr;
  }
}

}  // namespace RE50

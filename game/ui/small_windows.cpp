/*
 * Implements several small game windows. A hover trigger shows a named target. A state window
 * shows only the child named by its state. The on-top rule drives the shade and the pop-up image.
 * A sort window keeps its children ordered by key. The state window and the shade cache child
 * pointers and override RemoveChild to null them. The sort window keeps its key list in step with
 * its children.
 */
#include "game/ui/small_windows.h"

#include <algorithm>

#include "core/lua/window_style.h"
#include "core/ui/modal_window.h"
#include "core/ui/text_widget.h"
#include "core/ui/window_manager.h"
#include "game/ui/game_message.h"

using namespace RE50;

namespace {

void Redraw() {
  if (TWindowManager* manager = TWindowManager::Instance()) {
    manager->Invalidate();
  }
}

}  // namespace

// --- TRolloverWindow ---

TRolloverWindow::~TRolloverWindow() {
  if (hovering) {
    StopHovering();
  }
}

void TRolloverWindow::PostChildrenInit(const TWindowStyle& style) {
  TWindow::PostChildrenInit(style);
  activate = style.GetString("activate", "");
  text = style.GetString("text", "");
}

bool TRolloverWindow::OnMouseMove(const TPoint& point) {
  if (!hovering) {
    hovering = true;
    // Captured, the window keeps getting moves after the pointer leaves it.
    SetMouseCapture(true);
    ShowTarget(true);
  } else if (point.x < 0 || point.y < 0 || point.x >= GetWidth() || point.y >= GetHeight()) {
    StopHovering();
  }
  return false;
}

bool TRolloverWindow::OnMouseLeave() {
  if (hovering) {
    StopHovering();
  }
  return false;
}

void TRolloverWindow::StopHovering() {
  SetMouseCapture(false);
  hovering = false;
  ShowTarget(false);
}

void TRolloverWindow::ShowTarget(bool show) {
  TModalWindow* modal = GetModalParent();
  TWindow* target = activate.IsEmpty() || modal == nullptr ? nullptr : modal->FindChild(activate);
  if (target != nullptr) {
    target->SetVisible(show);
    if (show && !text.IsEmpty()) {
      if (TText* textWindow = WindowCast<TText>(target)) {
        textWindow->SetText(text);
      }
    }
  }
  Redraw();
}

// --- TStateWindow ---

void TStateWindow::PostChildrenInit(const TWindowStyle& style) {
  TWindow::PostChildrenInit(style);
  defaultState = style.GetString("default", "");
  // The state is applied right after the children are initialised, because SetState walks them.
  SetState(defaultState);
}

void TStateWindow::SetState(const TString& newState) {
  state = newState;
  // Every child is enabled and shown only when its name matches; if names repeat, current ends up
  // as the last matching child.
  for (TWindow* child : WindowsIn(children)) {
    const bool match = child->GetName() == newState;
    child->SetEnabled(match);
    child->SetVisible(match);
    if (match) {
      current = child;
    }
  }
}

TWindow* TStateWindow::FindInState(const TString& windowName) {
  // Gives null until a state has matched, or after the current child has been removed.
  return current == nullptr ? nullptr : current->FindChild(windowName, -1);
}

void TStateWindow::RemoveChild(TWindow* child) {
  // Nulling current first keeps FindInState from using a child that has been removed.
  if (child == current) {
    current = nullptr;
  }
  TWindow::RemoveChild(child);
}

// --- the on-top rule ---

bool TOnTopRule::Changes(const TWindow& window, bool& showNow) {
  TWindowManager* manager = TWindowManager::Instance();
  if (manager == nullptr) {
    return false;
  }
  // This compares pointers: a window with no modal parent counts as on top only when there is no
  // top modal either.
  const bool screenOnTop = window.GetModalParent() == manager->GetTopModal();
  // onTop starts true, so the first report comes only when the screen first loses the top.
  if (screenOnTop == onTop) {
    return false;
  }
  onTop = screenOnTop;
  showNow = screenOnTop;
  return true;
}

// --- TShade ---

void TShade::PostChildrenInit(const TWindowStyle& style) {
  TWindow::PostChildrenInit(style);
  shade1 = WindowCast<TImage>(FindChild("shade1"));
  shade2 = WindowCast<TImage>(FindChild("shade2"));
}

void TShade::Draw() {
  bool show = false;
  if (rule.Changes(*this, show)) {
    // Either image may be missing from the style or already removed, so each is checked for null.
    for (TImage* part : {shade1, shade2}) {
      if (part != nullptr) {
        part->SetVisible(show);
      }
    }
  }
}

bool TShade::OnMessage(TMessage* message) {
  (void)CastToGeneralMsg(message);
  return false;
}

void TShade::RemoveChild(TWindow* child) {
  if (child == shade1) {
    shade1 = nullptr;
  }
  if (child == shade2) {
    shade2 = nullptr;
  }
  TWindow::RemoveChild(child);
}

// --- TPopBitmap ---

void TPopBitmap::Init(const TWindowStyle& style) {
  TImage::Init(style);
  // The animation step brings it back even while it is not drawn.
  StartAnimation(100, 1);
}

bool TPopBitmap::OnAttached() {
  // A window made before it had a modal window gets its task here.
  StartAnimation(100, 1);
  return TImage::OnAttached();
}

void TPopBitmap::ApplyRule() {
  bool show = false;
  if (rule.Changes(*this, show)) {
    SetVisible(show);
  }
}

void TPopBitmap::Draw() {
  ApplyRule();
  // ApplyRule runs just above, so a visibility change takes effect in the same frame.
  if ((GetFlags() & kVisible) != 0) {
    TImage::Draw();
  }
}

bool TPopBitmap::OnTaskAnimate() {
  ApplyRule();
  return true;
}

bool TPopBitmap::OnMessage(TMessage* message) {
  (void)CastToGeneralMsg(message);
  return false;
}

// --- TSortWindow ---

bool TSortWindow::OnMessage(TMessage* message) {
  (void)CastToGeneralMsg(message);
  return false;
}

void TSortWindow::AddChildSorted(TWindow* window, int32_t key) {
  if (window == nullptr) {
    return;
  }
  // After the last entry whose key is not larger.
  auto place = entries.end();
  // For example, with keys [1, 3, 3, 5] and key 3, the walk stops after the second 3 (index 3),
  // and below is that window, so equal keys keep their insertion order.
  while (place != entries.begin() && std::prev(place)->second > key) {
    --place;
  }
  TWindow* below = place == entries.begin() ? nullptr : std::prev(place)->first;
  const auto index = place - entries.begin();
  if (!AddChild(window, true)) {
    // Refused: AddChild has queued it for destruction.
    return;
  }
  // The entry is added only after AddChild succeeds, so the list never holds a refused window.
  entries.insert(entries.begin() + index, {window, key});
  // Without an entry below, the sibling null puts it at the back.
  window->PlaceAfterSibling(below);
}

void TSortWindow::RemoveChildNamed(TWindow* window) {
  if (window == nullptr) {
    return;
  }
  // Every child sharing the named window's name is removed, not just the window itself.
  const TString windowName = window->GetName();
  std::vector<TWindow*> matching;
  for (const auto& entry : entries) {
    if (entry.first->GetName() == windowName) {
      matching.push_back(entry.first);
    }
  }
  // Matches are gathered first because RemoveChild erases from entries, which would upset the loop
  // over entries.
  for (TWindow* child : matching) {
    RemoveChild(child);
    // The caller destroys the window it named; other windows of the same
    // name would have no owner left.
    if (child != window) {
      if (TWindowManager* manager = TWindowManager::Instance()) {
        // Without a window manager, the child is deleted directly.
        manager->SafeDestroyWindow(child);
      } else {
        delete child;
      }
    }
  }
}

void TSortWindow::RemoveChild(TWindow* child) {
  // Entries are dropped by pointer before the base removal, so the key list and the children stay
  // in step; a child that is not in the list is simply passed on.
  std::erase_if(entries, [child](const auto& entry) { return entry.first == child; });
  TWindow::RemoveChild(child);
}

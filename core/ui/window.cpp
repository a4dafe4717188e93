#include "core/ui/window.h"

#include <vector>

#include "core/ui/window_manager.h"

namespace RE50 {

std::vector<TWindow*> WindowsIn(TZtLinkList<TWindow*>& list) {
  std::vector<TWindow*> copy;
  TZtLinkList<TWindow*>::TIteratorHolder it;
  TZtLinkList<TWindow*>::TIteratorHolder end;
  list.Begin(it);
  list.End(end);
  for (; !it->Equals(*end); it->Next()) {
    copy.push_back(it->Get());
  }
  return copy;
}

bool EraseWindow(TZtLinkList<TWindow*>& list, TWindow* window) {
  TZtLinkList<TWindow*>::TIteratorHolder it;
  TZtLinkList<TWindow*>::TIteratorHolder end;
  list.Begin(it);
  list.End(end);
  for (; !it->Equals(*end); it->Next()) {
    if (it->Get() == window) {
      return list.Erase(*it);
    }
  }
  return false;
}

TWindow::TWindow(const TString& windowName) : name(windowName) {}

TWindow::~TWindow() {
  for (TWindow* child : WindowsIn(children)) {
    child->parent = nullptr;
    delete child;
  }
  children.Clear();
  if (parent != nullptr) {
    parent->RemoveChild(this);
  }
  if (TWindowManager* manager = TWindowManager::Instance()) {
    manager->OnWindowDestroyed(this);
  }
}

void TWindow::AddChild(TWindow* child) {
  if (child == nullptr) {
    return;
  }
  if (child->parent != nullptr) {
    child->parent->RemoveChild(child);
  }
  child->parent = this;
  children.PushBack(child);
}

bool TWindow::RemoveChild(TWindow* child) {
  if (child == nullptr || !EraseWindow(children, child)) {
    return false;
  }
  child->parent = nullptr;
  return true;
}

TWindow* TWindow::FindChild(const TString& childName) {
  for (TWindow* child : WindowsIn(children)) {
    if (child->name == childName) {
      return child;
    }
    if (TWindow* found = child->FindChild(childName)) {
      return found;
    }
  }
  return nullptr;
}

void TWindow::SetSize(int32_t width, int32_t height) {
  rect.right = rect.left + width;
  rect.bottom = rect.top + height;
}

void TWindow::SetVisible(bool visible) {
  flags = visible ? (flags | kWindowVisible) : (flags & ~kWindowVisible);
}

TModalWindow::TModalWindow(const TString& windowName) : TWindow(windowName), clock(TClock::Create()) {}

TModalWindow::~TModalWindow() {
  // The tasks animate this window's children: they go before the children.
  tasks.Clear();
}

TScreen::TScreen() : TModalWindow("_screen_") {}

}  // namespace RE50

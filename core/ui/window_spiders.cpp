/*
 * Visitors for TWindow::Walk that detach and destroy children, find their largest extent, send
 * mouse-leave and modal-popped notices and mask flags, plus the recursive drawing of a window
 * tree. Every Visit here returns true, so none of them stops a walk early. Spiders that must reach
 * deeper levels walk the visited window themselves; TModalPoppedSpider does so with a fresh spider
 * at each level.
 */
#include "core/ui/window_spiders.h"

#include <algorithm>

#include "core/render/renderer.h"
#include "core/ui/modal_window.h"
#include "core/ui/window_manager.h"

namespace RE50 {

// The child leaves the owner's list before it is destroyed or queued.
bool ChildrenDelete::Visit(TWindow* window) {
  owner->RemoveChild(window);
  if (TWindowManager* manager = TWindowManager::Instance()) {
    manager->SafeDestroyWindow(window);
  } else {
    // Nothing can be dispatching to a tree that no manager drives.
    delete window;
  }
  return true;
}

// Child rectangles are compared as stored, and the starting values come from the constructor, so
// the result is never smaller than the size given there.
bool GetLargest::Visit(TWindow* window) {
  right = std::max(right, window->GetRect().right);
  bottom = std::max(bottom, window->GetRect().bottom);
  return true;
}

bool TLeaveSpider::Visit(TWindow* window) {
  if (modal->IsCaptured(window)) {
    window->OnMouseLeave();
  }
  window->Walk(*this);
  return true;
}

// Children are walked first and the window is told after, so a parent hears of the pop only once
// its whole subtree has.
bool TModalPoppedSpider::Visit(TWindow* window) {
  TModalPoppedSpider below;
  window->Walk(below);
  window->OnModalPopped();
  return true;
}

// Bits absent from the mask are cleared and all others are kept.
bool TWindowClearFlags::Visit(TWindow* window) {
  window->SetFlags(window->GetFlags() & mask);
  if (descend) {
    window->Walk(*this);
  }
  return true;
}

// Returns false only for a hidden window; a visible one that is clipped away entirely still
// returns true. Children are drawn from the end of the list backwards, so the first child is drawn
// last, on top.
bool TWindow::DrawTree(TWindow* window, int32_t pass) {
  if ((window->flags & kVisible) == 0) {
    return false;
  }
  TRenderer& renderer = TRenderer::Instance();
  const TRect screen = window->GetScreenRect();
  const TRect clip = TRect::Intersect(renderer.GetClipRect(), screen);
  if (clip.left >= clip.right || clip.top >= clip.bottom) {
    return true;
  }
  // In its own viewport a window draws in its own coordinates.
  const bool ownViewport = screen.right != 0;
  if (ownViewport) {
    renderer.PushViewport(screen);
  }
  renderer.PushClipRect(clip);
  window->Draw();
  const auto& children = window->children.Items();
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    // Modal windows are drawn from the modal stack, above their parent.
    if (!(*it)->IsModalRoot()) {
      DrawTree(*it, pass);
    }
  }
  window->PostDraw();
  if (ownViewport) {
    renderer.PopViewport();
  }
  renderer.PopClipRect();
  return true;
}

}  // namespace RE50

/*
 * Shows a named target while the mouse hovers. The first mouse move starts hovering, captures the
 * mouse and shows the target in the modal parent. A move outside the bounds, a mouse-leave, or
 * destruction during a hover releases the capture and hides the target again. The target is looked
 * up by name on every change, so no pointer to it is kept.
 */
#include "game/ui/rollover_window.h"

#include "core/lua/window_style.h"
#include "core/ui/modal_window.h"
#include "core/ui/text_widget.h"
#include "core/ui/window_manager.h"

using namespace RE50;

namespace {

void Redraw() {
  if (TWindowManager* manager = TWindowManager::Instance()) {
    manager->Invalidate();
  }
}

}  // namespace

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
  // An empty "activate" or a missing modal parent leaves no target, but the screen is still
  // redrawn.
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

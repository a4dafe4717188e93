/*
 * Sets up the base HUD widget: an optional "bg" picture becomes a child before the base init, the
 * name becomes the widget type, and SetShown switches input and drawing together.
 */
#include "game/hud/widget.h"

#include "core/lua/window_style.h"
#include "core/render/texture.h"
#include "core/ui/image.h"

void TWidget::Init(const RE50::TWindowStyle& style) {
  const RE50::TString background = style.GetString("bg", "");
  if (background.NotEmpty()) {
    auto* image = new RE50::TImage(true);
    image->SetTexture(RE50::TTexture::Get(background), 1.0f);
    AddChild(image);
  }
  RE50::TWindow::Init(style);
}

void TWidget::PostChildrenInit(const RE50::TWindowStyle& style) {
  SetName(GetWidgetType());
  RE50::TWindow::PostChildrenInit(style);
}

void TWidget::SetShown(bool shown) {
  SetEnabled(shown);
  SetVisible(shown);
}

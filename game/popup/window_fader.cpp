/*
 * Gives one alpha to a window tree's texts, images and animated sprites, descending only through
 * images, sprites and buttons; a button's own alpha is left as it is, and every visit returns
 * true.
 */
#include "game/popup/window_fader.h"

#include "core/ui/button.h"
#include "core/ui/image.h"
#include "core/ui/text_widget.h"
#include "game/ui/anim_sprite.h"

bool TWindowFader::Visit(RE50::TWindow* window) {
  if (auto* text = RE50::WindowCast<RE50::TText>(window)) {
    text->SetAlpha(alpha);
  } else if (auto* image = RE50::WindowCast<RE50::TImage>(window)) {
    image->SetAlpha(alpha);
    image->Walk(*this);
  } else if (RE50::WindowCast<RE50::TButton>(window) != nullptr) {
    window->Walk(*this);
  } else if (auto* sprite = CastToAnimSprite(window)) {
    sprite->SetAlpha(alpha);
    sprite->Walk(*this);
  }
  return true;
}

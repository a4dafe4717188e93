#include "game/ui/pop_bitmap.h"

#include "game/ui/game_message.h"

using namespace RE50;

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

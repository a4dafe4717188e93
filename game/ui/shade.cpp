/*
 * Finds two image children by name after init. On each draw it sets their visibility from the
 * on-top rule. The rule starts as on top, so the images keep their styled visibility until the
 * screen first loses the top. RemoveChild nulls the cached pointers so Draw never touches a
 * removed child.
 */
#include "game/ui/shade.h"

#include "core/ui/image.h"
#include "game/ui/game_message.h"

using namespace RE50;

void TShade::PostChildrenInit(const TWindowStyle& style) {
  TWindow::PostChildrenInit(style);
  shade1 = WindowCast<TImage>(FindChild("shade1"));
  shade2 = WindowCast<TImage>(FindChild("shade2"));
}

void TShade::Draw() {
  bool show = false;
  if (rule.Changes(*this, show)) {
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

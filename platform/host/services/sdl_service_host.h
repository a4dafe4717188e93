#pragma once
#include "core/services/service_host.h"

namespace RE50 {

// The engine services that reach the window system, over SDL2: the
// clipboard (UTF-8 text) and the user's browser (SDL_OpenURL, which starts
// the desktop's link handler directly, without a shell). Needs SDL's video
// subsystem; without it the clipboard answers false or empty. Quitting
// belongs to the main loop, which overrides PostQuit.
class TSdlServiceHost : public TServiceHost {
 public:
  bool SetClipboardText(const TString& text) override;
  bool GetClipboardText(TString& text) override;
  bool OpenUrl(const TString& url) override;
};

}  // namespace RE50

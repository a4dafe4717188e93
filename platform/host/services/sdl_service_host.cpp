#include "platform/host/services/sdl_service_host.h"

#include <SDL.h>

#include "core/log/log.h"

namespace RE50 {

bool TSdlServiceHost::SetClipboardText(const TString& text) {
  return SDL_SetClipboardText(text.CStr()) == 0;
}

bool TSdlServiceHost::GetClipboardText(TString& text) {
  text = TString();
  // Without video SDL answers an empty text, which would pass for an empty
  // clipboard.
  if (!SDL_WasInit(SDL_INIT_VIDEO)) {
    return false;
  }
  char* clipboard = SDL_GetClipboardText();
  if (!clipboard) {
    return false;
  }
  text = TString(clipboard);
  SDL_free(clipboard);
  return true;
}

bool TSdlServiceHost::OpenUrl(const TString& url) {
  if (SDL_OpenURL(url.CStr()) != 0) {
    LogFormat("LaunchBrowser: could not open %s: %s", url, SDL_GetError());
    return false;
  }
  return true;
}

}  // namespace RE50

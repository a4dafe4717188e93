#pragma once
#include <cstdint>

#include "core/base/engine_string.h"
#include "core/base/math_types.h"

namespace RE50 {

// The platform's side of the engine services: where engine time comes from,
// and the host object that reaches the window system (clipboard, browser,
// main loop).

// The raw millisecond counter that engine time is read from: a 32-bit value
// that wraps at 2^32. By default the monotonic clock.
using TMillisecondCounter = uint32_t (*)();
uint32_t ReadMillisecondCounter();
// Replaces the counter (null: the monotonic clock again) and answers the one
// it replaces. Tests drive time by hand through it (TManualTimer).
TMillisecondCounter SetMillisecondCounter(TMillisecondCounter counter);

// Engine time counts from here: the platform calls it once when it is
// created. Answers the counter reading it starts from.
uint32_t StartEngineTimer();

// Who holds engine time still: the game's own pause (the framework's Pause
// key) and a portal host's pause. While any holds, engine time stands still,
// and when the last lets go it goes on from where it stood; pauses that
// overlap count once. A new start of the engine timer ends every hold and
// forgets its time.
enum class TTimeHold : uint32_t {
  PauseKey = 1u << 0,
  PortalHost = 1u << 1,
};
void HoldEngineTime(TTimeHold holder, bool hold);
bool IsEngineTimeHeld(TTimeHold holder);

// The operations that need the platform's window system. Each default says
// in the log that no platform provides it yet and answers failure.
class TServiceHost {
 public:
  virtual ~TServiceHost() = default;
  virtual bool SetClipboardText(const TString& text);
  // False when the clipboard cannot be read; text is then left empty.
  virtual bool GetClipboardText(TString& text);
  // Called only with an address that LaunchBrowser accepted.
  virtual bool OpenUrl(const TString& url);
  virtual void PostQuit(int exitCode);
  // Where typed text goes, in game coordinates: an input method opens its
  // window beside it. Without a window system there is nothing to place.
  virtual void SetTextInputRect(const TRect& rect) { (void)rect; }
};

// Installs the host (not owned; null removes it). Answers the previous one.
TServiceHost* SetServiceHost(TServiceHost* host);

// Whether LaunchBrowser opens the address: http or https (scheme in any
// case) with something after "://", and no space or control character.
bool IsBrowsableUrl(const TString& url);

}  // namespace RE50

#pragma once
#include <cstdint>
#include <memory>

#include "core/base/engine_string.h"

namespace RE50 {

class TClock;

// The message number of every record between the game and a portal host.
inline constexpr uint32_t kPortalMessage = 0x0400;

// What the portal link needs of the platform: the host's end of the link and
// the pointer. The platform installs one while it has a host; without one
// nothing is posted and the pointer is left alone.
class TPortalHostPort {
 public:
  virtual ~TPortalHostPort() = default;
  // One 8-byte piece of a call as two little-endian words. A host that is
  // stalled or gone simply receives nothing.
  virtual void Post(uint32_t low, uint32_t high) = 0;
  // Lets go of the mouse when a window holds it.
  virtual void ReleaseCapture() {}
  // The host pauses: the game's pointer is hidden and a plain arrow shown.
  virtual void ShowArrowCursor() {}
  // The host resumes: the game's own pointer image is shown again.
  virtual void RestoreCursor() {}
};

// Installs the port (not owned; null removes it) and answers the previous one.
TPortalHostPort* SetPortalHostPort(TPortalHostPort* port);

// The game's side of a portal host: the calls it posts, the host's numbered
// messages, the session they imply, the host's pauses and the portal's mute.
// Process-wide, main thread only.

// Back to the state of a fresh start (no flavour, no session, no clock).
void ResetPortalLink();
void SetPortalQwix();
void SetPortalOrbeno();
// Portal host mode ("-hx="): the Qwix flavour that posts nothing.
void SetPortalHostMode(bool on);

// Posts the call in 8-byte pieces (its terminating zero included).
void PostPortalCall(const TString& text, bool pauseAfter);
void PortalScoreSubmit(int32_t score);
void PortalGameEnd();
void PortalScoreBroadcast(int32_t score);
void PortalGameBreak();
void PortalGameReady(const TString& mode);
void PortalLoadBroadcast(int32_t percent);
void PortalSessionReady();
void PortalGamePause(bool on);
void PortalRestart();

// The "GameReady" call for a mode text: escaped for the host's XML and cut
// so the call stays within 255 bytes.
TString PortalGameReadyCall(const TString& mode);

void OnPortalWindowMessage(int32_t number);
void PortalPause();
void PortalResume();
void UpdatePortalMute();
std::shared_ptr<TClock> EnsurePortalClock();

void SetPortalGameMute(bool on);
void SetPortalLevel(int32_t level, int32_t sublevel);
void SetPortalRestartInterval(int32_t seconds);
bool IsPortalRestartAllowed();
bool PortalTakeRestartRequest();
bool PortalTakeMenuRequest();
bool IsPortalMuted();
bool IsPortalPaused();
bool IsPortalQwix();
bool IsPortalOrbeno();

// Milliseconds the host has kept the game paused, the pause still running
// included; 0 outside the Qwix and Orbeno flavours. Engine time stands still
// through the same pauses (the host's pause holds it, TTimeHold::PortalHost),
// counting once the time that another pause holds it as well.
uint32_t PortalPausedTime();

}  // namespace RE50

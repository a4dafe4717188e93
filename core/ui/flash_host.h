#pragma once
#include <cstdint>

#include "core/base/engine_string.h"

namespace RE50 {

// Plays one Flash movie over the game window, for the script host's movie
// functions and the game's movie player. Linux has no Flash player and the
// program embeds none, so this host never plays anything: Start fails at
// once and the callers fall back to their still pictures, exactly as they
// do when a player is missing or the setting "dxbroken" is set. The other
// members answer as for a host whose movie never started.
class TFlashHost {
 public:
  explicit TFlashHost(const TString& movieName);
  ~TFlashHost();
  TFlashHost(const TFlashHost&) = delete;
  TFlashHost& operator=(const TFlashHost&) = delete;

  // Always false: no player is installed. The first call of the run says so
  // in the log; later calls are silent.
  bool Start(bool loop, bool translate, bool allowInput);
  bool IsPlaying() const { return false; }
  void SetVariable(const TString& name, const TString& value);
  TString GetVariable(const TString& name, const TString& defaultValue) const;
  // Takes down what a started movie put up. Nothing started, so nothing is
  // taken down, and the screen is not cleared (a clear here would show a
  // blank frame after every failed start).
  void Stop();

  const TString& GetMovieName() const { return movieName; }

 private:
  TString movieName;
};

// No Flash player exists on this platform.
bool IsFlashInstalled();
// The installed player's major version: 0, none.
int32_t GetFlashVersion();

}  // namespace RE50

#pragma once
#include <future>
#include <memory>

#include "platform/host/audio/sound_device.h"

namespace RE50 {

// The sound device on the system's audio output (SDL2), mixing on SDL's
// audio thread. Null, after one log line, when there is no output: SDL's
// audio cannot start, no device opens, or the driver is SDL's "dummy", which
// hears nothing. The game then runs silent. The "disk" driver writes what is
// heard to the file named by SDL_DISKAUDIOFILE.
std::unique_ptr<TSoundDevice> OpenSystemSoundDevice();

// The same on a thread of SDL's own (which frees what SDL keeps for the
// thread when it ends), so that the caller goes on meanwhile; the future
// gives the device.
std::future<std::unique_ptr<TSoundDevice>> OpenSystemSoundDeviceBeside();

}  // namespace RE50

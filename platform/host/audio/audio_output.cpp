#include "platform/host/audio/audio_output.h"

#include <SDL.h>

#include <cstring>

#include "core/log/log.h"

namespace RE50 {

namespace {

// Frames per callback: about 23 ms at 44100 Hz, well inside the sound
// thread's 30 ms service period against half-buffers of 1.5 s.
constexpr Uint16 kCallbackFrames = 1024;

class TSdlSoundDevice : public TSoundDevice {
 public:
  explicit TSdlSoundDevice(const char* driver) : driver_(driver) {}

  ~TSdlSoundDevice() override {
    // The callback uses the mixer, so the output closes before the base
    // class goes.
    if (id_ != 0) {
      SDL_CloseAudioDevice(id_);
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  bool Open() {
    SDL_AudioSpec wanted;
    std::memset(&wanted, 0, sizeof(wanted));
    wanted.freq = kSoundOutputRate;
    wanted.format = AUDIO_S16LSB;
    wanted.channels = kSoundOutputChannels;
    wanted.samples = kCallbackFrames;
    wanted.callback = &TSdlSoundDevice::Callback;
    wanted.userdata = this;
    SDL_AudioSpec obtained;
    // No changes allowed: SDL converts whatever the hardware wants.
    id_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (id_ == 0) {
      return false;
    }
    SDL_PauseAudioDevice(id_, 0);
    return true;
  }

  const char* GetDriverName() const override { return driver_; }

  // SDL stops a device it has lost (the same disconnection that posts
  // SDL_AUDIODEVICEREMOVED); its callback is not called again.
  bool IsRemoved() const override {
    return TSoundDevice::IsRemoved() || (id_ != 0 && SDL_GetAudioDeviceStatus(id_) == SDL_AUDIO_STOPPED);
  }

 private:
  static void Callback(void* self, Uint8* stream, int bytes) {
    const uint32_t frames = static_cast<uint32_t>(bytes) / (2 * kSoundOutputChannels);
    static_cast<TSdlSoundDevice*>(self)->Mix(reinterpret_cast<int16_t*>(stream), frames);
  }

  const char* driver_;
  SDL_AudioDeviceID id_ = 0;
};

}  // namespace

std::unique_ptr<TSoundDevice> OpenSystemSoundDevice() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    LogFormat("Sound: no audio output (%s); the game runs silent.", SDL_GetError());
    return nullptr;
  }
  const char* driver = SDL_GetCurrentAudioDriver();
  if (driver == nullptr || std::strcmp(driver, "dummy") == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    LogWrite("Sound: no audio device (dummy driver); the game runs silent.");
    return nullptr;
  }
  auto device = std::make_unique<TSdlSoundDevice>(driver);
  if (!device->Open()) {
    LogFormat("Sound: the audio device did not open (%s); the game runs silent.", SDL_GetError());
    return nullptr;
  }
  return device;
}

std::future<std::unique_ptr<TSoundDevice>> OpenSystemSoundDeviceBeside() {
  using TPromise = std::promise<std::unique_ptr<TSoundDevice>>;
  auto promise = std::make_unique<TPromise>();
  std::future<std::unique_ptr<TSoundDevice>> opening = promise->get_future();
  const auto open = [](void* data) {
    const std::unique_ptr<TPromise> kept(static_cast<TPromise*>(data));
    kept->set_value(OpenSystemSoundDevice());
    return 0;
  };
  SDL_Thread* thread = SDL_CreateThread(open, "sound open", promise.get());
  if (thread == nullptr) {
    promise->set_value(OpenSystemSoundDevice());
    return opening;
  }
  promise.release();
  SDL_DetachThread(thread);
  return opening;
}

}  // namespace RE50

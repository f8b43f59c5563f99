#include "platform/audio/audio_device.h"

#include <SDL.h>
#include <dlfcn.h>

#include <string>

#include "platform/audio/audio_format.h"
#include "platform/log/log.h"

namespace tovik {
namespace {
void Unheard(const char*, int, const char*, int, const char*, ...) {}

// On a machine without a sound card libasound writes its own complaints to stderr, several lines
// before SDL gives up; the app's one line below says what matters. SDL opens libasound at run
// time, so its handler is set through that same library, when there is one. The handle stays
// open: closing it could unload the library and the handler with it.
void QuietAlsa() {
  static void* const lib = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  if (lib == nullptr) return;
  if (auto set = reinterpret_cast<int (*)(Handler)>(dlsym(lib, "snd_lib_error_set_handler"))) set(&Unheard);
}
}  // namespace

std::unique_ptr<AudioDevice> AudioDevice::Open(SoundFeed& feed, int blockFrames) {
  QuietAlsa();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    Log(std::string("Audio device unavailable: ") + SDL_GetError() + ", running silent");
    return nullptr;
  }
  std::unique_ptr<AudioDevice> self(new AudioDevice(feed));
  SDL_AudioSpec want{};
  want.freq = audio::kSampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = audio::kChannels;
  want.samples = static_cast<Uint16>(blockFrames);
  want.callback = &AudioDevice::Callback;
  want.userdata = self.get();
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts to whatever the hardware wants, the mixer stays in one format.
  self->device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (self->device == 0) {
    Log(std::string("Audio device unavailable: ") + SDL_GetError() + ", running silent");
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  self->bufferFrames = have.samples;
  SDL_PauseAudioDevice(self->device, 0);
  return self;
}

AudioDevice::~AudioDevice() {
  if (device != 0) {
    SDL_CloseAudioDevice(device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

void AudioDevice::Callback(void* opaque, std::uint8_t* stream, int bytes) {
  auto* self = static_cast<AudioDevice*>(opaque);
  self->feed.Fill(reinterpret_cast<float*>(stream), bytes / static_cast<int>(sizeof(float) * audio::kChannels));
}

}  // namespace tovik

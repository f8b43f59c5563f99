#include "platform/audio/audio_device.h"

#include <SDL.h>
#include <dlfcn.h>

#include <string>

#include "platform/audio/audio_format.h"
#include "platform/audio/mixer.h"
#include "platform/audio/wav_dump.h"
#include "platform/log/log.h"

namespace tovik {
namespace {
// About 43 ms. Each wake-up of the device thread costs far more than the mixing it does (on a
// still screen with the music on it is nearly all the app's CPU), and this keeps a tap's sound
// within about 50 ms of the press.
constexpr int kDeviceFrames = 2048;
// A dump records what a tap sounds like on time: it keeps the short buffer it always had.
constexpr int kDumpFrames = 512;
constexpr int kTapSeconds = 2;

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

AudioDevice::AudioDevice(Mixer& mixer, WavDump* dump) : mixer(mixer), dump(dump) {}

std::unique_ptr<AudioDevice> AudioDevice::Open(Mixer& mixer, WavDump* dump) {
  QuietAlsa();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    Log(std::string("Audio device unavailable: ") + SDL_GetError() + ", running silent");
    return nullptr;
  }
  std::unique_ptr<AudioDevice> self(new AudioDevice(mixer, dump));
  if (dump != nullptr) {
    self->tap = std::make_unique<AudioStream>(audio::kSampleRate * kTapSeconds);
    self->drain.resize(static_cast<std::size_t>(audio::kSampleRate) * audio::kChannels / 10);
  }
  SDL_AudioSpec want{};
  want.freq = audio::kSampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = audio::kChannels;
  want.samples = dump != nullptr ? kDumpFrames : kDeviceFrames;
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
  Flush();
}

void AudioDevice::Callback(void* opaque, std::uint8_t* stream, int bytes) {
  auto* self = static_cast<AudioDevice*>(opaque);
  auto* out = reinterpret_cast<float*>(stream);
  int frames = bytes / static_cast<int>(sizeof(float) * audio::kChannels);
  self->mixer.Mix(out, frames);
  // A full tap drops the newest audio rather than block the device.
  if (self->tap) self->tap->Write(out, frames);
}

void AudioDevice::Flush() {
  if (!tap || dump == nullptr) return;
  int chunk = static_cast<int>(drain.size() / audio::kChannels);
  while (int got = tap->Read(drain.data(), chunk)) dump->Append(drain.data(), got);
}

}  // namespace tovik

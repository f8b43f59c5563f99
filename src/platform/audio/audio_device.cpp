#include "platform/audio/audio_device.h"

#include <SDL.h>

#include <string>

#include "platform/audio/audio_format.h"
#include "platform/audio/wav_dump.h"
#include "platform/log/log.h"

namespace tovik {
namespace {
// About 10 ms: a tap is heard at once, and long enough not to underrun.
constexpr int kQuickFrames = 512;
// About 85 ms, for the music's own device: music only has to start and stop in time to the eye,
// and each wake-up of a device thread costs as much as a few milliseconds of mixing.
constexpr int kSteadyFrames = 4096;
// About 43 ms, for the one shared device while only the music plays: a press first waits for the
// device to hand back its buffer, so this bounds what it adds to a tap's sound.
constexpr int kRestingFrames = 2048;
// A lane silent this long on a still screen gives up its device, or its short buffer.
constexpr std::uint64_t kIdleMs = 2000;
constexpr int kTapSeconds = 2;
}  // namespace

AudioDevice::AudioDevice(Mixer& mixer, WavDump* dump)
    : mixer(mixer), dump(dump), split(dump == nullptr), fixed(dump != nullptr) {
  for (int i = 0; i < kLanes; ++i) {
    outs[i].owner = this;
    outs[i].lane = static_cast<Lane>(i);
  }
}

std::unique_ptr<AudioDevice> AudioDevice::Open(Mixer& mixer, WavDump* dump) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    Log(std::string("Audio device unavailable: ") + SDL_GetError() + ", running silent");
    return nullptr;
  }
  std::unique_ptr<AudioDevice> self(new AudioDevice(mixer, dump));
  if (dump != nullptr) {
    self->tap = std::make_unique<AudioStream>(audio::kSampleRate * kTapSeconds);
    self->drain.resize(static_cast<std::size_t>(audio::kSampleRate) * audio::kChannels / 10);
  }
  // The quick device is opened now to learn whether there is any sound at all.
  if (!self->OpenOut(self->outs[0], kQuickFrames)) {
    Log(std::string("Audio device unavailable: ") + SDL_GetError() + ", running silent");
    return nullptr;  // the destructor leaves the audio subsystem
  }
  self->outs[0].heard = self->quickHeard = SDL_GetTicks64();
  return self;
}

AudioDevice::~AudioDevice() {
  for (Out& out : outs) CloseOut(out);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  Flush();
}

int AudioDevice::LaneFrames(Lane lane) const {
  const Out& out = outs[Split() ? static_cast<int>(lane) : 0];
  return out.device != 0 ? out.frames : 0;
}

bool AudioDevice::OpenOut(Out& out, int frames) {
  SDL_AudioSpec want{};
  want.freq = audio::kSampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = audio::kChannels;
  want.samples = static_cast<Uint16>(frames);
  want.callback = &AudioDevice::Callback;
  want.userdata = &out;
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts to whatever the hardware wants, the mixer stays in one format.
  out.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (out.device == 0) return false;
  out.frames = have.samples;
  SDL_PauseAudioDevice(out.device, 0);
  return true;
}

void AudioDevice::CloseOut(Out& out) {
  if (out.device == 0) return;
  SDL_CloseAudioDevice(out.device);
  out.device = 0;
}

bool AudioDevice::Reopen(Out& out, int frames) {
  CloseOut(out);
  if (OpenOut(out, frames)) return true;
  LoseSound();
  return false;
}

void AudioDevice::LoseSound() {
  if (!lost) Log(std::string("The sound device cannot be opened again (") + SDL_GetError() + "): sounds are not heard");
  lost = true;
}

void AudioDevice::ShareOneDevice() {
  // This system opens one device at a time (or no more): everything goes through the quick one.
  CloseOut(outs[1]);
  mixer.JoinLanes();
  split.store(false, std::memory_order_release);
}

void AudioDevice::Update(bool resting, std::uint64_t now) {
  Flush();
  if (lost) {
    // Nothing of them can be heard: they end rather than play forever.
    for (int i = 0; i < kLanes; ++i) mixer.EndLane(static_cast<Lane>(i));
    return;
  }
  if (split) UpdateSplit(resting, now);
  if (!split) UpdateShared(resting, now);
}

void AudioDevice::UpdateSplit(bool resting, std::uint64_t now) {
  for (Out& out : outs) {
    const bool busy = mixer.LaneVoices(out.lane) > 0;
    if (busy) out.heard = now;
    if (busy && out.device == 0 && !OpenOut(out, out.lane == Lane::Quick ? kQuickFrames : kSteadyFrames)) {
      const Out& other = outs[out.lane == Lane::Quick ? 1 : 0];
      if (other.device == 0) return LoseSound();
      return ShareOneDevice();
    }
    if (!busy && out.device != 0 && resting && now >= out.heard + kIdleMs) CloseOut(out);
  }
}

void AudioDevice::UpdateShared(bool resting, std::uint64_t now) {
  Out& out = outs[0];
  const bool any = mixer.ActiveVoices() > 0;
  const bool quick = mixer.LaneVoices(Lane::Quick) > 0;
  if (any) out.heard = now;
  if (quick) quickHeard = now;
  if (fixed) return;
  if (out.device == 0) {
    if (any && !OpenOut(out, kQuickFrames)) LoseSound();
  } else if (quick && out.frames > kQuickFrames) {
    Reopen(out, kQuickFrames);
  } else if (resting && !any && now >= out.heard + kIdleMs) {
    CloseOut(out);
  } else if (resting && !quick && out.frames == kQuickFrames && now >= quickHeard + kIdleMs) {
    Reopen(out, kRestingFrames);
  }
}

void AudioDevice::Wake(std::uint64_t now) {
  quickHeard = now;
  if (lost || fixed) return;
  Out& out = outs[0];
  outs[0].heard = quickHeard;
  if (out.device == 0) {
    if (!OpenOut(out, kQuickFrames)) {
      if (Split() && outs[1].device != 0) ShareOneDevice();
      else LoseSound();
      if (!Split() && out.device == 0 && !lost) Reopen(out, kQuickFrames);
    }
  } else if (out.frames > kQuickFrames) {
    Reopen(out, kQuickFrames);
  }
}

void AudioDevice::Callback(void* opaque, std::uint8_t* stream, int bytes) {
  auto* out = static_cast<Out*>(opaque);
  AudioDevice* self = out->owner;
  auto* samples = reinterpret_cast<float*>(stream);
  int frames = bytes / static_cast<int>(sizeof(float) * audio::kChannels);
  if (self->split.load(std::memory_order_acquire)) self->mixer.MixLane(out->lane, samples, frames);
  else self->mixer.Mix(samples, frames);
  // A full tap drops the newest audio rather than block the device.
  if (self->tap) self->tap->Write(samples, frames);
}

void AudioDevice::Flush() {
  if (!tap || dump == nullptr) return;
  int chunk = static_cast<int>(drain.size() / audio::kChannels);
  while (int got = tap->Read(drain.data(), chunk)) dump->Append(drain.data(), got);
}

}  // namespace tovik

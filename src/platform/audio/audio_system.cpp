#include "platform/audio/audio_system.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "platform/audio/audio_device.h"
#include "platform/audio/mixer_pump.h"
#include "platform/audio/wav_dump.h"

namespace tovik {

AudioSystem::AudioSystem(bool headless, const std::filesystem::path& dumpPath) {
  if (!dumpPath.empty()) dump = WavDump::Create(dumpPath);
  if (!headless) device = AudioDevice::Open(mixer, dump.get());
  if (!device) {
    pump = std::make_unique<MixerPump>(mixer, dump.get());
    mixer.SetWaitForDecoding(true);
  }
}

AudioSystem::~AudioSystem() {
  // The device stops calling the mixer before anything it feeds goes away.
  device.reset();
  pump.reset();
  if (dump) dump->Close();
}

std::int64_t AudioSystem::SecondsToFrames(double seconds) {
  // The tolerance keeps k steps of 1/60 s at exactly 800 k frames.
  return static_cast<std::int64_t>(std::floor(std::max(seconds, 0.0) * audio::kSampleRate + 1e-3));
}

int AudioSystem::FramesDue(double seconds) const {
  if (device) return 0;
  return static_cast<int>(std::clamp<std::int64_t>(SecondsToFrames(seconds) - mixer.Clock(), 0, audio::kSampleRate * 10));
}

void AudioSystem::Wake() {
  if (device) device->Wake(SDL_GetTicks64());
}

int AudioSystem::LeadFrames(int due) const { return device ? device->BufferFrames() : due; }

void AudioSystem::AdvanceTo(double seconds) {
  if (device) {
    device->Update(resting, SDL_GetTicks64());
  } else {
    // Long stalls (a debugger) are mixed in one go, capped so the frame does not take forever.
    std::int64_t due = SecondsToFrames(seconds) - mixer.Clock();
    pump->MixFrames(static_cast<int>(std::clamp<std::int64_t>(due, 0, audio::kSampleRate * 10)));
  }
  mixer.ReleaseFinished();
}

}  // namespace tovik

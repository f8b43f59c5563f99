#include "platform/audio/mixer_pump.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/wav_dump.h"

namespace tovik {
namespace {
// A long stall (a debugger, a slow load) must not make one giant block.
constexpr double kMaxAdvanceSeconds = 0.5;
constexpr int kBlockFrames = 1024;
}  // namespace

MixerPump::MixerPump(Mixer& mixer, WavDump* dump)
    : mixer(mixer), dump(dump), block(static_cast<std::size_t>(kBlockFrames) * audio::kChannels) {}

void MixerPump::Advance(double seconds) {
  if (!(seconds > 0.0)) return;
  pending += std::min(seconds, kMaxAdvanceSeconds) * audio::kSampleRate;
  // The tolerance absorbs the rounding of 1/60 so a step never comes out as 799 frames.
  int frames = static_cast<int>(std::floor(pending + 1e-6));
  pending = std::max(pending - frames, 0.0);
  MixFrames(frames);
}

void MixerPump::MixFrames(int frames) {
  while (frames > 0) {
    int count = std::min(frames, kBlockFrames);
    mixer.Mix(block.data(), count);
    if (dump != nullptr) dump->Append(block.data(), count);
    frames -= count;
  }
}

}  // namespace tovik

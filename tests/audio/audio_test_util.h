#pragma once

#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/audio/mixer.h"
#include "platform/audio/mixer_pump.h"
#include "platform/audio/wav_dump.h"

namespace tovik::test {

// A clip whose every frame is (left, right).
inline std::shared_ptr<const AudioClip> ConstantClip(std::int64_t frames, float left, float right) {
  std::vector<float> samples;
  samples.reserve(static_cast<std::size_t>(frames) * 2);
  for (std::int64_t i = 0; i < frames; ++i) {
    samples.push_back(left);
    samples.push_back(right);
  }
  return std::make_shared<const AudioClip>("constant", std::move(samples));
}

// Frame i holds (i + 1) / frames in both channels, so the output tells which frame played.
inline std::shared_ptr<const AudioClip> RampClip(std::int64_t frames) {
  std::vector<float> samples;
  for (std::int64_t i = 0; i < frames; ++i) {
    float v = static_cast<float>(i + 1) / static_cast<float>(frames) * 0.5f;
    samples.push_back(v);
    samples.push_back(v);
  }
  return std::make_shared<const AudioClip>("ramp", std::move(samples));
}

// Writes a WAV of `frames` frames at `level` in both channels, as a content tree's sound; false
// when it cannot be written.
inline bool WriteTone(const std::filesystem::path& file, std::int64_t frames, float level) {
  auto wav = WavDump::Create(file);
  if (!wav) return false;
  Mixer mixer;
  mixer.Play(ConstantClip(frames, level, level));
  MixerPump(mixer, wav.get()).MixFrames(static_cast<int>(frames));
  return wav->Close();
}

inline double Rms(const float* samples, std::size_t count) {
  double sum = 0;
  for (std::size_t i = 0; i < count; ++i) sum += double(samples[i]) * samples[i];
  return count == 0 ? 0.0 : std::sqrt(sum / double(count));
}

}  // namespace tovik::test

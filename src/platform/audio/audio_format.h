#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tovik::audio {

// Everything the mixer touches is interleaved float stereo at this rate.
inline constexpr int kSampleRate = 48000;
inline constexpr int kChannels = 2;

// Clips are kept as 16-bit samples, half the memory of float and finer than any speaker or ear
// tells apart; the mixer scales them back by this.
inline constexpr float kSampleScale = 1.0f / 32768.0f;

inline std::int16_t ToSample(float value) {
  return static_cast<std::int16_t>(std::clamp(std::lrint(value * 32768.0f), -32768L, 32767L));
}

// One headless step of 1/60 s.
inline constexpr int kFramesPerStep = kSampleRate / 60;

}  // namespace tovik::audio

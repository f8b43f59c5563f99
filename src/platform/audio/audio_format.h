#pragma once

namespace tovik::audio {

// Everything the mixer touches is interleaved float stereo at this rate.
inline constexpr int kSampleRate = 48000;
inline constexpr int kChannels = 2;

// One headless step of 1/60 s.
inline constexpr int kFramesPerStep = kSampleRate / 60;

}  // namespace tovik::audio

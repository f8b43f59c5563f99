#include "platform/random/random.h"

namespace tovik {

int Random::Range(int min, int max) {
  if (max <= min) return min;
  // Own arithmetic instead of std distributions, whose output differs between standard libraries.
  const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
  const uint64_t limit = UINT64_MAX - UINT64_MAX % span;
  uint64_t v;
  do {
    v = engine_();
  } while (v >= limit);
  return static_cast<int>(min + static_cast<int64_t>(v % span));
}

float Random::Range(float min, float max) {
  if (max <= min) return min;
  // 24 random bits over 2^24 steps, so both ends can come out.
  const uint64_t bits = engine_() >> 40;
  const float t = static_cast<float>(bits) / static_cast<float>((1u << 24) - 1);
  const float v = min + (max - min) * t;
  return v > max ? max : v;
}

}  // namespace tovik

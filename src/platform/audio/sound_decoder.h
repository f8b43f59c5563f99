#pragma once

#include <cstdint>
#include <vector>

namespace tovik {

// A sound decoded into float stereo at the mixer's rate, a piece at a time.
class SoundDecoder {
 public:
  virtual ~SoundDecoder() = default;
  // Appends until `out` holds at least `frames` more frames or the sound ends; false at the end
  // (or once Broken()).
  virtual bool Next(std::vector<float>& out, std::int64_t frames) = 0;
  virtual bool Broken() const = 0;
  // Of the whole sound, as its container gives it; 0 when it does not say.
  virtual double Duration() const = 0;
};

}  // namespace tovik

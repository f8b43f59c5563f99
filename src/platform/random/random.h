#pragma once

#include <cstdint>
#include <random>

namespace tovik {

// The app's one random source; a seed makes a run repeatable.
class Random {
 public:
  explicit Random(uint64_t seed = 5489u) : engine_(seed) {}
  void Seed(uint64_t seed) { engine_.seed(seed); }

  // Uniform over [min, max); equal bounds (or max below min) give min.
  int Range(int min, int max);
  // Uniform over [min, max], both ends included.
  float Range(float min, float max);

 private:
  std::mt19937_64 engine_;
};

}  // namespace tovik

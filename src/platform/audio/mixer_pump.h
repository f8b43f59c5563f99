#pragma once

#include <vector>

#include "platform/audio/mixer.h"

namespace tovik {

class WavDump;

// Pulls the mixer by a clock instead of a sound device: headless runs (fixed steps, so sounds
// end exactly on the step they should) and windows without a sound card (real time, so sources
// still end on time, silently). Whatever it mixes also goes to the dump, if there is one.
class MixerPump {
 public:
  explicit MixerPump(Mixer& mixer, WavDump* dump = nullptr);

  // Mixes the frames that fall into the next `seconds`; fractions carry over, so 1/60 s steps
  // give exactly 800 frames each.
  void Advance(double seconds);
  void MixFrames(int frames);

 private:
  Mixer& mixer;
  WavDump* dump;
  double pending = 0.0;
  std::vector<float> block;
};

}  // namespace tovik

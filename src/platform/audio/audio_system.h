#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include "platform/audio/mixer.h"

namespace tovik {

class AudioDevice;
class MixerPump;
class WavDump;

// The runtime's sound: one mixer, and whatever pulls it. Headless runs have no device and pull
// it by the fixed clock, so sounds end on exactly the step they should; a window plays through
// the sound device, or, with none, pulls the mixer by the real clock and stays silent.
class AudioSystem {
 public:
  // `dump` (empty: none) receives everything mixed, as a WAV written when the run ends.
  AudioSystem(bool headless, const std::filesystem::path& dump);
  ~AudioSystem();
  AudioSystem(const AudioSystem&) = delete;
  AudioSystem& operator=(const AudioSystem&) = delete;

  Mixer& GetMixer() { return mixer; }
  bool HasDevice() const { return device != nullptr; }

  // Frames the mixer still has to mix for the clock to reach `seconds` (0 with a device).
  int FramesDue(double seconds) const;
  // Once a frame: brings the mixer up to `seconds` since the start when no device pulls it,
  // and hands what was played to the dump.
  void AdvanceTo(double seconds);

  // The window says whether it is resting on a still screen: only then may a silent sound device
  // be given up (closing one can hold the frame for a device period).
  void SetResting(bool resting) { this->resting = resting; }
  // A press or key came in: a sound may follow at once.
  void Wake();

  // How far what has been mixed runs ahead of what is being heard, after a frame mixed `due`.
  int LeadFrames(int due) const;

  static std::int64_t SecondsToFrames(double seconds);

 private:
  Mixer mixer;
  std::unique_ptr<WavDump> dump;
  std::unique_ptr<AudioDevice> device;
  std::unique_ptr<MixerPump> pump;
  bool resting = false;
};

}  // namespace tovik

#pragma once

#include <cstdint>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/mixer.h"
#include "platform/audio/sound_device.h"

namespace tovik {

class MixerPump;
class WavDump;

// The runtime's sound: one mixer, and whatever pulls it. Headless runs have no device and pull
// it by the fixed clock, so sounds end on exactly the step they should. A window opens the sound
// device on a worker beside its first frames (a sound server or a search for a card can take
// seconds) and pulls the mixer by the real clock, silently, until the device asks for blocks at
// the pace it plays them (a sound server may take one block and the next only a second later);
// from then on the device pulls it. So no frame waits for the device, and sounds and
// videos keep time with the picture all along: the first sounds are heard a little late, never
// out of step. With no device at all the clock pulls it for the whole run.
class AudioSystem {
 public:
  // `dump` (empty: none) receives everything mixed, as a WAV written when the run ends.
  // `opener` stands in for the SDL device (a test's, even in a headless run).
  AudioSystem(bool headless, const std::filesystem::path& dump, SoundDeviceOpener opener = {});
  ~AudioSystem();
  AudioSystem(const AudioSystem&) = delete;
  AudioSystem& operator=(const AudioSystem&) = delete;

  Mixer& GetMixer() { return mixer; }
  // A device pulls the mixer (it is open and asks for sound as it plays).
  bool HasDevice() const;
  // A device is being opened, or is open and has not asked yet: frames should not rest long, or
  // the sound would wait for the next one to be handed over.
  bool DeviceComing() const;

  // Frames the mixer still has to mix for the clock to reach `seconds` (0 with a device).
  int FramesDue(double seconds) const;
  // Once a frame: brings the mixer up to `seconds` since the start when no device pulls it,
  // hands the mixer to a device that has opened, and hands what was played to the dump.
  void AdvanceTo(double seconds);

  // How far what has been mixed runs ahead of what is being heard, after a frame mixed `due`.
  int LeadFrames(int due) const;

  static std::int64_t SecondsToFrames(double seconds);

 private:
  class Feed;
  struct Opened {
    std::unique_ptr<SoundDevice> device;
    std::vector<std::string> log;
  };
  // The opened device (or none), once the worker is done; with `wait`, waits for it.
  void TakeOpened(bool wait);

  Mixer mixer;
  std::unique_ptr<WavDump> dump;
  std::unique_ptr<Feed> feed;
  std::unique_ptr<MixerPump> pump;
  std::future<Opened> opening;
  std::unique_ptr<SoundDevice> device;
};

}  // namespace tovik

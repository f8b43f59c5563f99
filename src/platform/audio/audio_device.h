#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/audio_stream.h"
#include "platform/audio/mixer.h"

namespace tovik {

class WavDump;

// The SDL sound output, float stereo 48 kHz, pulling the mixer from device callbacks. Each wake-up
// of a device thread costs far more than the mixing it does, so the buffer is long whenever only
// the music plays and short whenever a tap may be heard:
// - where the system takes two devices, the music (the steady lane) goes through one with a long
//   buffer and the other sounds (the quick lane) through one with a short buffer;
// - where it takes one, that one device has a short buffer, and a long one while the screen rests
//   with only the music playing; the next press brings the short one back.
// A device silent for a while on a still screen is closed; a still screen with the music on wakes
// a few times a second, and with it off not at all.
class AudioDevice {
 public:
  // Null, with one log line, when there is no device or it fails to open: the app then runs
  // silently (pull the mixer with a MixerPump on the real clock instead). With a dump, what the
  // device plays is copied out through a ring and written by Flush() on the main thread; the dump
  // hears one device, so then everything goes through the quick one.
  static std::unique_ptr<AudioDevice> Open(Mixer& mixer, WavDump* dump = nullptr);
  ~AudioDevice();
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  // Main thread, once a frame, after the frame's sounds were started: hands what was played since
  // to the dump and opens, resizes or, when `resting` (the screen is still), closes devices for
  // what plays. `nowMs` is SDL's clock (SDL_GetTicks64).
  void Update(bool resting, std::uint64_t nowMs);
  void Flush();
  // A press or key came: a sound may follow at once, so the quick lane gets its short buffer now.
  void Wake(std::uint64_t nowMs);

  // How far what the quick lane mixes runs ahead of what is heard.
  int BufferFrames() const { return outs[0].frames; }
  bool Split() const { return split.load(std::memory_order_acquire); }
  // Frames of the device a lane goes out through; 0 while it has none.
  int LaneFrames(Lane lane) const;

 private:
  struct Out {
    AudioDevice* owner = nullptr;
    Lane lane = Lane::Quick;
    std::uint32_t device = 0;
    int frames = 0;
    // Milliseconds on SDL's clock when the lane last had a voice.
    std::uint64_t heard = 0;
  };

  AudioDevice(Mixer& mixer, WavDump* dump);
  bool OpenOut(Out& out, int frames);
  void CloseOut(Out& out);
  bool Reopen(Out& out, int frames);
  void UpdateSplit(bool resting, std::uint64_t now);
  void UpdateShared(bool resting, std::uint64_t now);
  void ShareOneDevice();
  void LoseSound();
  static void Callback(void* out, std::uint8_t* stream, int bytes);

  Mixer& mixer;
  WavDump* dump;
  std::unique_ptr<AudioStream> tap;
  std::vector<float> drain;
  std::array<Out, kLanes> outs;
  // Read by the device threads; only ever turned off, on the main thread.
  std::atomic<bool> split{true};
  // A dump records one unbroken stream: one device, opened once.
  bool fixed = false;
  bool lost = false;
  std::uint64_t quickHeard = 0;
};

}  // namespace tovik

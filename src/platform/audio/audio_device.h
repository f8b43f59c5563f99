#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/audio_stream.h"

namespace tovik {

class Mixer;
class WavDump;

// The SDL sound device, float stereo 48 kHz, pulling the mixer from its callback.
class AudioDevice {
 public:
  // Null, with one log line, when there is no device or it fails to open: the app then runs
  // silently (pull the mixer with a MixerPump on the real clock instead). With a dump, what the
  // device plays is copied out through a ring and written by Flush() on the main thread.
  static std::unique_ptr<AudioDevice> Open(Mixer& mixer, WavDump* dump = nullptr);
  ~AudioDevice();
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  // Main thread, once a frame: hands what was played since to the dump.
  void Flush();
  int BufferFrames() const { return bufferFrames; }

 private:
  AudioDevice(Mixer& mixer, WavDump* dump);
  static void Callback(void* self, std::uint8_t* stream, int bytes);

  Mixer& mixer;
  WavDump* dump;
  std::unique_ptr<AudioStream> tap;
  std::vector<float> drain;
  std::uint32_t device = 0;
  int bufferFrames = 0;
};

}  // namespace tovik

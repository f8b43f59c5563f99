#pragma once

#include <cstdint>
#include <memory>

#include "platform/audio/sound_device.h"

namespace tovik {

// The SDL sound device, float stereo 48 kHz, asking its feed from SDL's audio thread.
class AudioDevice final : public SoundDevice {
 public:
  // Null, with one log line, when there is no device or it fails to open: the app then runs
  // silently. Playing from the moment it returns.
  static std::unique_ptr<AudioDevice> Open(SoundFeed& feed, int blockFrames);
  ~AudioDevice() override;
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  int BufferFrames() const override { return bufferFrames; }

 private:
  explicit AudioDevice(SoundFeed& feed) : feed(feed) {}
  static void Callback(void* self, std::uint8_t* stream, int bytes);

  SoundFeed& feed;
  std::uint32_t device = 0;
  int bufferFrames = 0;
};

}  // namespace tovik

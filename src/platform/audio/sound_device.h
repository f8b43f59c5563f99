#pragma once

#include <functional>
#include <memory>

namespace tovik {

// What a sound device plays, asked for block by block on the device's own thread.
class SoundFeed {
 public:
  virtual void Fill(float* out, int frames) = 0;

 protected:
  ~SoundFeed() = default;
};

// A device that, once open, asks its feed for every block it plays until it is destroyed.
class SoundDevice {
 public:
  virtual ~SoundDevice() = default;
  // Frames of one block: how far what was just mixed runs ahead of what is heard.
  virtual int BufferFrames() const = 0;
};

// Opens a device for `feed` with blocks of about `blockFrames`, or gives null (having logged why)
// when there is none. Runs on a worker: a sound server or a search for a card can take seconds.
using SoundDeviceOpener = std::function<std::unique_ptr<SoundDevice>(SoundFeed& feed, int blockFrames)>;

}  // namespace tovik

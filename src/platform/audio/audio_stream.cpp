/*
 * Passes stereo frames from one writing thread to one reading thread without a lock. Both
 * positions count frames since the start and are not wrapped: their difference is the fill level,
 * their remainder by the capacity the slot in the buffer. Each side stores only its own position,
 * after copying.
 */
#include "platform/audio/audio_stream.h"

#include <algorithm>
#include <cstring>

#include "platform/audio/audio_format.h"

namespace tovik {

AudioStream::AudioStream(int capacityFrames)
    : capacity(std::max(capacityFrames, 1)),
      buffer(static_cast<std::size_t>(capacity) * audio::kChannels, 0.0f) {}

int AudioStream::Available() const {
  return static_cast<int>(writePos.load(std::memory_order_acquire) - readPos.load(std::memory_order_acquire));
}

int AudioStream::Write(const float* interleaved, int frames) {
  std::int64_t write = writePos.load(std::memory_order_relaxed);
  std::int64_t read = readPos.load(std::memory_order_acquire);
  int count = std::clamp(frames, 0, capacity - static_cast<int>(write - read));
  if (count == 0) return 0;
  int at = static_cast<int>(write % capacity);
  // With capacity 10, write 8 and read 5, a request for 4 frames fills slots 8 and 9, then 0 and
  // 1.
  int first = std::min(count, capacity - at);
  std::memcpy(buffer.data() + static_cast<std::size_t>(at) * audio::kChannels, interleaved,
              sizeof(float) * audio::kChannels * first);
  std::memcpy(buffer.data(), interleaved + static_cast<std::size_t>(first) * audio::kChannels,
              sizeof(float) * audio::kChannels * (count - first));
  writePos.store(write + count, std::memory_order_release);
  return count;
}

// Must follow the producer's last Write: a consumer that sees the flag then also sees the final
// write position.
void AudioStream::End() { ended.store(true, std::memory_order_release); }

int AudioStream::Read(float* interleaved, int frames) {
  std::int64_t read = readPos.load(std::memory_order_relaxed);
  std::int64_t write = writePos.load(std::memory_order_acquire);
  int count = std::clamp(frames, 0, static_cast<int>(write - read));
  if (count == 0) return 0;
  int at = static_cast<int>(read % capacity);
  int first = std::min(count, capacity - at);
  std::memcpy(interleaved, buffer.data() + static_cast<std::size_t>(at) * audio::kChannels,
              sizeof(float) * audio::kChannels * first);
  std::memcpy(interleaved + static_cast<std::size_t>(first) * audio::kChannels, buffer.data(),
              sizeof(float) * audio::kChannels * (count - first));
  // Hands the slots back to the producer, which may overwrite them at once, so both copies must be
  // done.
  readPos.store(read + count, std::memory_order_release);
  return count;
}

}  // namespace tovik

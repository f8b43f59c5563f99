#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

namespace tovik {

// A lock-free ring of float stereo frames between exactly one producer thread (a video's decode
// worker) and one consumer (the mixer, on the audio thread or the headless clock). Never
// allocates after construction.
class AudioStream {
 public:
  explicit AudioStream(int capacityFrames);
  AudioStream(const AudioStream&) = delete;
  AudioStream& operator=(const AudioStream&) = delete;

  // Producer side. Returns the frames taken; fewer than asked when the ring is full.
  int Write(const float* interleaved, int frames);
  // The producer will write nothing more.
  void End();

  // Consumer side. Returns the frames copied out; fewer than asked on an underrun.
  int Read(float* interleaved, int frames);

  int Capacity() const { return capacity; }
  int Available() const;
  int Space() const { return capacity - Available(); }
  bool Ended() const { return ended.load(std::memory_order_acquire); }
  // Ended and every frame read: the sound is over.
  bool Drained() const { return Ended() && Available() == 0; }
  // Frames the consumer has taken since the start: the stream's own clock.
  std::int64_t FramesRead() const { return readPos.load(std::memory_order_acquire); }

 private:
  int capacity;
  std::vector<float> buffer;
  std::atomic<std::int64_t> writePos{0};
  std::atomic<std::int64_t> readPos{0};
  std::atomic<bool> ended{false};
};

}  // namespace tovik

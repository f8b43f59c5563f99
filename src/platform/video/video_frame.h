#pragma once

#include <cstdint>

struct AVFrame;

namespace tovik {

// One decoded picture in planar YUV 4:2:0, the layout a streaming YUV texture takes, with the
// time in the clip at which it shows. Move-only; frees its picture when destroyed.
class VideoFrame {
 public:
  VideoFrame() = default;
  // Takes ownership of `frame`, which must be yuv420p.
  VideoFrame(AVFrame* frame, double time, double duration);
  ~VideoFrame();
  VideoFrame(VideoFrame&& other) noexcept;
  VideoFrame& operator=(VideoFrame&& other) noexcept;
  VideoFrame(const VideoFrame&) = delete;
  VideoFrame& operator=(const VideoFrame&) = delete;

  explicit operator bool() const { return frame != nullptr; }
  int Width() const;
  int Height() const;
  // Plane 0 is Y, 1 is U, 2 is V (half size, rounded up); null and 0 outside 0..2 or when empty.
  const std::uint8_t* Plane(int index) const;
  int Pitch(int index) const;
  double Time() const { return time; }
  double Duration() const { return duration; }

 private:
  AVFrame* frame = nullptr;
  double time = 0.0;
  double duration = 0.0;
};

}  // namespace tovik

#pragma once

#include <cstdint>
#include <memory>

namespace tovik {

// One decoded picture in planar YUV 4:2:0, the layout a streaming YUV texture takes, with the
// time in the clip at which it shows. Move-only; frees its picture when destroyed. The picture
// belongs to whoever decoded it, which hands over how to release it.
class VideoFrame {
 public:
  struct Planes {
    const std::uint8_t* data[3] = {};
    int pitch[3] = {};
    int width = 0;
    int height = 0;
  };
  using Release = void (*)(void* owner);

  VideoFrame() = default;
  // `release(owner)` runs once, when the frame is destroyed.
  VideoFrame(const Planes& planes, void* owner, Release release, double time, double duration);
  ~VideoFrame();
  VideoFrame(VideoFrame&& other) noexcept;
  VideoFrame& operator=(VideoFrame&& other) noexcept;
  VideoFrame(const VideoFrame&) = delete;
  VideoFrame& operator=(const VideoFrame&) = delete;

  explicit operator bool() const { return owner != nullptr; }
  int Width() const { return planes.width; }
  int Height() const { return planes.height; }
  // Plane 0 is Y, 1 is U, 2 is V (half size, rounded up); null and 0 outside 0..2 or when empty.
  const std::uint8_t* Plane(int index) const;
  int Pitch(int index) const;
  double Time() const { return time; }
  double Duration() const { return duration; }

 private:
  void Free();

  Planes planes;
  void* owner = nullptr;
  Release release = nullptr;
  double time = 0.0;
  double duration = 0.0;
};

}  // namespace tovik

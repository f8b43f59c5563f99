#include "platform/video/video_frame.h"

#include <utility>

namespace tovik {

VideoFrame::VideoFrame(const Planes& planes, void* owner, Release release, double time, double duration)
    : planes(planes), owner(owner), release(release), time(time), duration(duration) {
  if (owner == nullptr) this->planes = {};
}

VideoFrame::~VideoFrame() { Free(); }

void VideoFrame::Free() {
  if (owner != nullptr && release != nullptr) release(owner);
  owner = nullptr;
  release = nullptr;
  planes = {};
}

VideoFrame::VideoFrame(VideoFrame&& other) noexcept
    : planes(std::exchange(other.planes, {})), owner(std::exchange(other.owner, nullptr)), release(std::exchange(other.release, nullptr)), time(other.time), duration(other.duration) {}

VideoFrame& VideoFrame::operator=(VideoFrame&& other) noexcept {
  if (this != &other) {
    Free();
    planes = std::exchange(other.planes, {});
    owner = std::exchange(other.owner, nullptr);
    release = std::exchange(other.release, nullptr);
    time = other.time;
    duration = other.duration;
  }
  return *this;
}

const std::uint8_t* VideoFrame::Plane(int index) const {
  if (owner == nullptr || index < 0 || index > 2) return nullptr;
  return planes.data[index];
}

int VideoFrame::Pitch(int index) const {
  if (owner == nullptr || index < 0 || index > 2) return 0;
  return planes.pitch[index];
}

}  // namespace tovik

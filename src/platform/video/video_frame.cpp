#include "platform/video/video_frame.h"

#include <utility>

extern "C" {
#include <libavutil/frame.h>
}

namespace tovik {

VideoFrame::VideoFrame(AVFrame* frame, double time, double duration)
    : frame(frame), time(time), duration(duration) {}

VideoFrame::~VideoFrame() { av_frame_free(&frame); }

VideoFrame::VideoFrame(VideoFrame&& other) noexcept
    : frame(std::exchange(other.frame, nullptr)), time(other.time), duration(other.duration) {}

VideoFrame& VideoFrame::operator=(VideoFrame&& other) noexcept {
  if (this != &other) {
    av_frame_free(&frame);
    frame = std::exchange(other.frame, nullptr);
    time = other.time;
    duration = other.duration;
  }
  return *this;
}

int VideoFrame::Width() const { return frame != nullptr ? frame->width : 0; }
int VideoFrame::Height() const { return frame != nullptr ? frame->height : 0; }

const std::uint8_t* VideoFrame::Plane(int index) const {
  if (frame == nullptr || index < 0 || index > 2) return nullptr;
  return frame->data[index];
}

int VideoFrame::Pitch(int index) const {
  if (frame == nullptr || index < 0 || index > 2) return 0;
  return frame->linesize[index];
}

}  // namespace tovik

// Any bytes as a video clip, decoded the whole way (the WebM reader, dav1d and libopus): the
// decoding must end, report a clip it cannot play by one reason, and hand out only pictures whose
// planes hold their whole size.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "platform/video/clip_decoding.h"

namespace {

class Sink : public tovik::VideoSink {
 public:
  bool Quitting() const override { return false; }
  bool WantsSound() const override { return true; }
  void EndSound() override {}
  bool PushPicture(tovik::VideoFrame frame) override {
    const int w = frame.Width(), h = frame.Height();
    if (w <= 0 || h <= 0 || frame.Plane(0) == nullptr || frame.Plane(2) == nullptr) __builtin_trap();
    volatile uint8_t last = frame.Plane(0)[static_cast<size_t>(frame.Pitch(0)) * (h - 1) + w - 1];
    last = frame.Plane(2)[static_cast<size_t>(frame.Pitch(2)) * ((h + 1) / 2 - 1) + (w + 1) / 2 - 1];
    (void)last;
    // A few pictures say enough; the rest of a long clip only costs time.
    return ++pictures < 8;
  }
  bool PushSound(const float*, int frames) override {
    if (frames < 0) __builtin_trap();
    return true;
  }
  void SetSoundStart(double) override {}
  void SetPicturesEnd(double) override {}
  void Fail(const std::string& reason) override {
    if (reason.empty()) __builtin_trap();
    ++failures;
  }
  void Log(const std::string&, bool) override {}

  int pictures = 0;
  int failures = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto path = tovik::fuzz::Scratch() / "clip.webm";
  tovik::fuzz::WriteFile(path, data, size);
  tovik::ProbeClip(path);
  Sink sink;
  const bool whole = tovik::DecodeClip(path, sink);
  if (whole && sink.failures != 0) __builtin_trap();
  if (sink.failures > 1) __builtin_trap();
  return 0;
}

// Any bytes as a clip's still: the reader must refuse what it cannot use, never crash, and never
// give a picture beyond its size limit or with planes other than the decoder's layout. The bytes
// that tie a still to its video are made to match here, so the fuzzer reaches the pixels.
#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "fuzz_support.h"
#include "platform/log/log.h"
#include "platform/video/video_still.h"

namespace {

const std::filesystem::path& Video() {
  static const std::filesystem::path file = [] {
    const auto path = tovik::fuzz::Scratch() / "clip.webm";
    std::vector<uint8_t> bytes(100000);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 31 + 7);
    tovik::fuzz::WriteFile(path, bytes.data(), bytes.size());
    return path;
  }();
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tovik::SetLogEcho(false);
  static const uint64_t videoBytes = std::filesystem::file_size(Video());
  static const uint64_t print = tovik::VideoFingerprint(Video()).value_or(0);
  std::vector<uint8_t> bytes(data, data + size);
  if (bytes.size() >= 32) {
    for (int i = 0; i < 8; ++i) {
      bytes[16 + i] = static_cast<uint8_t>(videoBytes >> (8 * i));
      bytes[24 + i] = static_cast<uint8_t>(print >> (8 * i));
    }
  }
  const auto still = tovik::fuzz::Scratch() / "clip.still";
  tovik::fuzz::WriteFile(still, bytes.data(), bytes.size());
  tovik::ForgetLoggedOnce();
  const tovik::VideoFrame frame = tovik::LoadVideoStill(still, Video());
  if (!frame) return 0;
  const int w = frame.Width(), h = frame.Height(), cw = (w + 1) / 2;
  if (w <= 0 || h <= 0 || w > 8192 || h > 8192) __builtin_trap();
  const std::array<int, 3> pitches = {w, cw, cw};
  for (int p = 0; p < 3; ++p)
    if (frame.Plane(p) == nullptr || frame.Pitch(p) != pitches[static_cast<size_t>(p)]) __builtin_trap();
  // Every byte of the planes is there to read (ASan checks the last of each).
  volatile uint8_t last = frame.Plane(0)[static_cast<size_t>(w) * h - 1];
  last = frame.Plane(2)[static_cast<size_t>(cw) * ((h + 1) / 2) - 1];
  (void)last;
  return 0;
}

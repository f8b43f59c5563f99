// Any bytes as a WebM file: the reader must end (with or without a reason), never crash, never
// read past what it was given, and never hand out a frame larger than its bound.
#include <cstdint>
#include <span>

#include "platform/video/webm_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tovik::WebmReader reader(tovik::WebmReader::MemorySource(std::span<const uint8_t>(data, size)));
  if (!reader.ReadHeader()) {
    if (reader.Error().empty()) __builtin_trap();
    return 0;
  }
  if (reader.Tracks().size() > 64) __builtin_trap();
  tovik::WebmReader::Frame frame;
  std::size_t total = 0;
  while (reader.Next(frame)) {
    // Laced frames share their block's bytes, so all frames together come from the input.
    total += frame.data.size();
    if (total > size) __builtin_trap();
  }
  return 0;
}

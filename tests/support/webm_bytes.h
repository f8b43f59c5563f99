#pragma once

// WebM written byte by byte, for the reader's and the decoder's suites: elements, blocks, and
// whole clips from frames taken out of another file, at times the test chooses.

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/video/webm_reader.h"

namespace tovik::test::webm {

using Bytes = std::string;

inline Bytes Id(std::uint32_t id) {
  Bytes out;
  for (int shift = 24; shift >= 0; shift -= 8)
    if ((id >> shift) != 0) out += static_cast<char>((id >> shift) & 0xFF);
  return out;
}

// Every size in eight bytes, which the format allows for any element.
inline Bytes El(std::uint32_t id, const Bytes& payload) {
  Bytes out = Id(id) + '\x01';
  for (int shift = 48; shift >= 0; shift -= 8) out += static_cast<char>((payload.size() >> shift) & 0xFF);
  return out + payload;
}

inline Bytes Unknown(std::uint32_t id, const Bytes& payload) { return Id(id) + '\x01' + Bytes(7, '\xFF') + payload; }

inline Bytes Uint(std::uint32_t id, std::uint64_t v, int bytes = 4) {
  Bytes out;
  for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  return El(id, out);
}

inline Bytes Float(std::uint32_t id, double v) { return Uint(id, std::bit_cast<std::uint64_t>(v), 8); }

inline Bytes Raw(const std::vector<std::uint8_t>& bytes) { return Bytes(bytes.begin(), bytes.end()); }

// A block of `track` at `relative` ticks into its cluster, laced as `flags` says.
inline Bytes Block(int track, int relative, std::uint8_t flags, const Bytes& lacing, const Bytes& frames) {
  return Bytes{static_cast<char>(0x80 | track), static_cast<char>((relative >> 8) & 0xFF), static_cast<char>(relative & 0xFF),
               static_cast<char>(flags)} +
         lacing + frames;
}

inline Bytes Ebml(const Bytes& docType = "webm") { return El(0x1A45DFA3, El(0x4286, "\x01") + El(0x4282, docType)); }

// One frame of a clip to write: its track (1 pictures, 2 sound) and its time in nanoseconds.
struct Placed {
  int track = 0;
  std::int64_t time = 0;
  WebmReader::Frame frame;
};

// A clip of the AV1 and Opus tracks `video` and `audio` (their headers as read), holding
// `frames` in the order given, in one cluster at time 0 whose tick is `tick` nanoseconds. The
// sound track says `codecDelay` (none when 0); a frame with discard padding goes in a block group.
inline Bytes Clip(const WebmReader::Track& video, const WebmReader::Track& audio, std::int64_t codecDelay,
                  const std::vector<Placed>& frames, std::int64_t tick, double seconds) {
  const Bytes info = El(0x1549A966, Uint(0x2AD7B1, static_cast<std::uint64_t>(tick)) + Float(0x4489, seconds * 1e9 / static_cast<double>(tick)));
  const Bytes pictures = El(0xAE, Uint(0xD7, 1, 1) + Uint(0x83, 1, 1) + El(0x86, "V_AV1") + El(0x63A2, Raw(video.codecPrivate)) +
                                      Uint(0x23E383, static_cast<std::uint64_t>(video.defaultDuration)) +
                                      El(0xE0, Uint(0xB0, static_cast<std::uint64_t>(video.width), 2) +
                                                   Uint(0xBA, static_cast<std::uint64_t>(video.height), 2)));
  const Bytes sound = El(0xAE, Uint(0xD7, 2, 1) + Uint(0x83, 2, 1) + El(0x86, "A_OPUS") + El(0x63A2, Raw(audio.codecPrivate)) +
                                   (codecDelay > 0 ? Uint(0x56AA, static_cast<std::uint64_t>(codecDelay)) : Bytes()) +
                                   El(0xE1, Float(0xB5, 48000.0) + Uint(0x9F, static_cast<std::uint64_t>(audio.channels), 1)));
  Bytes cluster = Uint(0xE7, 0, 1);
  for (const Placed& p : frames) {
    const int relative = static_cast<int>((p.time + tick / 2) / tick);
    const Bytes block = Block(p.track, relative, p.frame.key ? 0x80 : 0x00, "", Raw(p.frame.data));
    if (p.frame.discardPadding > 0) {
      cluster += El(0xA0, El(0xA1, Block(p.track, relative, 0x00, "", Raw(p.frame.data))) +
                              Uint(0x75A2, static_cast<std::uint64_t>(p.frame.discardPadding)));
    } else {
      cluster += El(0xA3, block);
    }
  }
  return Ebml() + El(0x18538067, info + El(0x1654AE6B, pictures + sound) + El(0x1F43B675, cluster));
}

}  // namespace tovik::test::webm

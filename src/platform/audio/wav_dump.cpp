/*
 * Streams mixed float audio to disk as 16-bit PCM behind a WAV header. Create writes a header with
 * zero sizes to reserve its space, Append converts and adds blocks while counting frames, and
 * Close goes back to write the header again with the real sizes. The destructor closes too, and a
 * failed write stops later appends.
 */
#include "platform/audio/wav_dump.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/audio/audio_format.h"
#include "platform/log/log.h"

namespace tovik {
namespace {

constexpr int kHeaderBytes = 44;
constexpr int kBytesPerFrame = audio::kChannels * 2;

// WAV fields are little-endian; shifting gives that order on any host, so 0x01020304 is stored as
// 04 03 02 01.
void Put32(std::uint8_t* at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void Put16(std::uint8_t* at, std::uint16_t v) {
  at[0] = static_cast<std::uint8_t>(v);
  at[1] = static_cast<std::uint8_t>(v >> 8);
}

std::array<std::uint8_t, kHeaderBytes> Header(std::uint32_t dataBytes) {
  std::array<std::uint8_t, kHeaderBytes> h{};
  std::memcpy(h.data(), "RIFF", 4);
  // The RIFF size leaves out its own 8-byte tag and size field: 44 - 8 = 36 header bytes, plus the
  // data.
  Put32(h.data() + 4, 36 + dataBytes);
  std::memcpy(h.data() + 8, "WAVEfmt ", 8);
  Put32(h.data() + 16, 16);
  Put16(h.data() + 20, 1);  // PCM
  Put16(h.data() + 22, audio::kChannels);
  Put32(h.data() + 24, audio::kSampleRate);
  Put32(h.data() + 28, audio::kSampleRate * kBytesPerFrame);
  Put16(h.data() + 32, kBytesPerFrame);
  Put16(h.data() + 34, 16);
  std::memcpy(h.data() + 36, "data", 4);
  Put32(h.data() + 40, dataBytes);
  return h;
}

}  // namespace

std::unique_ptr<WavDump> WavDump::Create(const std::filesystem::path& path) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    Log("Audio dump " + path.string() + " cannot be created: " + std::strerror(errno));
    return nullptr;
  }
  auto header = Header(0);
  if (std::fwrite(header.data(), 1, header.size(), file) != header.size()) {
    Log("Audio dump " + path.string() + " cannot be written");
    std::fclose(file);
    return nullptr;
  }
  return std::unique_ptr<WavDump>(new WavDump(file, path));
}

WavDump::WavDump(std::FILE* file, std::filesystem::path path) : file(file), path(std::move(path)) {}

WavDump::~WavDump() { Close(); }

void WavDump::Append(const float* interleaved, int count) {
  if (file == nullptr || failed || count <= 0) return;
  // The data chunk's size field is 32 bits; past that a WAV cannot say how long it is.
  constexpr std::int64_t kMaxFrames = (std::numeric_limits<std::uint32_t>::max() - 64) / kBytesPerFrame;
  // The 64 bytes held back above leave room for the 36 that the RIFF size adds. Frames beyond the
  // limit are dropped without marking the dump as failed.
  count = static_cast<int>(std::min<std::int64_t>(count, kMaxFrames - frames));
  if (count <= 0) return;
  pcm.resize(static_cast<std::size_t>(count) * audio::kChannels);
  for (std::size_t i = 0; i < pcm.size(); ++i) {
    float s = std::clamp(interleaved[i], -1.0f, 1.0f);
    // Scaling by 32767 keeps both ends in range: 1.0 becomes 32767 and -1.0 becomes -32767.
    pcm[i] = static_cast<std::int16_t>(std::lrint(s * 32767.0f));
  }
  if (std::fwrite(pcm.data(), sizeof(std::int16_t), pcm.size(), file) != pcm.size()) {
    failed = true;
    Log("Audio dump " + path.string() + " cannot be written");
    return;
  }
  // Counted only after a full write, as Close derives the data size from it.
  frames += count;
}

bool WavDump::Close() {
  if (file == nullptr) return !failed;
  auto header = Header(static_cast<std::uint32_t>(frames * kBytesPerFrame));
  bool ok = !failed && std::fseek(file, 0, SEEK_SET) == 0 &&
            std::fwrite(header.data(), 1, header.size(), file) == header.size();
  // The file is closed whatever happened before, and the result counts because buffered samples
  // may only reach the disk here.
  ok = (std::fclose(file) == 0) && ok;
  file = nullptr;
  // A failed Append has already logged its line, so this one is skipped then.
  if (!ok && !failed) Log("Audio dump " + path.string() + " cannot be finished");
  failed = !ok;
  return ok;
}

}  // namespace tovik

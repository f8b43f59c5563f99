#include "platform/video/video_still.h"

#include <zstd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "platform/log/log.h"

namespace tovik {
namespace {

constexpr std::array<char, 8> kMagic = {'T', 'V', 'S', 'T', 'I', 'L', 'L', '2'};
constexpr std::size_t kHeaderBytes = 8 + 4 + 4 + 8 + 8;
// Larger than any picture a clip of the content could have; keeps a damaged size from asking for
// gigabytes.
constexpr std::uint32_t kMaxSide = 8192;
constexpr std::size_t kFingerprintSpan = 64 * 1024;

std::uint64_t ReadLittle(const unsigned char* p, int bytes) {
  std::uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// Left uninitialised: the unpacking writes every byte, and clearing 1.4 MB first would cost as
// much again.
struct StillPixels {
  explicit StillPixels(std::size_t size) : size(size), bytes(new std::uint8_t[size]) {}
  std::size_t size;
  std::unique_ptr<std::uint8_t[]> bytes;
};

void ReleaseStill(void* owner) { delete static_cast<StillPixels*>(owner); }

}  // namespace

std::filesystem::path VideoStillPath(const std::filesystem::path& contentRoot, std::string_view resourcePath) {
  return contentRoot / "Stills" / (std::string(resourcePath) + ".still");
}

std::optional<std::uint64_t> VideoFingerprint(const std::filesystem::path& video) {
  std::ifstream in(video, std::ios::binary);
  if (!in) return std::nullopt;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < 0) return std::nullopt;
  const auto total = static_cast<std::size_t>(size);
  const std::size_t head = std::min(total, kFingerprintSpan);
  const std::size_t tail = std::min(total - head, kFingerprintSpan);
  // Zero padding up to whole 8-byte words.
  std::vector<unsigned char> sample((head + tail + 7) / 8 * 8, 0);
  in.seekg(0);
  in.read(reinterpret_cast<char*>(sample.data()), static_cast<std::streamsize>(head));
  in.seekg(static_cast<std::streamoff>(total - tail));
  in.read(reinterpret_cast<char*>(sample.data() + head), static_cast<std::streamsize>(tail));
  if (!in) return std::nullopt;
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (std::size_t i = 0; i < sample.size(); i += 8) h = (h ^ ReadLittle(sample.data() + i, 8)) * 0x100000001b3ull;
  return h;
}

VideoFrame LoadVideoStill(const std::filesystem::path& still, const std::filesystem::path& video) {
  const auto unusable = [&](const std::string& why) {
    LogOnce("still:" + still.string(), "Video still " + still.string() + " is not used: " + why);
    return VideoFrame();
  };
  std::error_code status;
  const std::filesystem::file_type type = std::filesystem::status(still, status).type();
  if (type == std::filesystem::file_type::not_found) return {};  // no still: the clip opens as it always did
  // Opening a FIFO would hold the step that opens the clip until something wrote to it.
  if (type != std::filesystem::file_type::regular) return unusable("it is not a regular file");
  std::ifstream in(still, std::ios::binary);
  if (!in) return {};
  std::array<unsigned char, kHeaderBytes> header{};
  in.read(reinterpret_cast<char*>(header.data()), header.size());
  if (!in || std::memcmp(header.data(), kMagic.data(), kMagic.size()) != 0) return unusable("not a still");
  const auto width = static_cast<std::uint32_t>(ReadLittle(header.data() + 8, 4));
  const auto height = static_cast<std::uint32_t>(ReadLittle(header.data() + 12, 4));
  const std::uint64_t videoBytes = ReadLittle(header.data() + 16, 8);
  const std::uint64_t videoPrint = ReadLittle(header.data() + 24, 8);
  if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) return unusable("its size is damaged");
  const std::size_t cw = (width + 1) / 2, ch = (height + 1) / 2;
  const std::size_t luma = static_cast<std::size_t>(width) * height;
  const std::size_t planesBytes = luma + 2 * cw * ch;

  // Sizes first, so a damaged file is refused before anything is read or allocated for it.
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < static_cast<std::streamoff>(kHeaderBytes) ||
      static_cast<std::size_t>(size) - kHeaderBytes > ZSTD_compressBound(planesBytes)) {
    return unusable("it is larger than its pictures could be");
  }
  std::error_code ec;
  const std::uintmax_t actual = std::filesystem::file_size(video, ec);
  if (ec || actual != videoBytes || VideoFingerprint(video) != videoPrint) {
    return unusable("it was taken from another version of the video");
  }

  std::vector<unsigned char> packed(static_cast<std::size_t>(size) - kHeaderBytes);
  in.seekg(static_cast<std::streamoff>(kHeaderBytes));
  in.read(reinterpret_cast<char*>(packed.data()), static_cast<std::streamsize>(packed.size()));
  // The frame states its own size: one that disagrees with the header is refused unallocated.
  if (!in || ZSTD_getFrameContentSize(packed.data(), packed.size()) != planesBytes) {
    return unusable("its pictures are damaged");
  }
  auto pixels = std::make_unique<StillPixels>(planesBytes);
  // Exactly the planes, and nothing after them: a frame that is short, long or damaged is refused.
  const std::size_t written = ZSTD_decompress(pixels->bytes.get(), pixels->size, packed.data(), packed.size());
  if (ZSTD_isError(written) || written != pixels->size) return unusable("its pictures are damaged");
  VideoFrame::Planes planes;
  planes.width = static_cast<int>(width);
  planes.height = static_cast<int>(height);
  planes.data[0] = pixels->bytes.get();
  planes.data[1] = planes.data[0] + luma;
  planes.data[2] = planes.data[1] + cw * ch;
  planes.pitch[0] = static_cast<int>(width);
  planes.pitch[1] = planes.pitch[2] = static_cast<int>(cw);
  StillPixels* owner = pixels.release();
  return VideoFrame(planes, owner, ReleaseStill, 0.0, 0.0);
}

}  // namespace tovik

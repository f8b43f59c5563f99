#include "platform/video/video_still.h"

#include <zstd.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "platform/log/log.h"

namespace tovik {
namespace {

constexpr std::array<char, 8> kMagic = {'T', 'V', 'S', 'T', 'I', 'L', 'L', '1'};
constexpr std::size_t kHeaderBytes = 8 + 4 + 4 + 8;
// Larger than any picture a clip of the content could have; keeps a damaged size from asking for
// gigabytes.
constexpr std::uint32_t kMaxSide = 8192;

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

VideoFrame LoadVideoStill(const std::filesystem::path& still, const std::filesystem::path& video) {
  std::ifstream in(still, std::ios::binary);
  if (!in) return {};  // no still: the clip opens as it always did
  const auto unusable = [&](const std::string& why) {
    LogOnce("still:" + still.string(), "Video still " + still.string() + " is not used: " + why);
    return VideoFrame();
  };
  std::vector<unsigned char> file;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  in.seekg(0);
  if (size > 0) {
    file.resize(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(file.data()), size);
    if (!in) file.clear();
  }
  if (file.size() < kHeaderBytes || std::memcmp(file.data(), kMagic.data(), kMagic.size()) != 0) {
    return unusable("not a still");
  }
  const auto width = static_cast<std::uint32_t>(ReadLittle(file.data() + 8, 4));
  const auto height = static_cast<std::uint32_t>(ReadLittle(file.data() + 12, 4));
  const std::uint64_t videoBytes = ReadLittle(file.data() + 16, 8);
  if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) return unusable("its size is damaged");
  std::error_code ec;
  const std::uintmax_t actual = std::filesystem::file_size(video, ec);
  if (ec || actual != videoBytes) return unusable("it was taken from another version of the video");

  const std::size_t cw = (width + 1) / 2, ch = (height + 1) / 2;
  const std::size_t luma = static_cast<std::size_t>(width) * height;
  auto pixels = std::make_unique<StillPixels>(luma + 2 * cw * ch);
  // Exactly the planes, and nothing after them: a frame that is short, long or damaged is refused.
  const std::size_t written =
      ZSTD_decompress(pixels->bytes.get(), pixels->size, file.data() + kHeaderBytes, file.size() - kHeaderBytes);
  if (ZSTD_isError(written) || written != pixels->size) {
    return unusable("its pictures are damaged");
  }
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

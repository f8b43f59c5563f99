#include "platform/video/video_clip.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

#include "platform/log/log.h"
#include "platform/video/clip_decoding.h"

namespace tovik {

VideoClip::VideoClip(std::filesystem::path path, int width, int height, double duration, bool readable, std::string name)
    : VideoClip(std::move(path), std::move(name), {}) {
  std::call_once(probed, [&] { header = {width, height, duration, readable}; });
}

VideoClip::VideoClip(std::filesystem::path path, std::string name, std::filesystem::path still)
    : path(std::move(path)), name(name.empty() ? this->path.string() : std::move(name)), still(std::move(still)) {}

bool VideoClip::IsVideoFile(const std::filesystem::path& path) {
  static constexpr std::array<std::string_view, 2> kExtensions = {".webm", ".mkv"};
  std::string ext = path.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return std::find(kExtensions.begin(), kExtensions.end(), ext) != kExtensions.end();
}

std::shared_ptr<const VideoClip> VideoClip::Load(const std::filesystem::path& path, std::string name,
                                                 std::filesystem::path still) {
  return std::shared_ptr<VideoClip>(new VideoClip(path, std::move(name), std::move(still)));
}

const VideoClip::Header& VideoClip::Info() const {
  std::call_once(probed, [this] {
    const ClipInfo info = ProbeClip(path);
    header = {info.width, info.height, info.duration, info.readable};
  });
  return header;
}

std::vector<std::shared_ptr<const VideoClip>> VideoClip::LoadFolder(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (IsVideoFile(it->path()) && !it->is_directory(ec)) files.push_back(it->path());
  }
  // An error partway through the listing also lands here and drops the files found so far.
  if (ec) {
    Log("Video folder " + dir.string() + " cannot be read: " + ec.message());
    return {};
  }
  // Directory order is unspecified. Names compare as plain text, so "clip10.mp4" comes before
  // "clip2.mp4".
  std::sort(files.begin(), files.end(),
            [](const auto& a, const auto& b) { return a.filename().string() < b.filename().string(); });
  std::vector<std::shared_ptr<const VideoClip>> clips;
  clips.reserve(files.size());
  for (const auto& file : files) clips.push_back(Load(file));
  return clips;
}

}  // namespace tovik

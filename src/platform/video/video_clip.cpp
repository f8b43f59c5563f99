#include "platform/video/video_clip.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

#include "platform/log/log.h"
#include "platform/resources/resources.h"
#include "platform/video/ffmpeg_util.h"

namespace tovik {

VideoClip::VideoClip(std::filesystem::path path, int width, int height, double duration, bool readable, std::string name)
    : path(std::move(path)), name(name.empty() ? this->path.string() : std::move(name)), width(width), height(height),
      duration(duration), readable(readable) {}

std::shared_ptr<const VideoClip> ResourceLoader<VideoClip>::Load(Resources& resources, const std::string& path) {
  return resources.LoadVideoClip(path);
}

bool VideoClip::IsVideoFile(const std::filesystem::path& path) {
  static constexpr std::array<std::string_view, 7> kExtensions = {".mp4", ".m4v", ".mov", ".webm", ".mkv", ".ogv", ".avi"};
  std::string ext = path.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return std::find(kExtensions.begin(), kExtensions.end(), ext) != kExtensions.end();
}

std::shared_ptr<const VideoClip> VideoClip::Load(const std::filesystem::path& path, std::string name) {
  auto unreadable = [&] { return std::make_shared<const VideoClip>(path, 0, 0, 0.0, false, name); };
  std::string error;
  ffmpeg::FormatPtr format = ffmpeg::OpenInput(path, nullptr, error);
  if (!format) return unreadable();
  int index = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  // MP4 and WebM headers carry size and length; probing packets is only for containers that do not.
  bool known = index >= 0 && format->streams[index]->codecpar->width > 0 &&
               (format->streams[index]->duration != AV_NOPTS_VALUE || format->duration != AV_NOPTS_VALUE);
  if (!known) {
    if (avformat_find_stream_info(format.get(), nullptr) < 0) return unreadable();
    index = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  }
  if (index < 0) return unreadable();
  const AVStream* stream = format->streams[index];
  double duration = 0.0;
  if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) {
    duration = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
  } else if (format->duration != AV_NOPTS_VALUE && format->duration > 0) {
    // A WebM stream has no length of its own; the file's is the clip's.
    duration = static_cast<double>(format->duration) / AV_TIME_BASE;
  }
  return std::make_shared<const VideoClip>(path, stream->codecpar->width, stream->codecpar->height, duration,
                                           stream->codecpar->width > 0, std::move(name));
}

std::vector<std::shared_ptr<const VideoClip>> VideoClip::LoadFolder(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (IsVideoFile(it->path()) && !it->is_directory(ec)) files.push_back(it->path());
  }
  if (ec) {
    Log("Video folder " + dir.string() + " cannot be read: " + ec.message());
    return {};
  }
  std::sort(files.begin(), files.end(),
            [](const auto& a, const auto& b) { return a.filename().string() < b.filename().string(); });
  std::vector<std::shared_ptr<const VideoClip>> clips;
  clips.reserve(files.size());
  for (const auto& file : files) clips.push_back(Load(file));
  return clips;
}

}  // namespace tovik

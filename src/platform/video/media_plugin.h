#pragma once

// What the FFmpeg plugin offers the runtime. The plugin is a shared library of ours loaded on the
// first use of a video, so the menus and the games never pay for loading FFmpeg and the many
// libraries it brings. Runtime-internal: controllers never include this.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/sound_decoder.h"
#include "platform/video/video_frame.h"

namespace tovik::media {

// Changes whenever anything below changes, so a stale plugin is refused rather than misread.
inline constexpr int kPluginVersion = 1;
inline constexpr const char* kPluginEntry = "tovik_media_plugin";
inline constexpr const char* kPluginFile = "libtovik_ffmpeg.so";

struct ClipInfo {
  int width = 0;
  int height = 0;
  double duration = 0.0;
  bool readable = false;
};

// Where one pass of video decoding reports; implemented by the decode session, called on its
// worker thread.
class VideoSink {
 public:
  virtual ~VideoSink() = default;
  virtual bool Quitting() const = 0;
  virtual bool WantsSound() const = 0;
  // The clip has no sound that can be played.
  virtual void EndSound() = 0;
  // False when the session is quitting.
  virtual bool PushPicture(VideoFrame frame) = 0;
  virtual bool PushSound(const float* samples, int frames) = 0;
  virtual void SetSoundStart(double seconds) = 0;
  // When the last picture so far stops showing.
  virtual void SetPicturesEnd(double seconds) = 0;
  // The clip cannot be played: one line names the reason.
  virtual void Fail(const std::string& reason) = 0;
  // A line for the debug log; `once` keeps repeats of the same clip out.
  virtual void Log(const std::string& line, bool once) = 0;
};

struct Plugin {
  int version = kPluginVersion;
  // Reads only headers.
  ClipInfo (*probeVideo)(const std::filesystem::path& path);
  // Null with `error` set when the file holds no sound it can decode.
  std::unique_ptr<SoundDecoder> (*openSound)(const std::filesystem::path& path, std::string& error);
  // Decodes the whole clip from its start into `sink`; false when it stopped early (quitting or
  // failed, which it reported).
  bool (*decodeVideo)(const std::filesystem::path& path, VideoSink& sink);
};

}  // namespace tovik::media

extern "C" {
using TovikMediaPluginEntry = const tovik::media::Plugin* (*)();
}

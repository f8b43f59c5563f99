#pragma once

// The clips' formats, decoded in the process: WebM holding AV1 pictures (dav1d) and Opus sound
// (libopus). Runtime-internal: controllers never include this.

#include <filesystem>
#include <string>

#include "platform/video/video_frame.h"

namespace tovik {

struct ClipInfo {
  int width = 0;
  int height = 0;
  double duration = 0.0;
  // An AV1 picture track of a known size.
  bool readable = false;
};

// Where one pass of decoding reports; implemented by the decode session, called on its worker
// thread.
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

// Reads only the headers.
ClipInfo ProbeClip(const std::filesystem::path& path);

// Decodes the whole clip from its start into `sink`; false when it stopped early (quitting or
// failed, which it reported).
bool DecodeClip(const std::filesystem::path& path, VideoSink& sink);

}  // namespace tovik

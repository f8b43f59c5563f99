#include "platform/video/decode_session.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "platform/audio/audio_format.h"
#include "platform/log/log.h"

namespace tovik {
namespace {

// The worker re-checks its bounds this often while it waits, since the audio thread drains the
// ring without signalling.
constexpr auto kPoll = std::chrono::milliseconds(5);
// Below this much buffered sound the picture queue may run past its usual bound.
constexpr int kLowSoundFrames = audio::kSampleRate / 10;

}  // namespace

DecodeSession::DecodeSession(std::filesystem::path path, std::shared_ptr<AudioStream> sound)
    : path(std::move(path)), sound(std::move(sound)) {
  worker = std::thread([this] { Run(); });
}

DecodeSession::~DecodeSession() {
  {
    std::lock_guard lock(mutex);
    quit.store(true);
  }
  changed.notify_all();
  worker.join();
}

DecodeSession::Status DecodeSession::GetStatus() const {
  std::lock_guard lock(mutex);
  return status;
}

void DecodeSession::WaitUntilOpened() {
  std::unique_lock lock(mutex);
  changed.wait(lock, [&] { return status != Status::Opening; });
}

bool DecodeSession::PicturesDone() const {
  std::lock_guard lock(mutex);
  return picturesEnded && queue.empty();
}

double DecodeSession::PicturesEnd() const {
  std::lock_guard lock(mutex);
  return picturesEnd;
}

VideoFrame DecodeSession::TakeDue(double time, bool wait) {
  VideoFrame due;
  std::unique_lock lock(mutex);
  for (;;) {
    bool took = false;
    while (!queue.empty() && queue.front().Time() <= time) {
      due = std::move(queue.front());
      queue.pop_front();
      took = true;
    }
    if (took) changed.notify_all();
    // Settled once a later picture is queued, the track is over, or the worker cannot go on
    // until the sound drains.
    if (!wait || !queue.empty() || picturesEnded || waitingForSoundRoom) break;
    changed.wait(lock);
  }
  return due;
}

void DecodeSession::SetVolume(float) {}

void DecodeSession::WaitForSound(int frames) {
  if (!sound) return;
  // More than the low mark might never come: the worker stops at its usual bound above it.
  frames = std::min(frames, kLowSoundFrames);
  std::unique_lock lock(mutex);
  // Wakes a worker held at the usual bound: with the sound this low it may run further.
  changed.notify_all();
  for (;;) {
    if (sound->Available() >= frames || sound->Ended() || picturesEnded) return;
    if (waitingForRoom && queue.size() >= kMaxQueuedFrames) return;
    changed.wait_for(lock, kPoll);
  }
}

std::size_t DecodeSession::Room() const {
  bool soundLow = sound && !sound->Ended() && sound->Available() < kLowSoundFrames;
  return soundLow ? kMaxQueuedFrames : kQueuedFrames;
}

bool DecodeSession::PushPicture(VideoFrame frame) {
  std::unique_lock lock(mutex);
  if (!quit.load() && queue.size() >= Room()) {
    waitingForRoom = true;
    changed.notify_all();
    do changed.wait_for(lock, kPoll);
    while (!quit.load() && queue.size() >= Room());
  }
  waitingForRoom = false;
  if (quit.load()) return false;
  queue.push_back(std::move(frame));
  status = Status::Ready;
  changed.notify_all();
  return true;
}

bool DecodeSession::PushSound(const float* samples, int frames) {
  while (frames > 0) {
    int taken = sound->Write(samples, frames);
    samples += static_cast<std::ptrdiff_t>(taken) * audio::kChannels;
    frames -= taken;
    std::unique_lock lock(mutex);
    if (taken > 0) changed.notify_all();
    if (frames == 0 || quit.load()) break;
    // A file whose first picture lies seconds of sound into it would never become ready.
    if (status == Status::Opening) {
      lock.unlock();
      Fail("no picture within its first " + std::to_string(kSoundSeconds) + " s of sound");
      return false;
    }
    waitingForSoundRoom = true;
    changed.notify_all();
    changed.wait_for(lock, kPoll);
    waitingForSoundRoom = false;
  }
  return !quit.load();
}

void DecodeSession::Fail(const std::string& reason) {
  // Logged before the status changes, so whoever sees Failed also finds the line. A session
  // torn down while opening has not failed.
  if (!quit.load()) LogOnce(path.string(), "Video " + path.string() + " cannot be played: " + reason);
  std::lock_guard lock(mutex);
  status = Status::Failed;
  picturesEnded = true;
  changed.notify_all();
}

void DecodeSession::SetPicturesEnd(double seconds) {
  std::lock_guard lock(mutex);
  picturesEnd = seconds;
}

void DecodeSession::Log(const std::string& line, bool once) {
  if (once) LogOnce(path.string(), line);
  else
    tovik::Log(line);
}

void DecodeSession::Run() {
  bool ok = DecodeClip(path, *this);
  if (sound) sound->End();
  std::lock_guard lock(mutex);
  if (!ok && status == Status::Opening) status = Status::Failed;
  picturesEnded = true;
  changed.notify_all();
}

}  // namespace tovik

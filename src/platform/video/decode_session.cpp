#include "platform/video/decode_session.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "platform/audio/audio_format.h"
#include "platform/log/log.h"
#include "platform/video/ffmpeg_util.h"

namespace tovik {
namespace {

using namespace ffmpeg;

// The worker re-checks its bounds this often while it waits, since the audio thread drains the
// ring without signalling.
constexpr auto kPoll = std::chrono::milliseconds(5);
// Below this much buffered sound the picture queue may run past its usual bound.
constexpr int kLowSoundFrames = audio::kSampleRate / 10;

double Seconds(std::int64_t ts, AVRational base) { return static_cast<double>(ts) * av_q2d(base); }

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

int DecodeSession::Interrupted(void* self) {
  return static_cast<DecodeSession*>(self)->quit.load() ? 1 : 0;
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

void DecodeSession::Run() {
  bool ok = Decode();
  if (sound) sound->End();
  std::lock_guard lock(mutex);
  if (!ok && status == Status::Opening) status = Status::Failed;
  picturesEnded = true;
  changed.notify_all();
}

bool DecodeSession::Decode() {
  std::string error;
  AVIOInterruptCB interrupt{&DecodeSession::Interrupted, this};
  FormatPtr format = OpenInput(path, &interrupt, error);
  if (!format) {
    Fail(error);
    return false;
  }
  if (int rc = avformat_find_stream_info(format.get(), nullptr); rc < 0) {
    Fail(ErrorText(rc));
    return false;
  }
  int videoIndex = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (videoIndex < 0) {
    Fail("no video stream");
    return false;
  }
  AVStream* videoStream = format->streams[videoIndex];
  CodecPtr video = OpenDecoder(videoStream, error);
  if (!video) {
    Fail(error);
    return false;
  }
  int audioIndex = -1;
  CodecPtr audio;
  SwrPtr swr;
  if (sound) {
    audioIndex = av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, videoIndex, nullptr, 0);
    if (audioIndex >= 0) {
      audio = OpenDecoder(format->streams[audioIndex], error);
      if (audio) swr = OpenStereoResampler(audio.get(), error);
      if (!audio || !swr) {
        Log("Video " + path.string() + " plays without sound: " + error);
        audioIndex = -1;
      }
    }
    if (audioIndex < 0) sound->End();
  }
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    if (static_cast<int>(i) != videoIndex && static_cast<int>(i) != audioIndex) {
      format->streams[i]->discard = AVDISCARD_ALL;
    }
  }

  // Time 0 is the first picture; sound may start a little before or after it.
  const double origin = videoStream->start_time != AV_NOPTS_VALUE ? Seconds(videoStream->start_time, videoStream->time_base)
                        : format->start_time != AV_NOPTS_VALUE   ? Seconds(format->start_time, AV_TIME_BASE_Q)
                                                                 : 0.0;
  // Where the container says the sound ends: decoders pad their last frame, and the padding
  // would hold the clip's end back by a few milliseconds.
  double soundEnd = -1.0;
  if (audioIndex >= 0) {
    const AVStream* a = format->streams[audioIndex];
    if (a->duration != AV_NOPTS_VALUE && a->duration > 0) {
      std::int64_t start = a->start_time != AV_NOPTS_VALUE ? a->start_time : 0;
      soundEnd = Seconds(start + a->duration, a->time_base) - origin;
    }
  }
  std::int64_t soundPushed = 0;
  AVRational rate = videoStream->avg_frame_rate;
  const double nominal = rate.num > 0 && rate.den > 0 ? av_q2d(av_inv_q(rate)) : 1.0 / 30.0;
  double nextTime = 0.0;
  double lastEnd = 0.0;
  bool anyPicture = false;
  bool anySound = false;
  SwsPtr sws;
  std::vector<float> pcm;
  PacketPtr packet(av_packet_alloc());
  FramePtr decoded(av_frame_alloc());
  if (!packet || !decoded) {
    Fail("out of memory");
    return false;
  }

  // Hands on every picture the decoder has ready; false when the session is quitting.
  auto drainPictures = [&]() -> bool {
    while (avcodec_receive_frame(video.get(), decoded.get()) >= 0) {
      std::int64_t ts = decoded->best_effort_timestamp;
      double time = ts != AV_NOPTS_VALUE ? Seconds(ts, videoStream->time_base) - origin : nextTime;
      double duration = decoded->pkt_duration > 0 ? Seconds(decoded->pkt_duration, videoStream->time_base) : nominal;
      nextTime = time + duration;
      AVFrame* out = av_frame_alloc();
      if (out == nullptr) return false;
      if (decoded->format == AV_PIX_FMT_YUV420P || decoded->format == AV_PIX_FMT_YUVJ420P) {
        av_frame_move_ref(out, decoded.get());
      } else {
        // Anything else becomes 4:2:0 here, so the texture always takes the same layout.
        sws.reset(sws_getCachedContext(sws.release(), decoded->width, decoded->height,
                                       static_cast<AVPixelFormat>(decoded->format), decoded->width,
                                       decoded->height, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr,
                                       nullptr));
        out->format = AV_PIX_FMT_YUV420P;
        out->width = decoded->width;
        out->height = decoded->height;
        if (!sws || av_frame_get_buffer(out, 0) < 0) {
          av_frame_free(&out);
          av_frame_unref(decoded.get());
          continue;
        }
        sws_scale(sws.get(), decoded->data, decoded->linesize, 0, decoded->height, out->data, out->linesize);
        av_frame_unref(decoded.get());
      }
      {
        std::lock_guard lock(mutex);
        lastEnd = std::max(lastEnd, time + duration);
        picturesEnd = lastEnd;
      }
      anyPicture = true;
      if (!PushPicture(VideoFrame(out, time, duration))) return false;
    }
    return true;
  };
  auto drainSound = [&](bool tail) -> bool {
    pcm.clear();
    while (avcodec_receive_frame(audio.get(), decoded.get()) >= 0) {
      if (!anySound) {
        std::int64_t ts = decoded->best_effort_timestamp;
        if (ts != AV_NOPTS_VALUE) soundStart.store(Seconds(ts, format->streams[audioIndex]->time_base) - origin);
        anySound = true;
      }
      ResampleInto(swr.get(), decoded.get(), pcm);
      av_frame_unref(decoded.get());
    }
    if (tail) ResampleInto(swr.get(), nullptr, pcm);
    std::int64_t frames = static_cast<std::int64_t>(pcm.size() / audio::kChannels);
    if (soundEnd >= 0.0) {
      auto limit = static_cast<std::int64_t>(std::llround((soundEnd - SoundStart()) * audio::kSampleRate));
      frames = std::clamp<std::int64_t>(limit - soundPushed, 0, frames);
    }
    soundPushed += frames;
    return PushSound(pcm.data(), static_cast<int>(frames));
  };

  int readError = 0;
  for (;;) {
    if (quit.load()) return false;
    int rc = av_read_frame(format.get(), packet.get());
    if (rc == AVERROR(EAGAIN)) continue;
    if (rc < 0) {
      if (rc != AVERROR_EOF) readError = rc;
      break;
    }
    bool going = true;
    // A damaged packet costs its picture or its few milliseconds of sound, not the clip.
    if (packet->stream_index == videoIndex) {
      if (avcodec_send_packet(video.get(), packet.get()) >= 0) going = drainPictures();
    } else if (packet->stream_index == audioIndex) {
      if (avcodec_send_packet(audio.get(), packet.get()) >= 0) going = drainSound(false);
    }
    av_packet_unref(packet.get());
    if (!going) return false;
  }
  if (quit.load()) return false;
  avcodec_send_packet(video.get(), nullptr);
  if (!drainPictures()) return false;
  if (audioIndex >= 0) {
    avcodec_send_packet(audio.get(), nullptr);
    if (!drainSound(true)) return false;
  }
  if (!anyPicture) {
    Fail(readError != 0 ? ErrorText(readError) : "no picture could be decoded");
    return false;
  }
  if (readError != 0) LogOnce(path.string(), "Video " + path.string() + " ends early: " + ErrorText(readError));
  return true;
}

}  // namespace tovik

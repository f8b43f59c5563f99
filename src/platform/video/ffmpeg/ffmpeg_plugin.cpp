// The media plugin: everything that needs FFmpeg, in one shared library the runtime loads on
// first use.

#include <algorithm>
#include <cmath>

#include "platform/audio/audio_format.h"
#include "platform/video/ffmpeg/ffmpeg_util.h"
#include "platform/video/media_plugin.h"

namespace tovik::media {
namespace {

using namespace ffmpeg;

double Seconds(std::int64_t ts, AVRational base) { return static_cast<double>(ts) * av_q2d(base); }

// Tries the headers first and probes packets only when they lack a picture size or any length. A
// file that cannot be opened or probed, or that has no video stream, gives a value-initialised
// ClipInfo; no error text is passed on.
ClipInfo ProbeVideo(const std::filesystem::path& path) {
  std::string error;
  FormatPtr format = OpenInput(path, nullptr, error);
  if (!format) return {};
  int index = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  // MP4 and WebM headers carry size and length; probing packets is only for containers that do not.
  bool known = index >= 0 && format->streams[index]->codecpar->width > 0 &&
               (format->streams[index]->duration != AV_NOPTS_VALUE || format->duration != AV_NOPTS_VALUE);
  if (!known) {
    if (avformat_find_stream_info(format.get(), nullptr) < 0) return {};
    // Probing can reveal streams the header did not list, so the earlier index, which may be an
    // error code, is looked up again.
    index = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  }
  if (index < 0) return {};
  const AVStream* stream = format->streams[index];
  ClipInfo info;
  if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) {
    // Stream lengths count in the stream's own time base, while the container's length below
    // counts in AV_TIME_BASE units: 2500000 there is 2.5 seconds.
    info.duration = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
  } else if (format->duration != AV_NOPTS_VALUE && format->duration > 0) {
    // A WebM stream has no length of its own; the file's is the clip's.
    info.duration = static_cast<double>(format->duration) / AV_TIME_BASE;
  }
  info.width = stream->codecpar->width;
  info.height = stream->codecpar->height;
  info.readable = info.width > 0;
  return info;
}

// Pull-style sound decoder: OpenSound fills the fields, then each Next call reads packets until
// enough stereo float frames are appended. Decoder, resampler and the reused packet and frame keep
// their state between calls, so calls must not overlap.
class FfmpegSound : public SoundDecoder {
 public:
  FormatPtr format;
  CodecPtr decoder;
  SwrPtr swr;
  PacketPtr packet;
  FramePtr frame;
  int stream = -1;
  // Set only when resampling fails, and never cleared; a packet the decoder refuses does not set
  // it.
  bool broken = false;
  // Set once the decoder and resampler have given up their tails; later calls then append nothing
  // and return false.
  bool flushed = false;

  bool Broken() const override { return broken; }
  double Duration() const override {
    // AV_NOPTS_VALUE is negative, so this one test also turns an unknown length into 0.
    return format->duration > 0 ? static_cast<double>(format->duration) / AV_TIME_BASE : 0.0;
  }

  // Appends to `out` without clearing it. Decoded frames go in whole, so a call may give more than
  // `frames`: asked for 1000 with 1024 samples per decoded frame, it appends about 1024 at an
  // unchanged rate. The last call can return false and still have added sound, so `out` has to be
  // used before acting on the result.
  bool Next(std::vector<float>& out, std::int64_t frames) override {
    const std::size_t start = out.size();
    auto drain = [&] {
      while (avcodec_receive_frame(decoder.get(), frame.get()) >= 0) {
        broken |= !ResampleInto(swr.get(), frame.get(), out);
        av_frame_unref(frame.get());
      }
    };
    while (!broken && !flushed && static_cast<std::int64_t>((out.size() - start) / audio::kChannels) < frames) {
      if (av_read_frame(format.get(), packet.get()) < 0) {
        // A null packet puts the decoder into draining mode, releasing frames it still holds. The
        // resampler's tail comes after them, since they pass through it first.
        avcodec_send_packet(decoder.get(), nullptr);
        drain();
        if (!broken) broken = !ResampleInto(swr.get(), nullptr, out);
        flushed = true;
        break;
      }
      if (packet->stream_index == stream) {
        // A damaged packet costs its few milliseconds of sound, not the clip.
        if (avcodec_send_packet(decoder.get(), packet.get()) >= 0) drain();
      }
      av_packet_unref(packet.get());
    }
    return !broken && !flushed;
  }
};

// Builds the decoder in dependency order: container, stream choice, codec, then the resampler,
// which reads its input format from the opened codec. An early return frees whatever was already
// opened, and `error` holds the reason.
std::unique_ptr<SoundDecoder> OpenSound(const std::filesystem::path& path, std::string& error) {
  auto d = std::make_unique<FfmpegSound>();
  d->format = OpenInput(path, nullptr, error);
  if (!d->format) return nullptr;
  if (int rc = avformat_find_stream_info(d->format.get(), nullptr); rc < 0) {
    error = ErrorText(rc);
    return nullptr;
  }
  d->stream = av_find_best_stream(d->format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (d->stream < 0) {
    error = "no audio stream";
    return nullptr;
  }
  // The picture track of an MP4 is skipped without reading it.
  for (unsigned i = 0; i < d->format->nb_streams; ++i) {
    if (static_cast<int>(i) != d->stream) d->format->streams[i]->discard = AVDISCARD_ALL;
  }
  d->decoder = OpenDecoder(d->format->streams[d->stream], error);
  if (!d->decoder) return nullptr;
  d->swr = OpenStereoResampler(d->decoder.get(), error);
  if (!d->swr) return nullptr;
  d->packet.reset(av_packet_alloc());
  d->frame.reset(av_frame_alloc());
  if (!d->packet || !d->frame) {
    error = "out of memory";
    return nullptr;
  }
  return d;
}

// FFmpeg polls this during blocking reads; a nonzero result aborts the read, so quitting need not
// wait for slow storage.
int Interrupted(void* sink) { return static_cast<const VideoSink*>(sink)->Quitting() ? 1 : 0; }

// av_frame_free wants the address of a pointer to clear, hence the local copy. It drops the
// frame's buffer references as well as the frame itself.
void FreeFrame(void* owner) {
  AVFrame* frame = static_cast<AVFrame*>(owner);
  av_frame_free(&frame);
}

// Passes on pointers into the frame's own buffers without copying pixels, so `frame` must stay
// alive as long as the planes are read. It travels along as the owner, with FreeFrame to release
// it. The frame must already be 4:2:0, with its three planes in data[0] to data[2].
VideoFrame Wrap(AVFrame* frame, double time, double duration) {
  VideoFrame::Planes planes;
  for (int i = 0; i < 3; ++i) {
    planes.data[i] = frame->data[i];
    planes.pitch[i] = frame->linesize[i];
  }
  planes.width = frame->width;
  planes.height = frame->height;
  return VideoFrame(planes, frame, &FreeFrame, time, duration);
}

bool DecodeVideo(const std::filesystem::path& path, VideoSink& sink) {
  std::string error;
  AVIOInterruptCB interrupt{&Interrupted, &sink};
  FormatPtr format = OpenInput(path, &interrupt, error);
  if (!format) {
    sink.Fail(error);
    return false;
  }
  if (int rc = avformat_find_stream_info(format.get(), nullptr); rc < 0) {
    sink.Fail(ErrorText(rc));
    return false;
  }
  int videoIndex = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (videoIndex < 0) {
    sink.Fail("no video stream");
    return false;
  }
  AVStream* videoStream = format->streams[videoIndex];
  CodecPtr video = OpenDecoder(videoStream, error);
  if (!video) {
    sink.Fail(error);
    return false;
  }
  int audioIndex = -1;
  CodecPtr audio;
  SwrPtr swr;
  if (sink.WantsSound()) {
    audioIndex = av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, videoIndex, nullptr, 0);
    if (audioIndex >= 0) {
      audio = OpenDecoder(format->streams[audioIndex], error);
      if (audio) swr = OpenStereoResampler(audio.get(), error);
      if (!audio || !swr) {
        sink.Log("Video " + path.string() + " plays without sound: " + error, false);
        audioIndex = -1;
      }
    }
    if (audioIndex < 0) sink.EndSound();
  }
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    if (static_cast<int>(i) != videoIndex && static_cast<int>(i) != audioIndex) {
      format->streams[i]->discard = AVDISCARD_ALL;
    }
  }

  // Time 0 is the first picture; sound may start a little before or after it.
  const double origin = videoStream->start_time != AV_NOPTS_VALUE ? Seconds(videoStream->start_time, videoStream->time_base)
                        : format->start_time != AV_NOPTS_VALUE    ? Seconds(format->start_time, AV_TIME_BASE_Q)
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
  double soundStart = 0.0;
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
    sink.Fail("out of memory");
    return false;
  }

  // Hands on every picture the decoder has ready; false when the session is quitting.
  auto drainPictures = [&]() -> bool {
    while (avcodec_receive_frame(video.get(), decoded.get()) >= 0) {
      std::int64_t ts = decoded->best_effort_timestamp;
      double time = ts != AV_NOPTS_VALUE ? Seconds(ts, videoStream->time_base) - origin : nextTime;
      // FFmpeg 6 renamed the field and FFmpeg 7 (Debian 13) dropped the old name.
#if LIBAVUTIL_VERSION_MAJOR >= 58
      std::int64_t frameDuration = decoded->duration;
#else
      std::int64_t frameDuration = decoded->pkt_duration;
#endif
      double duration = frameDuration > 0 ? Seconds(frameDuration, videoStream->time_base) : nominal;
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
      lastEnd = std::max(lastEnd, time + duration);
      sink.SetPicturesEnd(lastEnd);
      anyPicture = true;
      if (!sink.PushPicture(Wrap(out, time, duration))) return false;
    }
    return true;
  };
  auto drainSound = [&](bool tail) -> bool {
    pcm.clear();
    while (avcodec_receive_frame(audio.get(), decoded.get()) >= 0) {
      if (!anySound) {
        std::int64_t ts = decoded->best_effort_timestamp;
        if (ts != AV_NOPTS_VALUE) {
          soundStart = Seconds(ts, format->streams[audioIndex]->time_base) - origin;
          sink.SetSoundStart(soundStart);
        }
        anySound = true;
      }
      ResampleInto(swr.get(), decoded.get(), pcm);
      av_frame_unref(decoded.get());
    }
    if (tail) ResampleInto(swr.get(), nullptr, pcm);
    std::int64_t frames = static_cast<std::int64_t>(pcm.size() / audio::kChannels);
    if (soundEnd >= 0.0) {
      auto limit = static_cast<std::int64_t>(std::llround((soundEnd - soundStart) * audio::kSampleRate));
      frames = std::clamp<std::int64_t>(limit - soundPushed, 0, frames);
    }
    soundPushed += frames;
    return sink.PushSound(pcm.data(), static_cast<int>(frames));
  };

  int readError = 0;
  for (;;) {
    if (sink.Quitting()) return false;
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
  if (sink.Quitting()) return false;
  avcodec_send_packet(video.get(), nullptr);
  if (!drainPictures()) return false;
  if (audioIndex >= 0) {
    avcodec_send_packet(audio.get(), nullptr);
    if (!drainSound(true)) return false;
  }
  if (!anyPicture) {
    sink.Fail(readError != 0 ? ErrorText(readError) : "no picture could be decoded");
    return false;
  }
  if (readError != 0) sink.Log("Video " + path.string() + " ends early: " + ErrorText(readError), true);
  return true;
}

}  // namespace
}  // namespace tovik::media

// C linkage keeps the name unmangled so that dlsym can find it, and default visibility exports it
// even from a build that hides symbols.
extern "C" __attribute__((visibility("default"))) const tovik::media::Plugin* tovik_media_plugin() {
  // The table and the functions it points to live in this library, so the returned pointer is
  // valid only while the library stays loaded.
  static const tovik::media::Plugin plugin{tovik::media::kPluginVersion, &tovik::media::ProbeVideo,
                                           &tovik::media::OpenSound, &tovik::media::DecodeVideo};
  return &plugin;
}

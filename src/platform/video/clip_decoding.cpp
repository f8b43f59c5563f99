#include "platform/video/clip_decoding.h"

#include <dav1d/dav1d.h>
#include <opus/opus.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

#include "platform/audio/audio_format.h"
#include "platform/video/dav1d_settings.h"
#include "platform/video/webm_reader.h"

namespace tovik {
namespace {

using Track = WebmReader::Track;

constexpr double kNanosecond = 1e-9;
// The longest Opus packet: 120 ms at 48 kHz.
constexpr int kMaxOpusFrames = 5760;
// Sound read ahead of the first picture before the clip is judged to have none.
constexpr std::int64_t kMaxSoundBeforePicture = 4'000'000'000;

bool PlayableVideo(const Track* t) { return t != nullptr && t->codec == "V_AV1" && t->width > 0 && t->height > 0; }

// Opus sound at the mixer's rate, from the track's OpusHead.
class OpusTrack {
 public:
  ~OpusTrack() {
    if (decoder != nullptr) opus_decoder_destroy(decoder);
  }

  // False, with `error`, when the track is no Opus the decoder takes.
  bool Open(const Track& track, std::string& error) {
    static_assert(audio::kSampleRate == 48000, "Opus decodes at 48 kHz");
    const std::vector<std::uint8_t>& head = track.codecPrivate;
    if (track.codec != "A_OPUS") {
      error = "its sound is " + (track.codec.empty() ? std::string("of no named kind") : track.codec) + ", not Opus";
      return false;
    }
    if (head.size() < 19 || std::memcmp(head.data(), "OpusHead", 8) != 0) {
      error = "its Opus sound has no header";
      return false;
    }
    channels = head[9];
    preSkip = head[10] | (head[11] << 8);
    codecDelay = track.codecDelay;
    const auto gain = static_cast<std::int16_t>(head[16] | (head[17] << 8));
    if (head[18] != 0 || channels < 1 || channels > 2) {
      error = "its Opus sound has " + std::to_string(channels) + " channels";
      return false;
    }
    int rc = OPUS_OK;
    decoder = opus_decoder_create(audio::kSampleRate, channels, &rc);
    if (decoder == nullptr || rc != OPUS_OK) {
      error = std::string("Opus: ") + opus_strerror(rc);
      return false;
    }
    if (gain != 0) opus_decoder_ctl(decoder, OPUS_SET_GAIN(gain));
    pcm.resize(static_cast<std::size_t>(kMaxOpusFrames) * channels);
    return true;
  }

  // Where the first packet's first kept sample lies, in nanoseconds of the segment. The track's
  // CodecDelay puts the decoded sound that much before its block's time, and the pre-skip is cut
  // from its front. `origin` is the first picture's time.
  std::int64_t StartOf(const WebmReader::Frame& first, std::int64_t origin, std::int64_t tick) const {
    const std::int64_t skipped = static_cast<std::int64_t>(preSkip) * 1000000000 / audio::kSampleRate;
    // libavformat up to 59.30 (Debian 12's ffmpeg) moved every track later by the pre-skip, so
    // that no time came out negative, and wrote CodecDelay too (from the source's sample rate, so
    // not always the pre-skip): the lead-in then counts twice, which shows as a first picture one
    // pre-skip, to the tick, after the first sound.
    const bool shifted = std::abs(origin - first.time - skipped) < tick;
    return first.time - (shifted ? 0 : codecDelay) + skipped;
  }

  // Appends the packet's sound as stereo; a damaged packet adds nothing.
  void Decode(const WebmReader::Frame& frame, std::vector<float>& out) {
    // An empty packet would ask the decoder to make up a lost one.
    if (frame.data.empty()) return;
    int got = opus_decode_float(decoder, frame.data.data(), static_cast<opus_int32>(frame.data.size()), pcm.data(),
                                kMaxOpusFrames, 0);
    if (got <= 0) return;
    int first = std::min(got, skip);
    skip -= first;
    // The encoder's padding past the clip's last sample.
    const auto padding = static_cast<int>(std::llround(static_cast<double>(frame.discardPadding) * audio::kSampleRate * kNanosecond));
    const int last = std::max(first, got - padding);
    for (int i = first; i < last; ++i) {
      const float l = pcm[static_cast<std::size_t>(i) * channels];
      const float r = channels == 2 ? pcm[static_cast<std::size_t>(i) * 2 + 1] : l;
      out.insert(out.end(), {l, r});
    }
  }

  void Reset() { skip = preSkip; }

 private:
  OpusDecoder* decoder = nullptr;
  int channels = 0;
  int preSkip = 0;
  std::int64_t codecDelay = 0;
  int skip = 0;
  std::vector<float> pcm;
};

struct Dav1dCloser {
  void operator()(Dav1dContext* c) const { dav1d_close(&c); }
};

struct HeldPicture {
  Dav1dPicture picture{};
  // The pictures come from the decoder's pool, which stays until the last of them is freed.
  std::shared_ptr<Dav1dContext> decoder;
};

void ReleasePicture(void* owner) {
  auto* held = static_cast<HeldPicture*>(owner);
  dav1d_picture_unref(&held->picture);
  delete held;
}

std::shared_ptr<Dav1dContext> OpenDav1d(std::string& error) {
  const Dav1dSettings settings = ClipDav1dSettings();
  Dav1dContext* context = nullptr;
  if (int rc = dav1d_open(&context, &settings); rc < 0) {
    error = "the AV1 decoder cannot start (" + std::string(std::strerror(-rc)) + ")";
    return nullptr;
  }
  return std::shared_ptr<Dav1dContext>(context, Dav1dCloser{});
}

}  // namespace

bool DecodeClip(const std::filesystem::path& path, VideoSink& sink) {
  std::string error;
  auto source = WebmReader::FileSource(path, error);
  if (!source) {
    sink.Fail(error);
    return false;
  }
  WebmReader reader(std::move(source));
  if (!reader.ReadHeader()) {
    sink.Fail(reader.Error());
    return false;
  }
  const Track* video = reader.Find(Track::Kind::Video);
  if (video == nullptr) {
    sink.Fail("no video track");
    return false;
  }
  if (!PlayableVideo(video)) {
    sink.Fail("its video is " + (video->codec.empty() ? std::string("of no named kind") : video->codec) + ", not AV1");
    return false;
  }
  std::shared_ptr<Dav1dContext> dav1d = OpenDav1d(error);
  if (!dav1d) {
    sink.Fail(error);
    return false;
  }

  const Track* soundTrack = nullptr;
  OpusTrack opus;
  if (sink.WantsSound()) {
    soundTrack = reader.Find(Track::Kind::Audio);
    if (soundTrack != nullptr && !opus.Open(*soundTrack, error)) {
      sink.Log("Video " + path.string() + " plays without sound: " + error, false);
      soundTrack = nullptr;
    }
    if (soundTrack == nullptr) sink.EndSound();
  }
  opus.Reset();

  const std::int64_t nominal = video->defaultDuration > 0 ? video->defaultDuration : 1000000000 / 30;
  // Time 0 is the first picture; the sound may start a little before or after it. Sound read
  // before the first picture's block waits here until that block gives the origin.
  bool haveOrigin = false;
  std::int64_t origin = 0;
  std::deque<WebmReader::Frame> early;
  bool soundStarted = false;
  std::vector<float> pcm;
  double lastEnd = 0.0;
  bool anyPicture = false;
  std::string damage;

  // The file's times are whole ticks: a picture due at a frame's exact time, and sound that
  // starts less than a tick from the first picture, start with it.
  const std::int64_t tick = reader.Tick();
  auto onGrid = [&](std::int64_t time) {
    if (video->defaultDuration <= 0 || time < origin) return time;
    const std::int64_t n = (time - origin + video->defaultDuration / 2) / video->defaultDuration;
    const std::int64_t exact = origin + n * video->defaultDuration;
    return std::abs(exact - time) <= tick ? exact : time;
  };
  auto sendSound = [&](const WebmReader::Frame& frame) -> bool {
    if (!soundStarted) {
      std::int64_t start = opus.StartOf(frame, origin, tick) - origin;
      if (std::abs(start) < tick) start = 0;
      sink.SetSoundStart(static_cast<double>(start) * kNanosecond);
      soundStarted = true;
    }
    pcm.clear();
    opus.Decode(frame, pcm);
    return pcm.empty() || sink.PushSound(pcm.data(), static_cast<int>(pcm.size() / audio::kChannels));
  };
  // Hands on every picture the decoder has ready; false to stop (quitting, or pictures of a
  // kind the texture does not take).
  auto takePictures = [&]() -> bool {
    for (;;) {
      auto held = std::make_unique<HeldPicture>();
      const int rc = dav1d_get_picture(dav1d.get(), &held->picture);
      if (rc == DAV1D_ERR(EAGAIN)) return true;
      if (rc < 0) {
        damage = "a picture could not be decoded";
        continue;
      }
      const Dav1dPicture& p = held->picture;
      if (p.p.layout != DAV1D_PIXEL_LAYOUT_I420 || p.p.bpc != 8) {
        dav1d_picture_unref(&held->picture);
        sink.Fail("its pictures are not 8-bit 4:2:0");
        return false;
      }
      VideoFrame::Planes planes;
      for (int i = 0; i < 3; ++i) planes.data[i] = static_cast<const std::uint8_t*>(p.data[i]);
      planes.pitch[0] = static_cast<int>(p.stride[0]);
      planes.pitch[1] = planes.pitch[2] = static_cast<int>(p.stride[1]);
      planes.width = p.p.w;
      planes.height = p.p.h;
      const double time = static_cast<double>(p.m.timestamp - origin) * kNanosecond;
      const double duration = static_cast<double>(p.m.duration > 0 ? p.m.duration : nominal) * kNanosecond;
      held->decoder = dav1d;
      lastEnd = std::max(lastEnd, time + duration);
      sink.SetPicturesEnd(lastEnd);
      anyPicture = true;
      if (!sink.PushPicture(VideoFrame(planes, held.release(), &ReleasePicture, time, duration))) return false;
    }
  };
  auto sendPicture = [&](WebmReader::Frame& frame) -> bool {
    if (frame.data.empty()) return true;
    Dav1dData data{};
    std::uint8_t* bytes = dav1d_data_create(&data, frame.data.size());
    if (bytes == nullptr) {
      damage = "out of memory";
      return true;
    }
    std::memcpy(bytes, frame.data.data(), frame.data.size());
    data.m.timestamp = onGrid(frame.time);
    data.m.duration = frame.duration > 0 ? frame.duration : nominal;
    while (data.sz > 0) {
      const int rc = dav1d_send_data(dav1d.get(), &data);
      if (rc == DAV1D_ERR(EAGAIN)) {
        // The decoder wants its pictures taken before it takes more.
        if (!takePictures()) break;
        continue;
      }
      if (rc < 0) damage = "a picture could not be decoded";
      break;
    }
    // A damaged frame costs its picture, not the clip.
    if (data.sz > 0) dav1d_data_unref(&data);
    return takePictures();
  };

  WebmReader::Frame frame;
  for (;;) {
    if (sink.Quitting()) return false;
    if (!reader.Next(frame)) break;
    if (frame.track == video->number) {
      if (!haveOrigin) {
        origin = frame.time;
        haveOrigin = true;
        for (const WebmReader::Frame& f : early)
          if (!sendSound(f)) return false;
        early.clear();
      }
      if (!sendPicture(frame)) return false;
    } else if (soundTrack != nullptr && frame.track == soundTrack->number) {
      if (haveOrigin) {
        if (!sendSound(frame)) return false;
      } else {
        early.push_back(std::move(frame));
        frame = {};
        if (early.back().time - early.front().time > kMaxSoundBeforePicture) {
          sink.Fail("no picture within its first " + std::to_string(kMaxSoundBeforePicture / 1000000000) + " s of sound");
          return false;
        }
      }
    }
  }
  if (sink.Quitting()) return false;
  // The pictures still inside the decoder.
  if (!takePictures()) return false;
  const std::string& readError = reader.Error();
  if (!anyPicture) {
    sink.Fail(!readError.empty() ? readError : !damage.empty() ? damage
                                                               : "no picture could be decoded");
    return false;
  }
  if (!readError.empty()) sink.Log("Video " + path.string() + " ends early: " + readError, true);
  return true;
}

}  // namespace tovik

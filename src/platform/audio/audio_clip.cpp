#include "platform/audio/audio_clip.h"

#include <algorithm>
#include <climits>
#include <string>

#include "platform/audio/audio_format.h"
#include "platform/log/log.h"
#include "platform/resources/resources.h"
#include "platform/video/ffmpeg_util.h"

namespace tovik {
namespace {

using namespace ffmpeg;

std::shared_ptr<const AudioClip> Fail(const std::filesystem::path& path, const std::string& why) {
  LogOnce(path.string(), "Audio clip " + path.string() + " cannot be loaded: " + why);
  return nullptr;
}

}  // namespace

// Clips longer than this are decoded on a worker; shorter ones (words, effects) at once.
constexpr double kBackgroundSeconds = 3.0;
// Room beyond the container's duration, which is an estimate for some formats.
constexpr double kSpareSeconds = 0.5;

// What a clip still being decoded needs; owned by its worker.
struct AudioClip::Decoding {
  FormatPtr format;
  CodecPtr decoder;
  SwrPtr swr;
  PacketPtr packet;
  FramePtr frame;
  int stream = -1;
  bool broken = false;
  bool flushed = false;

  // Decodes packets until `out` holds at least `frames` more frames or the clip ends; false at
  // the end of the clip.
  bool Next(std::vector<float>& out, std::int64_t frames) {
    auto drain = [&] {
      while (avcodec_receive_frame(decoder.get(), frame.get()) >= 0) {
        broken |= !ResampleInto(swr.get(), frame.get(), out);
        av_frame_unref(frame.get());
      }
    };
    while (!broken && !flushed && static_cast<std::int64_t>(out.size() / audio::kChannels) < frames) {
      if (av_read_frame(format.get(), packet.get()) < 0) {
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

AudioClip::AudioClip(std::filesystem::path path, std::vector<float> interleavedStereo, std::string name)
    : path(std::move(path)), name(name.empty() ? this->path.string() : std::move(name)),
      samples(std::move(interleavedStereo)) {
  if (samples.size() % 2 != 0) samples.pop_back();
  ready_.store(static_cast<std::int64_t>(samples.size() / 2), std::memory_order_release);
  complete_.store(true, std::memory_order_release);
}

AudioClip::AudioClip(std::filesystem::path path, std::string name, std::unique_ptr<Decoding> decoding, double duration,
                     const std::vector<float>& first)
    : path(std::move(path)), name(std::move(name)), containerDuration(duration), decoding_(std::move(decoding)) {
  // Filled in place and never grown, so the mixer may read the decoded part while the rest comes.
  const std::size_t room = static_cast<std::size_t>((duration + kSpareSeconds) * audio::kSampleRate) * audio::kChannels;
  samples.resize(std::max(room, first.size()));
  std::copy(first.begin(), first.end(), samples.begin());
  ready_.store(static_cast<std::int64_t>(first.size() / audio::kChannels), std::memory_order_release);
  worker_ = std::thread([this] { DecodeRest(); });
}

AudioClip::~AudioClip() {
  cancel_.store(true);
  if (worker_.joinable()) worker_.join();
}

void AudioClip::DecodeRest() {
  std::vector<float> chunk;
  const std::int64_t capacity = static_cast<std::int64_t>(samples.size() / audio::kChannels);
  bool more = true;
  while (more && !cancel_.load(std::memory_order_relaxed)) {
    chunk.clear();
    more = decoding_->Next(chunk, audio::kSampleRate / 4);
    const std::int64_t have = ready_.load(std::memory_order_relaxed);
    std::int64_t add = static_cast<std::int64_t>(chunk.size() / audio::kChannels);
    if (have + add > capacity) {
      Log("Audio clip " + path.string() + " is longer than its file says; it is cut at " +
          std::to_string(capacity / audio::kSampleRate) + " s");
      add = capacity - have;
      more = false;
    }
    std::copy_n(chunk.data(), add * audio::kChannels, samples.data() + have * audio::kChannels);
    {
      std::lock_guard lock(mutex_);
      ready_.store(have + add, std::memory_order_release);
      if (!more) complete_.store(true, std::memory_order_release);
    }
    decoded_.notify_all();
  }
  if (decoding_->broken) Log("Audio clip " + path.string() + ": decoding failed after " +
                             std::to_string(ready_.load() / audio::kSampleRate) + " s; the rest stays silent");
  decoding_.reset();
  {
    std::lock_guard lock(mutex_);
    complete_.store(true, std::memory_order_release);
  }
  decoded_.notify_all();
}

void AudioClip::WaitForFrames(std::int64_t frames) const {
  if (Complete() || Frames() >= frames) return;
  std::unique_lock lock(mutex_);
  decoded_.wait(lock, [&] { return Complete() || Frames() >= frames; });
}

double AudioClip::Duration() const {
  if (!Complete()) return containerDuration;
  return static_cast<double>(Frames()) / audio::kSampleRate;
}

std::shared_ptr<const AudioClip> ResourceLoader<AudioClip>::Load(Resources& resources, const std::string& path) {
  return resources.LoadAudioClip(path);
}

std::shared_ptr<const AudioClip> AudioClip::Load(const std::filesystem::path& path, std::string name) {
  std::string error;
  auto d = std::make_unique<Decoding>();
  d->format = OpenInput(path, nullptr, error);
  if (!d->format) return Fail(path, error);
  if (int rc = avformat_find_stream_info(d->format.get(), nullptr); rc < 0) return Fail(path, ErrorText(rc));
  d->stream = av_find_best_stream(d->format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (d->stream < 0) return Fail(path, "no audio stream");
  AVStream* stream = d->format->streams[d->stream];
  // The picture track of an MP4 is skipped without reading it.
  for (unsigned i = 0; i < d->format->nb_streams; ++i) {
    if (static_cast<int>(i) != d->stream) d->format->streams[i]->discard = AVDISCARD_ALL;
  }
  d->decoder = OpenDecoder(stream, error);
  if (!d->decoder) return Fail(path, error);
  d->swr = OpenStereoResampler(d->decoder.get(), error);
  if (!d->swr) return Fail(path, error);
  d->packet.reset(av_packet_alloc());
  d->frame.reset(av_frame_alloc());
  if (!d->packet || !d->frame) return Fail(path, "out of memory");
  if (name.empty()) name = path.string();

  const double seconds = d->format->duration > 0 ? static_cast<double>(d->format->duration) / AV_TIME_BASE : 0.0;
  if (seconds > kBackgroundSeconds) {
    // The first moment is decoded here, so a clip that cannot be decoded at all still fails now.
    std::vector<float> first;
    const bool more = d->Next(first, audio::kSampleRate / 10);
    if (d->broken) return Fail(path, "resampling failed");
    if (first.empty()) return Fail(path, "no sound decoded");
    if (more) return std::shared_ptr<AudioClip>(new AudioClip(path, std::move(name), std::move(d), seconds, first));
    return std::make_shared<const AudioClip>(path, std::move(first), std::move(name));
  }
  std::vector<float> samples;
  // Reserve from the container's duration so a clip does not reallocate over and over.
  if (seconds > 0) samples.reserve(static_cast<std::size_t>((seconds + 0.5) * audio::kSampleRate) * audio::kChannels);
  while (d->Next(samples, INT64_MAX)) {
  }
  if (d->broken) return Fail(path, "resampling failed");
  if (samples.empty()) return Fail(path, "no sound decoded");
  samples.shrink_to_fit();
  return std::make_shared<const AudioClip>(path, std::move(samples), std::move(name));
}

}  // namespace tovik

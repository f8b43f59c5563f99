#include "platform/audio/audio_clip.h"

#include <algorithm>
#include <climits>
#include <string>

#include "platform/audio/audio_format.h"
#include "platform/log/log.h"
#include "platform/audio/ogg_sound.h"

namespace tovik {
namespace {

std::shared_ptr<const AudioClip> Fail(const std::filesystem::path& path, const std::string& why) {
  LogOnce(path.string(), "Audio clip " + path.string() + " cannot be loaded: " + why);
  return nullptr;
}

// Into `out`, which has room for all of `in`.
void Store(const float* in, std::size_t count, std::int16_t* out) {
  std::transform(in, in + count, out, audio::ToSample);
}

}  // namespace

// Clips longer than this are decoded on a worker; shorter ones (words, effects) at once. Two
// seconds of sound take some 8 ms to decode: the intro's jingle would hold up the first frame.
constexpr double kBackgroundSeconds = 2.0;
// Room beyond the container's duration, which is an estimate for some formats.
constexpr double kSpareSeconds = 0.5;

// A clip still being decoded: owned by its worker.
struct AudioClip::Decoding {
  std::unique_ptr<SoundDecoder> decoder;
};

AudioClip::AudioClip(std::filesystem::path path, std::vector<float> interleavedStereo, std::string name)
    : path(std::move(path)), name(name.empty() ? this->path.string() : std::move(name)), size(interleavedStereo.size() / audio::kChannels * audio::kChannels) {
  samples.reset(new std::int16_t[size]);
  Store(interleavedStereo.data(), size, samples.get());
  ready_.store(static_cast<std::int64_t>(size / audio::kChannels), std::memory_order_release);
  complete_.store(true, std::memory_order_release);
}

AudioClip::AudioClip(std::filesystem::path path, std::string name, std::unique_ptr<Decoding> decoding, double duration,
                     const std::vector<float>& first)
    : path(std::move(path)), name(std::move(name)), containerDuration(duration), decoding_(std::move(decoding)) {
  // Filled in place and never grown, so the mixer may read the decoded part while the rest comes.
  const std::size_t room = static_cast<std::size_t>((duration + kSpareSeconds) * audio::kSampleRate) * audio::kChannels;
  size = std::max(room, first.size());
  samples.reset(new std::int16_t[size]);
  Store(first.data(), first.size(), samples.get());
  ready_.store(static_cast<std::int64_t>(first.size() / audio::kChannels), std::memory_order_release);
  worker_ = std::thread([this] { DecodeRest(); });
}

AudioClip::~AudioClip() {
  cancel_.store(true);
  if (worker_.joinable()) worker_.join();
}

void AudioClip::DecodeRest() {
  std::vector<float> chunk;
  const std::int64_t capacity = static_cast<std::int64_t>(size / audio::kChannels);
  bool more = true;
  while (more && !cancel_.load(std::memory_order_relaxed)) {
    chunk.clear();
    more = decoding_->decoder->Next(chunk, audio::kSampleRate / 4);
    const std::int64_t have = ready_.load(std::memory_order_relaxed);
    std::int64_t add = static_cast<std::int64_t>(chunk.size() / audio::kChannels);
    if (have + add > capacity) {
      Log("Audio clip " + path.string() + " is longer than its file says; it is cut at " +
          std::to_string(capacity / audio::kSampleRate) + " s");
      add = capacity - have;
      more = false;
    }
    Store(chunk.data(), static_cast<std::size_t>(add * audio::kChannels), samples.get() + have * audio::kChannels);
    {
      std::lock_guard lock(mutex_);
      ready_.store(have + add, std::memory_order_release);
      if (!more) complete_.store(true, std::memory_order_release);
    }
    decoded_.notify_all();
  }
  if (decoding_->decoder->Broken()) Log("Audio clip " + path.string() + ": decoding failed after " +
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

float AudioClip::Sample(std::int64_t index) const {
  if (index < 0 || index >= Frames() * audio::kChannels) return 0.0f;
  return static_cast<float>(samples[static_cast<std::size_t>(index)]) * audio::kSampleScale;
}

double AudioClip::Duration() const {
  if (!Complete()) return containerDuration;
  return static_cast<double>(Frames()) / audio::kSampleRate;
}

std::shared_ptr<const AudioClip> AudioClip::Load(const std::filesystem::path& path, std::string name) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    return Fail(path, std::filesystem::exists(path, ec) ? "not a file" : "no such file");
  }
  std::string error;
  auto d = std::make_unique<Decoding>();
  d->decoder = OpenOggSound(path, error);
  if (!d->decoder && !error.empty()) return Fail(path, error);
  if (!d->decoder) d->decoder = OpenWavSound(path, error);
  if (!d->decoder) return Fail(path, error.empty() ? "not Ogg Vorbis or WAV" : error);
  SoundDecoder& decoder = *d->decoder;
  if (name.empty()) name = path.string();

  const double seconds = decoder.Duration();
  if (seconds > kBackgroundSeconds) {
    // The first moment is decoded here, so a clip that cannot be decoded at all still fails now.
    std::vector<float> first;
    const bool more = decoder.Next(first, audio::kSampleRate / 10);
    if (decoder.Broken()) return Fail(path, "decoding failed");
    if (first.empty()) return Fail(path, "no sound decoded");
    if (more) return std::shared_ptr<AudioClip>(new AudioClip(path, std::move(name), std::move(d), seconds, first));
    return std::make_shared<const AudioClip>(path, std::move(first), std::move(name));
  }
  std::vector<float> samples;
  // Reserve from the container's duration so a clip does not reallocate over and over.
  if (seconds > 0) samples.reserve(static_cast<std::size_t>((seconds + 0.5) * audio::kSampleRate) * audio::kChannels);
  while (decoder.Next(samples, INT64_MAX)) {
  }
  if (decoder.Broken()) return Fail(path, "decoding failed");
  if (samples.empty()) return Fail(path, "no sound decoded");
  return std::make_shared<const AudioClip>(path, std::move(samples), std::move(name));
}

}  // namespace tovik

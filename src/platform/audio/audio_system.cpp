#include "platform/audio/audio_system.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <optional>

#include "platform/audio/audio_device.h"
#include "platform/audio/audio_stream.h"
#include "platform/audio/mixer_pump.h"
#include "platform/audio/ogg_sound.h"
#include "platform/audio/wav_dump.h"
#include "platform/core/threads.h"
#include "platform/log/log.h"

namespace tovik {
namespace {
// About 43 ms. Each wake-up of the device thread costs far more than the mixing it does (on a
// still screen with the music on it is nearly all the app's CPU), and this keeps a tap's sound
// within about 50 ms of the press.
constexpr int kDeviceFrames = 2048;
// A dump records what a tap sounds like on time: it keeps the short buffer it always had.
constexpr int kDumpFrames = 512;
constexpr int kTapSeconds = 2;
// Long stalls (a debugger) are mixed in one go, capped so the frame does not take forever.
constexpr std::int64_t kMostFramesAtOnce = audio::kSampleRate * 10;
}  // namespace

// Between the device's thread and the main loop. The device is handed the mixer only once it asks
// for sound at the pace it plays and the main loop has stopped pulling it, so the two never mix at
// once and the clock never waits for a device that is still starting.
class AudioSystem::Feed final : public SoundFeed {
 public:
  Feed(Mixer& mixer, bool tapped) : mixer(mixer) {
    if (!tapped) return;
    tap = std::make_unique<AudioStream>(audio::kSampleRate * kTapSeconds);
    drain.resize(static_cast<std::size_t>(audio::kSampleRate) * audio::kChannels / 10);
  }

  void Fill(float* out, int frames) override {
    if (!live.load(std::memory_order_acquire)) {
      std::fill(out, out + static_cast<std::ptrdiff_t>(frames) * audio::kChannels, 0.0f);
      // A sound server may take one block at once and the next only a second later: the device
      // is ready once it asks at the pace it plays, two blocks within about two blocks' time.
      const auto now = std::chrono::steady_clock::now();
      const auto block = std::chrono::duration<double>(2.0 * frames / audio::kSampleRate);
      if (lastAsk && now - *lastAsk <= block) asked.store(true, std::memory_order_release);
      lastAsk = now;
      return;
    }
    mixer.Mix(out, frames);
    // A full tap drops the newest audio rather than block the device.
    if (tap) tap->Write(out, frames);
  }

  bool Asked() const { return asked.load(std::memory_order_acquire); }
  bool Live() const { return live.load(std::memory_order_acquire); }
  void GoLive() { live.store(true, std::memory_order_release); }

  // Main thread: what the device played since the last call.
  void Drain(WavDump& dump) {
    if (!tap) return;
    const int chunk = static_cast<int>(drain.size() / audio::kChannels);
    while (int got = tap->Read(drain.data(), chunk)) dump.Append(drain.data(), got);
  }

 private:
  Mixer& mixer;
  std::atomic<bool> asked{false};
  std::atomic<bool> live{false};
  // Only the device's thread reads and writes it.
  std::optional<std::chrono::steady_clock::time_point> lastAsk;
  std::unique_ptr<AudioStream> tap;
  std::vector<float> drain;
};

AudioSystem::AudioSystem(bool headless, const std::filesystem::path& dumpPath, SoundDeviceOpener opener) {
  if (!dumpPath.empty()) dump = WavDump::Create(dumpPath);
  feed = std::make_unique<Feed>(mixer, dump != nullptr);
  pump = std::make_unique<MixerPump>(mixer, dump.get());
  mixer.SetWaitForDecoding(true);
  if (!opener && !headless) {
    opener = [](SoundFeed& to, int frames) -> std::unique_ptr<SoundDevice> { return AudioDevice::Open(to, frames); };
  }
  if (!opener) return;
  const int block = dump ? kDumpFrames : kDeviceFrames;
  ChooseSoundConverters();
  // Without threads (the browser build) it opens when first asked for, on the main loop.
  opening = std::async(kThreads ? std::launch::async : std::launch::deferred, [open = std::move(opener), &to = *feed, block] {
    // Its lines are logged when the main loop takes the device, at the same point in every run.
    LogDeferral deferred;
    std::unique_ptr<SoundDevice> opened = open(to, block);
    return Opened{std::move(opened), deferred.Take()};
  });
}

AudioSystem::~AudioSystem() {
  // A device still opening is waited for: it would go on asking a feed that is gone.
  TakeOpened(true);
  // The device stops calling the mixer before anything it feeds goes away.
  device.reset();
  if (dump) {
    feed->Drain(*dump);
    dump->Close();
  }
}

void AudioSystem::TakeOpened(bool wait) {
  if (!opening.valid()) return;
  if (!wait && opening.wait_for(std::chrono::seconds(0)) == std::future_status::timeout) return;
  Opened opened = opening.get();
  for (const std::string& line : opened.log) Log(line);
  device = std::move(opened.device);
}

bool AudioSystem::HasDevice() const { return feed->Live(); }

bool AudioSystem::DeviceComing() const { return opening.valid() || (device && !feed->Live()); }

std::int64_t AudioSystem::SecondsToFrames(double seconds) {
  // The tolerance keeps k steps of 1/60 s at exactly 800 k frames.
  return static_cast<std::int64_t>(std::floor(std::max(seconds, 0.0) * audio::kSampleRate + 1e-3));
}

int AudioSystem::FramesDue(double seconds) const {
  if (feed->Live()) return 0;
  return static_cast<int>(std::clamp<std::int64_t>(SecondsToFrames(seconds) - mixer.Clock(), 0, kMostFramesAtOnce));
}

int AudioSystem::LeadFrames(int due) const { return feed->Live() ? device->BufferFrames() : due; }

void AudioSystem::AdvanceTo(double seconds) {
  TakeOpened(false);
  if (feed->Live()) {
    if (dump) feed->Drain(*dump);
  } else {
    pump->MixFrames(FramesDue(seconds));
    if (device && feed->Asked()) {
      // The clock has mixed up to now; the device goes on from there. It never waits for a
      // decoder (it would click).
      mixer.SetWaitForDecoding(false);
      feed->GoLive();
    }
  }
  mixer.ReleaseFinished();
}

}  // namespace tovik

/*
 * Sums playing clips and streams into soft-clipped float stereo and keeps the frame clocks they
 * are timed by. Control calls take the mutex, find a voice by id and change only its fields; the
 * next mixing pass acts on them, moving gains towards their targets and retiring voices that end.
 * A voice goes from Free to Playing, perhaps through Stopping, to Finished, and its slot can then
 * be claimed again. Clips and streams are moved out of the table under the lock but released after
 * it.
 */
#include "platform/audio/mixer.h"

#include <algorithm>
#include <cmath>

#include "platform/log/log.h"

namespace tovik {
namespace {

// Below the knee samples pass unchanged; the headroom is the 0.2 left between it and full scale.
constexpr float kKnee = 0.8f;
constexpr float kHeadroom = 1.0f - kKnee;

// An id packs the slot index in its low 32 bits and the slot's generation in its high 32 bits.
std::uint32_t SlotOf(VoiceId id) { return static_cast<std::uint32_t>(id & 0xffffffffu); }
std::uint32_t GenerationOf(VoiceId id) { return static_cast<std::uint32_t>(id >> 32); }

}  // namespace

float SoftClip(float sample) {
  float magnitude = std::fabs(sample);
  if (magnitude <= kKnee) return sample;
  float shaped = kKnee + kHeadroom * std::tanh((magnitude - kKnee) / kHeadroom);
  return std::copysign(shaped, sample);
}

Mixer::Mixer() = default;

// Callers must hold the mutex, and the pointer is good only while they do. A Finished voice is
// still found until its slot is released or reused, so callers check the state themselves.
Mixer::Voice* Mixer::Find(VoiceId id) {
  std::uint32_t slot = SlotOf(id);
  if (id == kNoVoice || slot >= voices.size()) return nullptr;
  Voice& voice = voices[slot];
  if (voice.generation != GenerationOf(id) || voice.state == State::Free) return nullptr;
  return &voice;
}

const Mixer::Voice* Mixer::Find(VoiceId id) const {
  return const_cast<Mixer*>(this)->Find(id);
}

// Takes the first Free or Finished slot, so a new sound does not depend on ReleaseFinished having
// run. The caller holds the mutex and receives whatever the slot still owned.
VoiceId Mixer::Claim(Voice*& voice, std::shared_ptr<const AudioClip>& oldClip,
                     std::shared_ptr<AudioStream>& oldStream) {
  for (std::size_t slot = 0; slot < voices.size(); ++slot) {
    Voice& candidate = voices[slot];
    if (candidate.state != State::Free && candidate.state != State::Finished) continue;
    // Moved out so the caller frees them after unlocking.
    oldClip = std::move(candidate.clip);
    oldStream = std::move(candidate.stream);
    // A new generation makes ids from the slot's earlier use fail in Find. Zero is skipped on
    // wrap-around, since slot 0 with generation 0 would equal kNoVoice.
    std::uint32_t generation = candidate.generation + 1;
    if (generation == 0) generation = 1;
    candidate = Voice{};
    candidate.generation = generation;
    voice = &candidate;
    return (static_cast<VoiceId>(generation) << 32) | slot;
  }
  voice = nullptr;
  return kNoVoice;
}

template <class Fill>
VoiceId Mixer::Start(Fill&& fill) {
  // What the slot held before is released after unlocking, never under the mixing lock.
  std::shared_ptr<const AudioClip> oldClip;
  std::shared_ptr<AudioStream> oldStream;
  std::lock_guard lock(mutex);
  Voice* voice = nullptr;
  const VoiceId id = Claim(voice, oldClip, oldStream);
  if (voice != nullptr) {
    voice->state = State::Playing;
    // Runs under the same lock as the claim, so the mixing thread never sees a half-filled voice.
    fill(*voice);
  }
  return id;
}

VoiceId Mixer::Play(std::shared_ptr<const AudioClip> clip, const VoiceStart& start) {
  if (!clip) {
    Log("Audio: no clip to play");
    return kNoVoice;
  }
  const VoiceId id = Start([&](Voice& voice) {
    voice.lane = start.loop ? Lane::Steady : Lane::Quick;
    // Read under the lock, so no block is being mixed and the clock stands at the start of the
    // next one. With the clock at 48000 and a delay of 480, the voice begins on frame 48480;
    // negative delays count as none.
    voice.startFrame = Clock(voice.lane) + std::max<std::int64_t>(start.delayFrames, 0);
    voice.volume = voice.gain = std::max(start.volume, 0.0f);
    voice.loop = start.loop;
    voice.clip = clip;
  });
  if (id == kNoVoice) Log("Audio: all " + std::to_string(kMaxVoices) + " voices busy, " + clip->Path().string() + " not played");
  return id;
}

VoiceId Mixer::PlayStream(std::shared_ptr<AudioStream> stream, float volume) {
  if (!stream) return kNoVoice;
  const VoiceId id = Start([&](Voice& voice) {
    voice.startFrame = Clock(Lane::Quick);
    voice.volume = voice.gain = std::max(volume, 0.0f);
    voice.stream = std::move(stream);
  });
  if (id == kNoVoice) Log("Audio: all " + std::to_string(kMaxVoices) + " voices busy, video sound not played");
  return id;
}

void Mixer::Stop(VoiceId id) {
  std::lock_guard lock(mutex);
  Voice* voice = Find(id);
  if (voice == nullptr || voice->state != State::Playing) return;
  // Only a voice that is being heard needs a fade. A paused one is skipped by the mixing pass, so
  // its fade would never advance, and it ends here instead.
  voice->state = voice->sounding && !voice->paused ? State::Stopping : State::Finished;
}

void Mixer::SetPaused(VoiceId id, bool paused) {
  std::lock_guard lock(mutex);
  // Position and start frame are left alone: the clip resumes where it was, while a delay not yet
  // over keeps running down during the pause.
  if (Voice* voice = Find(id)) voice->paused = paused;
}

void Mixer::SetVolume(VoiceId id, float volume) {
  std::lock_guard lock(mutex);
  // Sets the target only; NextGain moves the audible gain there frame by frame.
  if (Voice* voice = Find(id)) voice->volume = std::max(volume, 0.0f);
}

void Mixer::SetLoop(VoiceId id, bool loop) {
  std::lock_guard lock(mutex);
  if (Voice* voice = Find(id)) voice->loop = loop;
}

bool Mixer::IsPlaying(VoiceId id) const {
  std::lock_guard lock(mutex);
  const Voice* voice = Find(id);
  // A fading voice already counts as not playing, so this turns false as soon as Stop returns.
  return voice != nullptr && voice->state == State::Playing && !voice->paused;
}

bool Mixer::IsPaused(VoiceId id) const {
  std::lock_guard lock(mutex);
  const Voice* voice = Find(id);
  return voice != nullptr && voice->state == State::Playing && voice->paused;
}

int Mixer::ActiveVoices() const {
  std::lock_guard lock(mutex);
  return static_cast<int>(std::count_if(voices.begin(), voices.end(), [](const Voice& v) {
    return v.state == State::Playing || v.state == State::Stopping;
  }));
}

int Mixer::EndingVoices() const {
  std::lock_guard lock(mutex);
  return static_cast<int>(std::count_if(voices.begin(), voices.end(), [](const Voice& v) {
    return v.state == State::Stopping || (v.state == State::Playing && !v.loop && !v.paused);
  }));
}

int Mixer::LaneVoices(Lane lane) const {
  std::lock_guard lock(mutex);
  return static_cast<int>(std::count_if(voices.begin(), voices.end(), [lane](const Voice& v) {
    return v.lane == lane && (v.state == State::Playing || v.state == State::Stopping);
  }));
}

void Mixer::JoinLanes() {
  std::lock_guard lock(mutex);
  const std::int64_t quick = Clock(Lane::Quick);
  const std::int64_t shift = quick - Clock(Lane::Steady);
  // With the steady clock at 9600, the quick one at 10000 and a start at 9700, the shift of 400
  // moves the start to 10100, still 100 frames away.
  for (Voice& voice : voices)
    if (voice.lane == Lane::Steady) voice.startFrame += shift;
  clocks[static_cast<int>(Lane::Steady)].store(quick, std::memory_order_release);
}

// Skips the fade, which needs further mixing passes to progress. Paused voices of the lane end
// too.
void Mixer::EndLane(Lane lane) {
  std::lock_guard lock(mutex);
  for (Voice& voice : voices)
    if (voice.lane == lane && (voice.state == State::Playing || voice.state == State::Stopping))
      voice.state = State::Finished;
}

void Mixer::ReleaseFinished() {
  std::array<std::shared_ptr<const AudioClip>, kMaxVoices> clips;
  std::array<std::shared_ptr<AudioStream>, kMaxVoices> streams;
  std::lock_guard lock(mutex);
  for (std::size_t i = 0; i < voices.size(); ++i) {
    if (voices[i].state != State::Finished) continue;
    clips[i] = std::move(voices[i].clip);
    streams[i] = std::move(voices[i].stream);
    voices[i].state = State::Free;
  }
  // The lock is released before `clips` and `streams` are destroyed (reverse declaration order).
}

float Mixer::NextGain(Voice& voice) const {
  float target = voice.state == State::Stopping ? 0.0f : voice.volume;
  if (voice.gain == target) return voice.gain;
  // Steps are relative to full scale so any change completes within kRampFrames.
  constexpr float kStep = 1.0f / kRampFrames;
  // The clamp lands exactly on the target, which the equality tests in the mixing loops rely on.
  voice.gain = voice.gain < target ? std::min(voice.gain + kStep, target) : std::max(voice.gain - kStep, target);
  return voice.gain;
}

void Mixer::MixClip(Voice& voice, float* out, int frames, std::int64_t now) {
  int i = 0;
  // A start inside this block leaves its head silent: starting at 1000 with the clock at 800 and
  // 512 frames to mix, output begins at index 200 and 312 frames follow.
  if (voice.startFrame > now) {
    std::int64_t wait = voice.startFrame - now;
    if (wait >= frames) return;
    i = static_cast<int>(wait);
  }
  const AudioClip& clip = *voice.clip;
  if (waitForDecoding && !clip.Complete()) clip.WaitForFrames(voice.position + (frames - i));
  const std::int16_t* samples = clip.Samples();
  // Read before the length, so a clip seen as complete is never paired with a length taken
  // earlier, which could end the voice too soon.
  const bool complete = clip.Complete();
  const std::int64_t length = clip.Frames();
  voice.sounding = true;
  while (i < frames) {
    if (voice.position >= length) {
      // The worker has not got this far yet: the rest of this block stays silent.
      if (!complete) return;
      // An empty clip must leave even when looping, or the loop would spin without advancing.
      if (!voice.loop || length == 0) break;
      voice.position = 0;
    }
    // Stops at the clip's end or the block's, whichever is nearer. At position 900 of 1000 with
    // 512 frames wanted, it mixes 100, and a looping voice wraps for the other 412.
    const int run = static_cast<int>(std::min<std::int64_t>(frames - i, length - voice.position));
    const std::int16_t* from = samples + 2 * voice.position;
    float* to = out + 2 * i;
    int done = 0;
    if (voice.state == State::Playing && voice.gain == voice.volume) {
      // Steady gain, nearly always: a plain loop the compiler can vectorise.
      const float gain = voice.gain * audio::kSampleScale;
      for (int k = 0; k < 2 * run; ++k) to[k] += static_cast<float>(from[k]) * gain;
      done = run;
    } else {
      // Ramping frame by frame until the gain settles, or the fade-out ends the voice.
      while (done < run) {
        const float gain = NextGain(voice);
        const float scaled = gain * audio::kSampleScale;
        to[2 * done] += static_cast<float>(from[2 * done]) * scaled;
        to[2 * done + 1] += static_cast<float>(from[2 * done + 1]) * scaled;
        ++done;
        if (voice.state == State::Stopping && gain == 0.0f) {
          voice.position += done;
          voice.state = State::Finished;
          return;
        }
        // Once settled, the outer loop comes round again and the rest of the run takes the plain
        // path.
        if (voice.state == State::Playing && gain == voice.volume) break;
      }
    }
    voice.position += done;
    i += done;
  }
  // Ends in the step that plays its last frame, so is-playing follows the clock exactly.
  if (complete && voice.position >= length && (!voice.loop || length == 0)) voice.state = State::Finished;
}

// Reads through the shared scratch buffer in pieces of at most 512 frames, which is safe for
// several streams because voices are mixed one after another under the mutex.
void Mixer::MixStream(Voice& voice, float* out, int frames) {
  int done = 0;
  while (done < frames) {
    int want = std::min(frames - done, kScratchFrames);
    int got = voice.stream->Read(scratch.data(), want);
    voice.sounding |= got > 0;
    for (int i = 0; i < got; ++i) {
      float gain = NextGain(voice);
      out[2 * (done + i)] += scratch[2 * i] * gain;
      out[2 * (done + i) + 1] += scratch[2 * i + 1] * gain;
      if (voice.state == State::Stopping && gain == 0.0f) {
        voice.state = State::Finished;
        return;
      }
    }
    done += got;
    if (got < want) break;  // underrun: the rest of this block stays silent
  }
  // A short read alone does not end the voice; it stays and tries again next block until the
  // stream reports itself drained.
  if (voice.stream->Drained()) voice.state = State::Finished;
}

void Mixer::Mix(float* out, int frames) { MixVoices(out, frames, true, Lane::Quick); }

void Mixer::MixLane(Lane lane, float* out, int frames) { MixVoices(out, frames, false, lane); }

// Holds the mutex from reading the clock to advancing it, so a voice started meanwhile waits and
// is timed from the next block. An empty request returns before the clock moves.
void Mixer::MixVoices(float* out, int frames, bool allLanes, Lane lane) {
  if (out == nullptr || frames <= 0) return;
  const int samples = frames * audio::kChannels;
  std::fill(out, out + samples, 0.0f);
  std::lock_guard lock(mutex);
  // Mixed together, the lanes share one clock: the quick one's.
  const std::int64_t now = Clock(allLanes ? Lane::Quick : lane);
  for (Voice& voice : voices) {
    if ((voice.state != State::Playing && voice.state != State::Stopping) || voice.paused) continue;
    if (!allLanes && voice.lane != lane) continue;
    if (voice.clip) {
      MixClip(voice, out, frames, now);
    } else if (voice.stream) {
      MixStream(voice, out, frames);
    } else {
      voice.state = State::Finished;
    }
  }
  // The curve leaves everything up to the knee as it is: most blocks need no pass at all.
  int loud = 0;
  for (int i = 0; i < samples; ++i) loud += std::fabs(out[i]) > kKnee;
  if (loud > 0)
    for (int i = 0; i < samples; ++i) out[i] = SoftClip(out[i]);
  if (allLanes) {
    // Both clocks get the same value, so lanes mixed together cannot drift apart.
    for (auto& clock : clocks) clock.store(now + frames, std::memory_order_release);
  } else {
    clocks[static_cast<int>(lane)].store(now + frames, std::memory_order_release);
  }
}

}  // namespace tovik

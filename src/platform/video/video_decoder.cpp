#include "platform/video/video_decoder.h"

#include <algorithm>
#include <utility>

#include "platform/audio/audio_format.h"
#include "platform/log/log.h"
#include "platform/video/decode_session.h"
#include "platform/video/video_still.h"

namespace tovik {
namespace {
// Frame times and the clock come from different roundings; this keeps a picture due exactly
// at a step from showing one step late.
constexpr double kTimeSlack = 1e-4;
}  // namespace

VideoDecoder::VideoDecoder(Options options) : options(options) {}

VideoDecoder::~VideoDecoder() { Close(); }

void VideoDecoder::SetClip(std::shared_ptr<const VideoClip> newClip) {
  Stop();
  clip = std::move(newClip);
}

void VideoDecoder::SetSound(bool enabled, float newVolume) {
  soundEnabled = enabled;
  volume = std::max(newVolume, 0.0f);
  if (options.mixer != nullptr && voice != kNoVoice) options.mixer->SetVolume(voice, volume);
  if (session) session->SetVolume(openWithSound && soundEnabled ? volume : 0.0f);
}

void VideoDecoder::Close() {
  if (options.mixer != nullptr && voice != kNoVoice) options.mixer->Stop(voice);
  voice = kNoVoice;
  // Joins the worker; the ring lives on in the mixer until its voice has faded out.
  session.reset();
  sound.reset();
}

void VideoDecoder::Open() {
  Close();
  failed = false;
  ended = false;
  time = 0.0;
  playedLastInterval = false;
  readAtLastUpdate = 0;
  state = State::Preparing;
  if (!clip) {
    Log("Video player has no clip to play");
    failed = true;
    state = State::Ready;
    return;
  }
  openWithSound = options.mixer != nullptr && soundEnabled;
  openingDeferred = false;
  // A window's worker opens the clip while its still loads.
  if (!options.deterministic) StartSession();
  // The still stands in for the first picture until the decoder has it; the clip's time only
  // starts then, so sound and pictures stay in step. A fixed-step run, which would otherwise
  // wait for the decoder at once, shows it for the step that opened the clip, and starts the
  // decoder only after it: that step needs neither the video library nor the sound ring.
  if (!clip->StillPath().empty()) {
    if (VideoFrame still = LoadVideoStill(clip->StillPath(), clip->Path())) {
      frame = std::move(still);
      ++frameSerial;
      openingDeferred = options.deterministic;
    }
  }
  if (!openingDeferred) StartSession();
  Poll();
}

void VideoDecoder::StartSession() {
  if (session) return;
  if (openWithSound) sound = std::make_shared<AudioStream>(audio::kSampleRate * DecodeSession::kSoundSeconds);
  session = std::make_unique<DecodeSession>(clip->Path(), sound);
  session->SetVolume(openWithSound ? volume : 0.0f);
}

void VideoDecoder::Poll() {
  if (state != State::Preparing) return;
  if (options.deterministic) {
    if (openingDeferred) return;
    StartSession();
    session->WaitUntilOpened();
  }
  if (!session) return;
  DecodeSession::Status status = session->GetStatus();
  if (status == DecodeSession::Status::Opening) return;
  failed = status == DecodeSession::Status::Failed;
  if (!failed) {
    if (VideoFrame first = session->TakeDue(kTimeSlack, options.deterministic)) {
      frame = std::move(first);
      ++frameSerial;
    }
  }
  state = State::Ready;
  if (playWhenReady) {
    playWhenReady = false;
    Play();
  }
}

void VideoDecoder::Prepare() {
  if (state == State::Stopped || state == State::Ended) Open();
}

bool VideoDecoder::IsPrepared() {
  switch (state) {
    case State::Stopped:
      return false;
    case State::Preparing:
      // Whoever asks gets the same answer in every fixed-step run: the decoder is waited for.
      if (options.deterministic) {
        openingDeferred = false;
        StartSession();
        session->WaitUntilOpened();
      }
      return session && session->GetStatus() != DecodeSession::Status::Opening;
    default:
      return true;
  }
}

void VideoDecoder::StartSound() {
  if (options.mixer == nullptr || !sound || voice != kNoVoice) return;
  voice = options.mixer->PlayStream(sound, volume);
}

void VideoDecoder::Play() {
  switch (state) {
    case State::Stopped:
    case State::Ended:
      playWhenReady = true;
      Open();
      return;
    case State::Preparing:
      playWhenReady = true;
      Poll();
      return;
    case State::Ready:
      state = State::Playing;
      // A clip that cannot play ends at once, so whoever waits for its end is never stuck.
      if (failed) {
        state = State::Ended;
        ended = true;
        return;
      }
      StartSound();
      return;
    case State::Paused:
      state = State::Playing;
      if (options.mixer != nullptr && voice != kNoVoice) options.mixer->SetPaused(voice, false);
      return;
    case State::Playing:
      return;
  }
}

void VideoDecoder::Pause() {
  if (state == State::Preparing) playWhenReady = false;
  if (state != State::Playing) return;
  state = State::Paused;
  if (options.mixer != nullptr && voice != kNoVoice) options.mixer->SetPaused(voice, true);
}

void VideoDecoder::Stop() {
  Close();
  state = State::Stopped;
  openingDeferred = false;
  playWhenReady = false;
  failed = false;
  ended = false;
  time = 0.0;
  if (frame) {
    frame = VideoFrame();
    ++frameSerial;
  }
}

bool VideoDecoder::IsPlaying() const { return state == State::Playing; }
bool VideoDecoder::IsPaused() const { return state == State::Paused; }

bool VideoDecoder::SoundFlowing() const { return voice != kNoVoice && sound && !sound->Drained(); }

void VideoDecoder::BeforeMix(int frames) {
  if (!options.deterministic) return;
  // A clip that opened behind its still starts here, before the step's sound is mixed, just as a
  // clip opened in a step's logic starts in that step.
  if (!openingDeferred) Poll();
  if (state == State::Playing && session && SoundFlowing()) session->WaitForSound(frames);
}

void VideoDecoder::DiscardSound() {
  // Nothing plays the ring (every voice was busy): empty it so the worker does not wait on it.
  if (!sound || voice != kNoVoice) return;
  if (discard.empty()) discard.resize(1024 * audio::kChannels);
  while (sound->Read(discard.data(), 1024) > 0) {
  }
}

void VideoDecoder::Update(double seconds, int soundLead) {
  Poll();
  openingDeferred = false;
  // The interval since the last update counts if the clip was playing through it: the frame of
  // a Play shows the start, the frame of a Pause shows where it was paused.
  const bool playedThrough = playedLastInterval;
  playedLastInterval = state == State::Playing;
  if (!session || !(state == State::Playing || (state == State::Paused && playedThrough))) return;
  DiscardSound();
  if (SoundFlowing()) {
    // What this step mixed is still to be heard; the picture shows what is heard now.
    std::int64_t read = sound->FramesRead();
    std::int64_t lead = std::clamp<std::int64_t>(read - readAtLastUpdate, 0, std::max(soundLead, 0));
    readAtLastUpdate = read;
    time = std::max(time, session->SoundStart() + static_cast<double>(read - lead) / audio::kSampleRate);
  } else if (playedThrough) {
    time += std::max(seconds, 0.0);
  }
  if (VideoFrame due = session->TakeDue(time + kTimeSlack, options.deterministic)) {
    frame = std::move(due);
    ++frameSerial;
  }
  if (state != State::Playing) return;
  bool picturesOver = session->PicturesDone() && time + kTimeSlack >= session->PicturesEnd();
  if (picturesOver && !SoundFlowing()) {
    state = State::Ended;
    ended = true;
    playedLastInterval = false;
    if (options.mixer != nullptr && voice != kNoVoice) options.mixer->Stop(voice);
    voice = kNoVoice;
  }
}

bool VideoDecoder::TakeEnded() { return std::exchange(ended, false); }

}  // namespace tovik

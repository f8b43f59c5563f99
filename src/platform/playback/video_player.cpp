#include "platform/playback/video_player.h"

#include <algorithm>
#include <string>

#include "platform/playback/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/backend/backend.h"
#include "platform/log/log.h"
#include "platform/render/renderer.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_object.h"
#include "platform/video/video_decoder.h"
#include "platform/playback/video_surface.h"
#include "platform/playback/video_system.h"

namespace tovik {

void VideoPlayer::Describe(TypeBuilder<VideoPlayer>& t) {
  t.Field("clip", &VideoPlayer::clip)
      .Field("playOnAwake", &VideoPlayer::playOnAwake)
      .Field("audioSource", &VideoPlayer::audioSource)
      .Field("targetSurface", &VideoPlayer::targetSurface)
      .Property("isPrepared", &VideoPlayer::IsPrepared)
      .Property("isPlaying", &VideoPlayer::IsPlaying)
      .Property("isPaused", &VideoPlayer::IsPaused)
      .Property("time", &VideoPlayer::TimeProperty)
      .Property("clipWidth", &VideoPlayer::ClipWidth)
      .Property("clipHeight", &VideoPlayer::ClipHeight)
      .Op("Prepare", &VideoPlayer::Prepare)
      .Op("Play", &VideoPlayer::Play)
      .Op("Pause", &VideoPlayer::Pause)
      .Op("Stop", &VideoPlayer::Stop)
      .Op("ClearOutputImage", &VideoPlayer::ClearOutputImage);
}
TOVIK_COMPONENT(VideoPlayer);

VideoPlayer::VideoPlayer() = default;
VideoPlayer::~VideoPlayer() = default;

VideoDecoder* VideoPlayer::Decoder() {
  if (!decoder && Object() != nullptr) {
    decoder = std::make_unique<VideoDecoder>(VideoDecoder::Options{
        .mixer = &Service<AudioSystem>().GetMixer(), .deterministic = Service<VideoSystem>().Deterministic()});
  }
  return decoder.get();
}

void VideoPlayer::SyncClip() {
  VideoDecoder* d = Decoder();
  if (d != nullptr && d->Clip() != clip) d->SetClip(clip);
}

void VideoPlayer::Awake() {
  Service<VideoSystem>().Register(this);
}

void VideoPlayer::OnEnable() {
  if (playOnAwake) Play();
}

void VideoPlayer::OnDisable() {
  Stop();
}

void VideoPlayer::OnDestroy() {
  // Joins the worker now rather than whenever the object's memory goes.
  decoder.reset();
  image.Release();
  Service<VideoSystem>().Unregister(this);
}

void VideoPlayer::Prepare() {
  SyncClip();
  if (VideoDecoder* d = Decoder()) d->Prepare();
}

bool VideoPlayer::IsPrepared() const { return decoder && decoder->IsPrepared(); }

void VideoPlayer::Play() {
  SyncClip();
  if (VideoDecoder* d = Decoder()) {
    d->SetSound(true, audioSource ? audioSource->volume : 1.0f);
    d->Play();
  }
}

void VideoPlayer::Pause() {
  if (decoder) decoder->Pause();
}

void VideoPlayer::Stop() {
  if (decoder) decoder->Stop();
  endPending = false;
}

bool VideoPlayer::IsPlaying() const { return decoder && decoder->IsPlaying(); }
bool VideoPlayer::IsPaused() const { return decoder && decoder->IsPaused(); }
double VideoPlayer::Time() const { return decoder ? decoder->Time() : 0.0; }
int VideoPlayer::ClipWidth() const { return clip ? clip->Width() : 0; }
int VideoPlayer::ClipHeight() const { return clip ? clip->Height() : 0; }

void VideoPlayer::SetTargetAudioSource(int track, AudioSource* source) {
  if (track != 0) {
    Log("Video player " + Object()->Path() + " has no sound track " + std::to_string(track));
    return;
  }
  audioSource = source;
}

void VideoPlayer::AddEndHandler(Component& owner, EndHandler handler) {
  if (handler) handlers.push_back({Ref<Component>(&owner), std::move(handler)});
}

void VideoPlayer::RemoveEndHandlers(const Component& owner) {
  std::erase_if(handlers, [&](const Handler& h) { return h.owner.Get() == &owner; });
}

std::size_t VideoPlayer::EndHandlerCount() const {
  return static_cast<std::size_t>(std::count_if(handlers.begin(), handlers.end(), [](const Handler& h) { return bool(h.owner); }));
}

void VideoPlayer::ClearOutputImage() {
  int w = image.Width() > 0 ? image.Width() : ClipWidth();
  int h = image.Height() > 0 ? image.Height() : ClipHeight();
  image.Clear(Service<Backend>().Renderer(), w, h);
  MarkImageChanged();
}

void VideoPlayer::MarkImageChanged() {
  // Its pixels change in place; a cleared image may draw as no texture at all, which the frame's
  // commands show by themselves.
  Renderer& renderer = Service<Renderer>();
  renderer.MarkChanged(static_cast<const DirectPicture*>(&image));
  renderer.MarkChanged(image.CurrentTexture());
}

void VideoPlayer::BeforeMix(int frames) {
  if (decoder) decoder->BeforeMix(frames);
}

void VideoPlayer::Advance(double seconds, int soundLead, SDL_Renderer* renderer) {
  VideoSurface* surface = targetSurface ? targetSurface.Get() : Object()->Get<VideoSurface>();
  if (surface != nullptr) surface->Attach(this);
  if (!decoder) return;
  // A clip changed while playing stops the old one, as a new clip always does.
  if (decoder->Clip() != clip) decoder->SetClip(clip);
  decoder->SetSound(true, audioSource ? audioSource->volume : 1.0f);
  decoder->Update(seconds, soundLead);
  if (decoder->FrameSerial() != shownSerial) {
    shownSerial = decoder->FrameSerial();
    if (decoder->Frame()) {
      image.Show(renderer, decoder->Frame(), Service<Backend>().OutputSurface());
      MarkImageChanged();
    }
  }
  if (decoder->TakeEnded()) endPending = true;
}

void VideoPlayer::RunEndHandlersIfEnded() {
  if (!endPending) return;
  endPending = false;
  std::erase_if(handlers, [](const Handler& h) { return !h.owner; });
  // A handler may add or remove handlers (or stop this player); the ones present now run.
  std::vector<Handler> now = handlers;
  Ref<Component> self(this);
  for (Handler& h : now) {
    if (!self) return;
    if (h.owner) h.run(*this);
  }
}

}  // namespace tovik

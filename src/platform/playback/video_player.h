#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/lifetime.h"
#include "platform/video/video_clip.h"
#include "platform/video/video_image.h"

struct SDL_Renderer;

namespace tovik {

class AudioSource;
class VideoDecoder;
class VideoSurface;
template <class T>
class TypeBuilder;

// Plays a video clip into its output image, which a video surface shows. Decoding runs on a
// worker thread the player hides; everything here happens on the main loop. A clip that cannot
// be played writes one log line and ends as soon as it plays, so its end-of-clip handlers run.
class VideoPlayer : public Component {
 public:
  static void Describe(TypeBuilder<VideoPlayer>& t);
  VideoPlayer();
  ~VideoPlayer() override;

  std::shared_ptr<const VideoClip> clip;
  // Plays the clip whenever the player becomes active and enabled.
  bool playOnAwake = false;
  // The clip's sound plays at this source's volume; at full volume when none is set.
  Ref<AudioSource> audioSource;
  // Where the output image shows; when unset, the video surface on the player's own object.
  Ref<VideoSurface> targetSurface;

  // Opens the clip and decodes its first picture.
  void Prepare();
  // True once the first picture is ready, or once the clip is known not to play.
  bool IsPrepared() const;
  // Starts (preparing first if needed), resumes after Pause, restarts a clip that ended.
  void Play();
  // Holds the picture and the time.
  void Pause();
  // Back to the start; the output image keeps its last picture until it is cleared.
  void Stop();
  bool IsPlaying() const;
  bool IsPaused() const;
  // Seconds into the clip.
  double Time() const;
  // The clip's size in pixels (0 without a readable clip).
  int ClipWidth() const;
  int ClipHeight() const;
  // The sound of `track` (clips have one, track 0) goes through `source`.
  void SetTargetAudioSource(int track, AudioSource* source);

  // Runs when the clip reaches its end, once per play, once for each time it was added. Dropped
  // when `owner` is destroyed.
  using EndHandler = std::function<void(VideoPlayer&)>;
  void AddEndHandler(Component& owner, EndHandler handler);
  void RemoveEndHandlers(const Component& owner);
  std::size_t EndHandlerCount() const;

  VideoImage& OutputImage() { return image; }
  // Clears the output image to opaque black as the render target, then makes whichever image
  // was the render target before the target again.
  void ClearOutputImage();

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  // The frame's video step, driven by VideoSystem: the sound this step mixes, then the picture
  // it shows, then the end-of-clip handlers.
  void BeforeMix(int frames);
  void Advance(double seconds, int soundLead, SDL_Renderer* renderer);
  void RunEndHandlersIfEnded();

 private:
  VideoDecoder* Decoder();
  void SyncClip();
  float TimeProperty() const { return static_cast<float>(Time()); }
  void MarkImageChanged();

  std::unique_ptr<VideoDecoder> decoder;
  std::uint64_t shownSerial = 0;
  bool endPending = false;
  VideoImage image;
  struct Handler {
    Ref<Component> owner;
    EndHandler run;
  };
  std::vector<Handler> handlers;
};

}  // namespace tovik

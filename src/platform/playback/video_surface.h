#pragma once

#include "platform/scene/lifetime.h"
#include "platform/ui/graphic.h"

namespace tovik {

class VideoPlayer;

// The on-screen picture of a video player's output image, as large as fits in its rectangle keeping
// its shape (black beside it when the clip has another shape than the box). Black while
// the player has no image. Like any canvas element it takes presses when `raycastTarget` is on,
// which makes it a touch target over whatever lies behind it.
class VideoSurface : public Graphic {
 public:
  static void Describe(TypeBuilder<VideoSurface>& t);

  void Draw(DrawContext& ctx) override;

  // Set by the player that targets this surface.
  void Attach(VideoPlayer* player) { source = player; }
  VideoPlayer* Source() const { return source.Get(); }

 private:
  Ref<VideoPlayer> source;
};

}  // namespace tovik

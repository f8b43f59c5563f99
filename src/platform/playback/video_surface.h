#pragma once

#include "platform/scene/lifetime.h"
#include "platform/ui/graphic.h"

namespace tovik {

class VideoPlayer;

// The on-screen picture of a video player's output image, filling its rectangle. Black while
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

#include "platform/playback/video_surface.h"

#include "platform/pictures/draw_context.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/rect_transform.h"
#include "platform/playback/video_player.h"
#include "platform/video/fit_factor.h"
#include "platform/video/video_image.h"

namespace tovik {

void VideoSurface::Describe(TypeBuilder<VideoSurface>& t) { t.Base<Graphic>(); }
TOVIK_COMPONENT(VideoSurface);

void VideoSurface::Draw(DrawContext& ctx) {
  const RectTransform* rect = Object()->Rect();
  if (rect == nullptr) return;
  const Color tint = EffectiveColor(ctx);
  if (tint.a <= 0) return;
  const Rect screen = rect->ScreenRect();
  VideoPlayer* player = source.Get();
  // A clip of another shape than the box shows whole, with black beside it.
  const Rect shown =
      player != nullptr ? FittedRect(screen, player->OutputImage().Width(), player->OutputImage().Height()) : screen;
  const bool bars = shown.w < screen.w || shown.h < screen.h;
  if (player != nullptr && player->OutputImage().DrawsInto(ctx.output) && ToByte(tint.r) == 255 &&
      ToByte(tint.g) == 255 && ToByte(tint.b) == 255 && ToByte(tint.a) == 255 && shown.w > 0 && shown.h > 0) {
    if (bars) FillRect(ctx, screen, Color{0, 0, 0, 1});
    DrawDirect(ctx, player->OutputImage(), shown);
    return;
  }
  SDL_Texture* texture = player != nullptr ? player->OutputImage().Texture() : nullptr;
  if (texture == nullptr) {
    FillRect(ctx, screen, Color{0, 0, 0, tint.a});
    return;
  }
  if (bars) FillRect(ctx, screen, Color{0, 0, 0, tint.a});
  // Every picture of the output image is opaque (cleared black, or a video picture): at full
  // alpha it is copied, which in software is many times cheaper than blending it.
  DrawTexture(ctx, texture, shown, tint, false, true);
}

}  // namespace tovik

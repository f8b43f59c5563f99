#pragma once

#include <SDL.h>

#include <vector>

#include "platform/core/types.h"

namespace tovik {

class Fonts;
class Sprite;

// A picture that a software renderer writes straight into its output, scaled as it is written (a
// video picture): no texture of the drawn size is made, filled and then copied for it.
class DirectPicture {
 public:
  // Writes the picture, scaled to fill `dst`, into `out`, only inside `clip` (which lies in `out`
  // and in `dst`).
  virtual void DrawInto(SDL_Surface* out, const SDL_Rect& dst, const SDL_Rect& clip) const = 0;

 protected:
  ~DirectPicture() = default;
};

// One drawing step of a frame. A frame is recorded as a list of these first, so that a frame
// identical to the one on screen is neither drawn nor presented.
struct DrawCommand {
  SDL_Texture* texture = nullptr;  // null, and no sprite: fill `dst` with the colour
  // A picture whose texture is made only if it is drawn as it is: a software renderer draws most
  // pictures from copies at their drawn size, made from the decoded pixels.
  const Sprite* sprite = nullptr;
  uintptr_t serial = 0;                   // the sprite's: another sprite at the same address is another picture
  const DirectPicture* direct = nullptr;  // drawn into `dst` (whole pixels), opaque
  SDL_FRect dst{};                        // SDL pixels, y down
  SDL_Rect clip{};                        // w == 0: no clipping
  Uint8 r = 255, g = 255, b = 255, a = 255;
  int flip = SDL_FLIP_NONE;
  bool opaque = false;  // every pixel of the texture is opaque: drawn at full alpha, it needs no blending
  friend bool operator==(const DrawCommand& p, const DrawCommand& q) {
    return p.texture == q.texture && p.sprite == q.sprite && p.serial == q.serial && p.direct == q.direct && p.dst.x == q.dst.x && p.dst.y == q.dst.y && p.dst.w == q.dst.w &&
           p.dst.h == q.dst.h && p.clip.x == q.clip.x && p.clip.y == q.clip.y && p.clip.w == q.clip.w &&
           p.clip.h == q.clip.h && p.r == q.r && p.g == q.g && p.b == q.b && p.a == q.a && p.flip == q.flip &&
           p.opaque == q.opaque;
  }
};

// What a drawable needs for one frame. Platform-internal: controllers never see it.
// Drawables draw only through FillRect and DrawTexture, which record into `commands`.
struct DrawContext {
  Fonts& fonts;
  SDL_Renderer* renderer;
  int width;  // output pixels
  int height;
  float alpha = 1;  // opacity groups multiplied down the tree
  std::vector<DrawCommand>* commands = nullptr;
  bool clipped = false;
  bool software = false;  // the renderer draws on the CPU
  // The pixels a software renderer draws into, when known: direct pictures can be drawn there.
  SDL_Surface* output = nullptr;
  Rect clip;  // screen pixels, y up, when `clipped`
  // A drawable made a texture anew, which may have the old one's address: the frame is presented
  // even if its commands equal the last frame's.
  bool changedInPlace = false;

  // Screen rectangles are y-up; SDL's are y-down.
  SDL_FRect ToSdl(const Rect& r) const { return {r.x, static_cast<float>(height) - r.y - r.h, r.w, r.h}; }
};

// SDL colour channels from a colour (clamped).
inline Uint8 ToByte(float v) { return static_cast<Uint8>(v <= 0 ? 0 : v >= 1 ? 255
                                                                             : v * 255.f + 0.5f); }

void FillRect(DrawContext& ctx, const Rect& screen, Color color);
// Draws a texture into a screen rectangle with a colour multiplier. A drawable whose texture
// pixels change in place (a video frame) must also call Renderer::MarkDirty.
// `opaque`: the texture has no transparent pixel (a background), so at full alpha it is copied
// without blending, which a software renderer does several times faster.
void DrawTexture(DrawContext& ctx, SDL_Texture* texture, const Rect& screen, Color color, bool flipX = false,
                 bool opaque = false);
// Draws a direct picture, opaque, into the whole output pixels of a screen rectangle; only where
// `ctx.output` is known.
void DrawDirect(DrawContext& ctx, const DirectPicture& picture, const Rect& screen);
// Draws a picture as DrawTexture does; on a software renderer its texture may never be needed.
void DrawSprite(DrawContext& ctx, const Sprite& sprite, const Rect& screen, Color color, bool flipX = false);

}  // namespace tovik

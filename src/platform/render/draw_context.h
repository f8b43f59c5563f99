#pragma once

#include <SDL.h>

#include "platform/core/types.h"

namespace tovik {

class Runtime;

// What a drawable needs for one frame. Platform-internal: controllers never see it.
struct DrawContext {
  Runtime& rt;
  SDL_Renderer* renderer;
  int width;   // output pixels
  int height;
  float alpha = 1;  // opacity groups multiplied down the tree

  // Screen rectangles are y-up; SDL's are y-down.
  SDL_FRect ToSdl(const Rect& r) const { return {r.x, static_cast<float>(height) - r.y - r.h, r.w, r.h}; }
};

// SDL colour channels from a colour (clamped).
inline Uint8 ToByte(float v) { return static_cast<Uint8>(v <= 0 ? 0 : v >= 1 ? 255 : v * 255.f + 0.5f); }

void FillRect(DrawContext& ctx, const Rect& screen, Color color);
// Draws a texture into a screen rectangle with a colour multiplier.
void DrawTexture(DrawContext& ctx, SDL_Texture* texture, const Rect& screen, Color color, bool flipX = false);

}  // namespace tovik

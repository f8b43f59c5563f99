#pragma once

#include <SDL.h>

#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

namespace tovik {

struct DrawCommand;

bool SoftwareRenderer(SDL_Renderer* renderer);

// A number for a new picture, never 0 and never given twice.
uintptr_t NewPictureSerial();

// A texture of these pixels (the surface stays the caller's). On a software renderer the texture
// can be read back, so DrawnCopies can make copies of it at the size and tint it is drawn with.
// `serial`: the picture's, when it has one already.
SDL_Texture* MakeTexture(SDL_Renderer* renderer, SDL_Surface* pixels, uintptr_t serial = 0);

// Draws a streaming texture of 32-bit pixels, unscaled and untinted, at `dst` into a software
// renderer's output, inside `clip`, blended or copied, with SIMD rows (SDL's own blending goes a
// pixel at a time, and its copy between formats whose red and blue swap too). False where the
// formats differ otherwise: SDL is to draw it.
bool DrawInto(SDL_Surface* out, SDL_Texture* texture, const SDL_Rect& dst, const SDL_Rect& clip, bool blend);

// Whether a software renderer draws this command, of a picture `w` x `h`, from a copy: scaled
// or tinted, and not flipped.
bool DrawnAsCopy(const DrawCommand& c, int w, int h);

// Copies of pictures at the size and tint they are drawn with, for a software renderer. There,
// SDL scales a picture again at every frame, and a tinted or faded picture goes through a generic
// blending loop about seven times slower than the plain one. A copy is scaled the way SDL scales
// (so a picture looks the same) and has the tint multiplied in, so it is drawn by the plain loop.
// New copies of a frame are made side by side. Only copies the last frame drew are kept.
// A picture read from a file and drawn only through copies is decoded as its copy is made (one
// not decoded yet waits for this) and then lets its own pixels go, so a frame never holds all
// its pictures at both sizes.
class DrawnCopies {
 public:
  DrawnCopies();
  ~DrawnCopies();
  DrawnCopies(const DrawnCopies&) = delete;
  DrawnCopies& operator=(const DrawnCopies&) = delete;

  // `out` is `commands` with every sprite, and every texture made by MakeTexture, that is drawn
  // scaled or tinted replaced by its copy, drawn unscaled and untinted. Copies these commands do not draw are
  // dropped.
  void Substitute(SDL_Renderer* renderer, const std::vector<DrawCommand>& commands, std::vector<DrawCommand>& out);
  size_t Held() const { return copies_.size(); }

 private:
  void DropUnused();
  // Picture serial, width, height, tint.
  using Key = std::tuple<uintptr_t, int, int, uint32_t>;
  struct Copy {
    SDL_Texture* texture = nullptr;
    bool used = false;
    bool opaque = false;
  };
  std::map<Key, Copy> copies_;
};

}  // namespace tovik

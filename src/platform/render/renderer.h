#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/core/types.h"
#include "platform/pictures/draw_context.h"

namespace tovik {

class Backend;
class World;
class Graphic;
class Fonts;
class SceneObject;
class DrawnCopies;
class Sprite;

// One canvas element in drawing order, with the opacity of its groups, whether it may take
// presses (no enclosing group stops them) and the screen area its masks leave visible.
struct UiItem {
  Graphic* graphic;
  float alpha;
  bool blocksRaycasts;
  bool clipped = false;
  Rect clip;  // screen pixels, y up, when `clipped`
};

// Canvas elements from back to front: canvases by sort order, each in scene order.
std::vector<UiItem> CollectUi(World& world);

// Draws a frame: the camera's background, world sprites, then the canvases. Both backends draw
// through this one path, so a headless screenshot shows what the window shows.
//
// A frame is first recorded as a list of draw commands; when the list equals the previous
// frame's and nothing marked the picture dirty, nothing is drawn or presented, so a still screen
// costs almost nothing.
class Renderer {
 public:
  Renderer(Backend& backend, Fonts& fonts);
  ~Renderer();
  // Returns whether a new picture was drawn (and so must be presented).
  bool Draw(World& world);
  // What the world would show now, as a picture of the output's size, or null: for a fade to
  // hold the last sight of a screen that is going. The next frame is drawn anew.
  std::shared_ptr<const Sprite> Still(World& world);
  // Drawn over everything else in every frame (the keyboard focus ring), by its owner.
  void SetOverlay(std::function<void(DrawContext&)> overlay) { overlay_ = std::move(overlay); }
  // Forces the next frame to be drawn whole.
  void MarkDirty() { dirty_ = true; }
  // The pixels of this texture or direct picture changed in place: the next frame draws again
  // wherever it was drawn or is drawn (a software renderer only there, a GPU the whole frame).
  void MarkChanged(const void* what) {
    if (what != nullptr) changed_.push_back(what);
  }
  // The part of the frame last drawn that differs from the one before, when only that part was
  // drawn; null when it was drawn whole.
  const SDL_Rect* Changed() const { return partial_ ? &area_ : nullptr; }
  // Frames drawn and frames skipped as unchanged, for tests and measurements.
  uint64_t FramesDrawn() const { return drawn_; }
  uint64_t FramesSkipped() const { return skipped_; }
  // Pictures held at the size and tint they are drawn with (software renderers only).
  size_t DrawnCopiesHeld() const;

 private:
  // Records this frame's commands into current_, its pictures decoded; gives the picture taken
  // as opaque by its file's word before it was decoded, if one hid what is under it.
  const Sprite* Record(World& world, SDL_Renderer* r);
  // Draws the commands, only inside `area` when one is given.
  void Replay(SDL_Renderer* r, const std::vector<DrawCommand>& commands, const SDL_Rect* area = nullptr);

  Backend& backend_;
  Fonts& fonts_;
  std::function<void(DrawContext&)> overlay_;
  std::vector<DrawCommand> previous_, current_, replayed_;
  std::unique_ptr<DrawnCopies> copies_;
  SDL_Renderer* copiesFor_ = nullptr;
  int previousW_ = 0, previousH_ = 0;
  bool dirty_ = true;
  std::vector<const void*> changed_;
  SDL_Rect area_{};
  bool partial_ = false;
  uint64_t drawn_ = 0, skipped_ = 0;
};

}  // namespace tovik

#pragma once

#include <memory>
#include <vector>

namespace tovik {

class Runtime;
class World;
class Graphic;
class Fonts;
class Collider2D;
class SceneObject;

// One canvas element in drawing order, with the opacity of its groups and whether it may take
// presses (no enclosing group stops them).
struct UiItem {
  Graphic* graphic;
  float alpha;
  bool blocksRaycasts;
};

// Canvas elements from back to front: canvases by sort order, each in scene order.
std::vector<UiItem> CollectUi(World& world);

// Draws a frame: the camera's background, world sprites, then the canvases. Both backends draw
// through this one path, so a headless screenshot shows what the window shows.
class Renderer {
 public:
  explicit Renderer(Runtime& rt);
  ~Renderer();
  void Draw(World& world);
  Fonts& GetFonts() { return *fonts_; }

 private:
  Runtime& rt_;
  std::unique_ptr<Fonts> fonts_;
};

}  // namespace tovik

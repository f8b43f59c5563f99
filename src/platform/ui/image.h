#pragma once

#include <memory>

#include "platform/ui/graphic.h"

namespace tovik {

class Sprite;

// A sprite (or, with none, a solid colour) filling its rectangle.
class Image : public Graphic {
 public:
  static void Describe(TypeBuilder<Image>& t);

  std::shared_ptr<const Sprite> sprite;
  bool preserveAspect = false;

  void Draw(DrawContext& ctx) override;
};

}  // namespace tovik

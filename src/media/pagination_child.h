#pragma once

#include <array>

#include "platform/core/types.h"
#include "platform/scene/component.h"
#include "platform/scene/lifetime.h"

namespace tovik {

class RectTransform;
template <class T>
class TypeBuilder;

// A page number under a strip of cards: lit (marker shown, white) while its card lies wholly
// inside the visible area, dimmed otherwise. Only the horizontal edges count.
class PaginationChild : public Component {
 public:
  static void Describe(TypeBuilder<PaginationChild>& t);

  static constexpr Color kInView{1, 1, 1, 1};
  static constexpr Color kOutOfView{137 / 255.f, 195 / 255.f, 233 / 255.f, 1};

  Ref<RectTransform> contentPosition;
  Ref<RectTransform> button;
  Ref<RectTransform> canvas;
  bool outofcanvas = false;
  std::array<Vec3, 4> corners{};
  std::array<Vec3, 4> canvascorners{};
  float leftedgecanvas = 0, rightedgecanvas = 0;
  float leftedgebutton = 0, rightedgebutton = 0;

  void Start() override;
  void Update() override;

  void CheckCorners();

 protected:
  virtual bool Ready() const { return true; }
};

// The page number the flash cards add at run time: it does nothing until it is given its card.
class PaginationChildNew : public PaginationChild {
 public:
  static void Describe(TypeBuilder<PaginationChildNew>& t);

  bool isinitialised = false;

  void Initialise() { isinitialised = true; }

 protected:
  bool Ready() const override { return isinitialised; }
};

}  // namespace tovik

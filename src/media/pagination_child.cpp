/*
 * Each frame this measures a card's left and right edges against those of the visible area and
 * switches the page number's marker and colour to match. Update first asks the virtual Ready, so
 * PaginationChildNew stays idle until Initialise has set its flag, while the base class runs from
 * its first frame.
 */
#include "media/pagination_child.h"

#include "platform/scene/registry.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace tovik {

void PaginationChild::Describe(TypeBuilder<PaginationChild>& t) {
  t.Field("contentPosition", &PaginationChild::contentPosition)
      .Field("button", &PaginationChild::button)
      .Field("canvas", &PaginationChild::canvas)
      .Field("outofcanvas", &PaginationChild::outofcanvas)
      .Field("leftedgecanvas", &PaginationChild::leftedgecanvas)
      .Field("rightedgecanvas", &PaginationChild::rightedgecanvas)
      .Field("leftedgebutton", &PaginationChild::leftedgebutton)
      .Field("rightedgebutton", &PaginationChild::rightedgebutton)
      .Op("CheckCorners", &PaginationChild::CheckCorners);
}
TOVIK_COMPONENT(PaginationChild);

void PaginationChildNew::Describe(TypeBuilder<PaginationChildNew>& t) {
  t.Base<PaginationChild>().Field("isinitialised", &PaginationChildNew::isinitialised).Op("Initialise", &PaginationChildNew::Initialise);
}
TOVIK_COMPONENT(PaginationChildNew);

void PaginationChild::Start() {
  corners = {};
  canvascorners = {};
}

// If either reference is missing, its corners keep their previous values. Corner 0 supplies the
// left edge and corner 3 the right.
void PaginationChild::CheckCorners() {
  if (const RectTransform* b = button.Get()) corners = b->WorldCorners();
  if (const RectTransform* c = canvas.Get()) canvascorners = c->WorldCorners();
  leftedgecanvas = canvascorners[0].x;
  rightedgecanvas = canvascorners[3].x;
  leftedgebutton = corners[0].x;
  rightedgebutton = corners[3].x;
}

void PaginationChild::Update() {
  if (!Ready()) return;
  // Without its card or area there is nothing to measure; the number keeps its last look.
  if (!button || !canvas) return;
  CheckCorners();
  // Touching edges count as inside. With an area from 0 to 1920, a card from 0 to 400 is in view,
  // and one from 1800 to 2000 is not.
  const bool inView = leftedgebutton >= leftedgecanvas && rightedgebutton <= rightedgecanvas;
  outofcanvas = !inView;
  SceneObject* self = Object();
  // Child 0 is the marker and child 1 holds the number's text; outofcanvas is already up to date
  // when either is missing.
  if (self->ChildCount() < 2) return;
  self->Child(0)->SetActive(inView);
  if (auto* number = self->Child(1)->Get<Text>()) number->color = inView ? kInView : kOutOfView;
}

}  // namespace tovik

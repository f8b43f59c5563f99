#include "platform/input/finger_selectable.h"

#include "platform/scene/registry.h"

namespace tovik {

void FingerSelectable::Describe(TypeBuilder<FingerSelectable>&) {}
TOVIK_COMPONENT(FingerSelectable);

bool FingerSelectable::IsSelected() const {
  for (auto& [_, f] : Service<Input>().Fingers())
    if (f.selectable == this) return true;
  return false;
}

std::vector<const Input::Finger*> FingerSelectable::SelectingFingers(FingerFilter filter) const {
  filter.requiredSelectable = this;
  return Service<Input>().GetFingers(filter);
}

Vec2 FingerSelectable::ScreenDelta(FingerFilter filter) const { return Input::ScreenDelta(SelectingFingers(filter)); }

}  // namespace tovik

/*
 * Registers the mask as a component with no fields to describe.
 */
#include "platform/ui/rect_mask.h"

#include "platform/scene/registry.h"

namespace tovik {

void RectMask::Describe(TypeBuilder<RectMask>&) {}
TOVIK_COMPONENT(RectMask);

}  // namespace tovik

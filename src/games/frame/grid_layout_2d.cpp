/*
 * Places the visible children afresh on each update from their order alone, so hidden or destroyed
 * ones leave no gap.
 */
#include "games/frame/grid_layout_2d.h"

#include <algorithm>
#include <vector>

#include "platform/scene/registry.h"
#include "platform/scene/scene_object.h"

namespace tovik {

void GridLayout2D::Describe(TypeBuilder<GridLayout2D>& t) {
  t.Field("columns", &GridLayout2D::columns).Field("spacing", &GridLayout2D::spacing);
}
TOVIK_COMPONENT(GridLayout2D);

void GridLayout2D::Update() {
  std::vector<SceneObject*> shown;
  for (const auto& c : Object()->Children())
    if (c->ActiveSelf() && !c->IsDestroyed()) shown.push_back(c.get());
  const int n = static_cast<int>(shown.size());
  if (n == 0) return;
  // At least 1, so the divisions below hold.
  const int cols = std::clamp(columns, 1, n);
  const int rows = (n + cols - 1) / cols;
  for (int i = 0; i < n; ++i) {
    const int row = i / cols, col = i % cols;
    const int inRow = std::min(cols, n - row * cols);
    const Vec3 p = shown[i]->LocalPosition();
    // Six children in 4 columns, spacing 3: child 4 has row 1 and inRow 2, so x = -1.5 and y =
    // -1.5.
    shown[i]->SetLocalPosition({(col - (inRow - 1) / 2.f) * spacing.x, ((rows - 1) / 2.f - row) * spacing.y, p.z});
  }
}

}  // namespace tovik

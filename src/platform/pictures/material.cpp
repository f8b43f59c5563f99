#include "platform/pictures/material.h"

namespace tovik {

Color Material::GetColor(const std::string& property) const {
  auto it = colors_.find(property);
  return it == colors_.end() ? Color{} : it->second;
}

Color Material::Multiplier() const {
  Color c;
  for (auto& [_, v] : colors_) c = c * v;
  return c;
}

}  // namespace tovik

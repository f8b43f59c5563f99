#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/core/types.h"

namespace tovik {

// A named set of colour properties shared by everything drawn with it; every property multiplies
// what it draws. Materials live for the whole run, so a change made in one scene is seen in the next.
class Material {
 public:
  explicit Material(std::string name) : name_(std::move(name)) {}
  const std::string& Name() const { return name_; }
  void SetColor(const std::string& property, Color c) { colors_[property] = c; }
  // White for a property never set.
  Color GetColor(const std::string& property) const;
  Color Multiplier() const;

 private:
  std::string name_;
  std::map<std::string, Color> colors_;
};

}  // namespace tovik

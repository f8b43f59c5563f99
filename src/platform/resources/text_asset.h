#pragma once

#include <string>

namespace tovik {

// A text asset loaded whole.
class TextAsset {
 public:
  TextAsset(std::string name, std::string text) : name_(std::move(name)), text_(std::move(text)) {}
  const std::string& Name() const { return name_; }
  const std::string& Text() const { return text_; }

 private:
  std::string name_, text_;
};

}  // namespace tovik

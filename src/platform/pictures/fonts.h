#pragma once

#include <SDL_ttf.h>

#include <filesystem>
#include <map>
#include <utility>

namespace tovik {

// Opened fonts by pixel size; the font file is looked up once.
class Fonts {
 public:
  explicit Fonts(std::filesystem::path contentRoot);
  ~Fonts();
  TTF_Font* Get(int pixelSize, bool bold);

 private:
  std::filesystem::path regular_, bold_;
  std::map<std::pair<int, bool>, TTF_Font*> open_;
  bool initialised_ = false;
  bool reported_ = false;
};

}  // namespace tovik

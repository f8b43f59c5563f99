#pragma once

#include <SDL_ttf.h>

#include <filesystem>
#include <map>
#include <string_view>
#include <tuple>

namespace tovik {

// Opened fonts by pixel size; the font files are looked up once. Andika draws every Latin text;
// a text in Chinese or Japanese letters (a grown-up's, translated) is drawn in Noto Sans CJK, in
// the Japanese or the Simplified Chinese forms of the characters.
class Fonts {
 public:
  explicit Fonts(std::filesystem::path contentRoot);
  ~Fonts();
  TTF_Font* Get(int pixelSize, bool bold, std::string_view text = {}, bool japanese = false);
  // True when `text` holds a character of the Chinese and Japanese scripts.
  static bool NeedsCjk(std::string_view text);

 private:
  enum Face { kAndika,
              kJapanese,
              kChinese };
  std::filesystem::path regular_, bold_, cjkRegular_, cjkBold_;
  std::map<std::tuple<int, bool, Face>, TTF_Font*> open_;
  bool initialised_ = false;
  bool reported_ = false;
};

}  // namespace tovik

#include "platform/pictures/fonts.h"

#include "platform/log/log.h"

namespace tovik {

namespace {
std::filesystem::path FirstRegularFile(std::initializer_list<std::filesystem::path> candidates) {
  for (auto& p : candidates) {
    std::error_code ec;
    // Not a FIFO or a device: the font library would wait on one, or read it forever.
    if (std::filesystem::is_regular_file(p, ec)) return p;
  }
  return {};
}
}  // namespace

Fonts::Fonts(std::filesystem::path contentRoot) {
  regular_ = FirstRegularFile({contentRoot / "Fonts/Andika-Regular.ttf", "/usr/share/fonts/truetype/andika/Andika-Regular.ttf"});
  bold_ = FirstRegularFile({contentRoot / "Fonts/Andika-Bold.ttf", "/usr/share/fonts/truetype/andika/Andika-Bold.ttf"});
  if (bold_.empty()) bold_ = regular_;
  initialised_ = TTF_WasInit() || TTF_Init() == 0;
}

Fonts::~Fonts() {
  for (auto& [_, f] : open_)
    if (f) TTF_CloseFont(f);
}

TTF_Font* Fonts::Get(int pixelSize, bool bold) {
  if (!initialised_ || pixelSize <= 0) return nullptr;
  auto key = std::make_pair(pixelSize, bold);
  if (auto it = open_.find(key); it != open_.end()) return it->second;
  const auto& path = bold ? bold_ : regular_;
  TTF_Font* f = path.empty() ? nullptr : TTF_OpenFont(path.c_str(), pixelSize);
  if (!f && !reported_) {
    reported_ = true;
    Log("Font not available: " + (path.empty() ? std::string("Andika-Regular.ttf") : path.string()));
  }
  open_[key] = f;
  return f;
}

}  // namespace tovik

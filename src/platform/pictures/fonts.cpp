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
  cjkRegular_ = FirstRegularFile({"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"});
  cjkBold_ = FirstRegularFile({"/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc"});
  if (cjkBold_.empty()) cjkBold_ = cjkRegular_;
  initialised_ = TTF_WasInit() || TTF_Init() == 0;
}

Fonts::~Fonts() {
  for (auto& [_, f] : open_)
    if (f) TTF_CloseFont(f);
}

bool Fonts::NeedsCjk(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2
                                     : lead < 0xF0   ? 3
                                                     : 4;
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (int k = 1; k < length && i + k < text.size(); ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    i += length;
    // Radicals, punctuation, kana and ideographs; compatibility ideographs; full-width forms.
    if ((c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF) || c >= 0x20000)
      return true;
  }
  return false;
}

TTF_Font* Fonts::Get(int pixelSize, bool bold, std::string_view text, bool japanese) {
  if (!initialised_ || pixelSize <= 0) return nullptr;
  const bool cjk = !text.empty() && !cjkRegular_.empty() && NeedsCjk(text);
  const Face face = !cjk ? kAndika : japanese ? kJapanese
                                              : kChinese;
  auto key = std::make_tuple(pixelSize, bold, face);
  if (auto it = open_.find(key); it != open_.end()) return it->second;
  const auto& path = !cjk ? (bold ? bold_ : regular_) : (bold ? cjkBold_ : cjkRegular_);
  // The collection's faces: 0 is Japanese, 2 Simplified Chinese.
  const long index = face == kChinese ? 2 : 0;
  TTF_Font* f = path.empty() ? nullptr : TTF_OpenFontIndex(path.c_str(), pixelSize, index);
  if (!f && !reported_) {
    reported_ = true;
    Log("Font not available: " + (path.empty() ? std::string("Andika-Regular.ttf") : path.string()));
  }
  open_[key] = f;
  return f;
}

}  // namespace tovik

#include "platform/ui/text.h"

#include <cmath>

#include "platform/pictures/draw_context.h"
#include "platform/pictures/drawn_copies.h"
#include "platform/pictures/fonts.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/translation.h"

namespace tovik {

void Text::Describe(TypeBuilder<Text>& t) {
  t.Base<Graphic>()
      .Field("text", &Text::text)
      .Field("fontSize", &Text::fontSize)
      .Field("align", &Text::align)
      .Field("bold", &Text::bold)
      .Field("fitWidth", &Text::fitWidth)
      .Field("translate", &Text::translate)
      .Field("shrinkToFit", &Text::shrinkToFit)
      .Op("SetText", &Text::SetText);
}
TOVIK_COMPONENT(Text);

Text::~Text() {
  if (texture_) SDL_DestroyTexture(texture_);
}

std::string Text::Shown() const { return translate ? Translate(text) : text; }

bool Text::Japanese() const { return translate && TranslationLanguage().starts_with("ja"); }

void Text::FitWidth() {
  RectTransform* rect = Object()->Rect();
  if (!fitWidth || !rect) return;
  float width = 0;
  const float unit = std::fabs(rect->ToScreen().sx);
  const std::string shown = Shown();
  if (!shown.empty() && unit > 0) {
    // Measured at the pixel size it is drawn at, so the row matches what shows.
    const int px = std::max(1, static_cast<int>(std::lround(fontSize * std::fabs(rect->ToScreen().sy))));
    int w = 0, h = 0;
    if (TTF_Font* font = Service<Fonts>().Get(px, bold, shown, Japanese()); font && TTF_SizeUTF8(font, shown.c_str(), &w, &h) == 0)
      width = static_cast<float>(w + 1) / unit;  // a pixel spare, so rounding never wraps it
  }
  if (std::fabs(rect->Size().x - width) > 0.001f) rect->SetSize({width, rect->Size().y});
}

void Text::Draw(DrawContext& ctx) {
  const RectTransform* rect = Object()->Rect();
  if (!rect || text.empty()) return;
  const std::string shown = Shown();
  const Color c = EffectiveColor(ctx);
  if (c.a <= 0) return;
  const Rect r = rect->ScreenRect();
  const float unit = rect->ToScreen().sy;  // pixels per reference unit here, scale included
  int px = std::max(1, static_cast<int>(std::lround(fontSize * std::fabs(unit))));
  const int wrap = std::max(1, static_cast<int>(r.w));
  if (shrinkToFit) {
    int w = 0, h = 0;
    TTF_Font* font = ctx.fonts.Get(px, bold, shown, Japanese());
    if (font && TTF_SizeUTF8(font, shown.c_str(), &w, &h) == 0 && w > wrap) px = std::max(1, px * wrap / w);
  }
  if (!texture_ || shown != renderedText_ || px != renderedPx_ || wrap != renderedWrap_ || bold != renderedBold_) {
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = nullptr;
    // The new texture may get the old one's address: make sure the change is drawn.
    ctx.changedInPlace = true;
    TTF_Font* font = ctx.fonts.Get(px, bold, shown, Japanese());
    if (!font) return;
    TTF_SetFontWrappedAlign(font, align == "right"  ? TTF_WRAPPED_ALIGN_RIGHT
                                  : align == "left" ? TTF_WRAPPED_ALIGN_LEFT
                                                    : TTF_WRAPPED_ALIGN_CENTER);
    SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(font, shown.c_str(), SDL_Color{255, 255, 255, 255}, wrap);
    if (!s) return;
    texture_ = MakeTexture(ctx.renderer, s);
    texW_ = s->w;
    texH_ = s->h;
    SDL_FreeSurface(s);
    renderedText_ = shown;
    renderedPx_ = px;
    renderedWrap_ = wrap;
    renderedBold_ = bold;
    if (!texture_) return;
  }
  Rect dst{r.x, r.y + (r.h - texH_) / 2, static_cast<float>(texW_), static_cast<float>(texH_)};
  if (align == "center") dst.x = r.x + (r.w - texW_) / 2;
  else if (align == "right")
    dst.x = r.x + r.w - texW_;
  DrawTexture(ctx, texture_, dst, c);
}

}  // namespace tovik

#pragma once

#include <string>

#include "platform/ui/graphic.h"

struct SDL_Texture;

namespace tovik {

// A line or block of text in Andika, the font made for early readers, wrapped to its rectangle.
// The picture is rendered again only when the text, the pixel size or the wrap width changes;
// colour is applied when drawing.
class Text : public Graphic {
 public:
  static void Describe(TypeBuilder<Text>& t);
  ~Text() override;

  std::string text;
  float fontSize = 48;           // reference units
  std::string align = "center";  // "left", "center", "right"
  bool bold = false;
  // The rectangle's width follows the text, so a row of words can be laid out side by side.
  bool fitWidth = false;
  // A text for the grown-ups, shown in their language (see translation.h); the child's stay English.
  bool translate = false;
  // A line that would not fit its rectangle's width is drawn smaller until it does (translations
  // run longer than the English a layout was made for).
  bool shrinkToFit = false;

  // Scene files bind buttons and completions to this to change a label by name.
  void SetText(std::string value) { text = std::move(value); }
  void Draw(DrawContext& ctx) override;
  // Layout step: with `fitWidth`, sets the rectangle's width to the text's, in its own units.
  void FitWidth();
  // The text as it is shown: translated where `translate` asks for it.
  std::string Shown() const;

 private:
  // A translated text in Japanese is drawn in the Japanese forms of the characters it shares with Chinese.
  bool Japanese() const;

  SDL_Texture* texture_ = nullptr;
  std::string renderedText_;
  int renderedPx_ = 0;
  int renderedWrap_ = 0;
  bool renderedBold_ = false;
  int texW_ = 0, texH_ = 0;
};

}  // namespace tovik

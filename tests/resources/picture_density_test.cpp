#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/pictures/png_file.h"
#include "platform/pictures/sprite.h"
#include "platform/resources/resources.h"
#include "support/test_runtime.h"

namespace tovik {
namespace {

using testing::TempDir;
using testing::TestRuntime;

// A picture of one colour; with `dot`, only its bottom-right pixel is opaque.
void Png(const std::filesystem::path& file, int w, int h, SDL_Color c, bool dot = false) {
  std::filesystem::create_directories(file.parent_path());
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, c.r, c.g, c.b, dot ? 0 : 255));
  if (dot) {
    SDL_Rect corner{w - 1, h - 1, 1, 1};
    SDL_FillRect(s, &corner, SDL_MapRGBA(s->format, c.r, c.g, c.b, 255));
  }
  std::string error;
  EXPECT_TRUE(WritePng(s, file, error)) << error;
  SDL_FreeSurface(s);
}

constexpr SDL_Color kOrdinary{220, 30, 30, 255}, kDense{30, 200, 60, 255};

std::filesystem::path Dense(const TempDir& dir) { return dir.Path() / Resources::kDenseFolder; }

TEST(PictureDensity, TheScreensHeightPicksTheSetNearestItsScale) {
  const struct {
    int height, density;
  } cases[] = {{540, 1}, {720, 1}, {1080, 1}, {1440, 1}, {1527, 1}, {1600, 2}, {2160, 2}, {4320, 2}};
  for (const auto& c : cases) EXPECT_EQ(Resources::PictureDensityFor(c.height), c.density) << c.height;
}

TEST(PictureDensity, TheDenseSetLoadsInPlaceOfTheOrdinaryOneAtTheSameSize) {
  TempDir dir;
  Png(dir.Path() / "Words/Sun.png", 20, 10, kOrdinary);
  Png(Dense(dir) / "Words/Sun.png", 40, 20, kDense);
  Png(dir.Path() / "Words/Moon.png", 6, 6, kOrdinary);  // no dense copy
  Png(dir.Path() / "Games/Sky/Sun.png", 20, 10, kOrdinary);
  Png(Dense(dir) / "Games/Sky/Sun.png", 40, 20, kDense);
  Resources r(dir.Path());
  auto ordinary = r.LoadSprite("Words/Sun");
  ASSERT_NE(ordinary, nullptr);
  EXPECT_EQ(ordinary->Density(), 1);

  r.SetPictureDensity(2);
  const struct {
    const char* path;
    int width, height, pixelWidth, density;
  } cases[] = {{"Words/Sun", 20, 10, 40, 2}, {"Words/Moon", 6, 6, 6, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto s = r.LoadSprite(c.path);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Name(), c.path) << "one resource path, whichever set it comes from";
    EXPECT_EQ(s->Width(), c.width);
    EXPECT_EQ(s->Height(), c.height);
    EXPECT_EQ(s->PixelWidth(), c.pixelWidth);
    EXPECT_EQ(s->Density(), c.density);
  }
  EXPECT_NE(r.LoadSprite("Words/Sun"), ordinary) << "the picture still shown does not stand in for the dense one";
  const auto folder = r.LoadSprites("Games/Sky");
  ASSERT_EQ(folder.size(), 1u);
  EXPECT_EQ(folder[0]->Density(), 2);

  r.SetPictureDensity(1);
  EXPECT_EQ(r.LoadSprite("Words/Sun")->Density(), 1) << "back to the ordinary set";
}

// Colliders and outlines read opacity at the laid-out size: a dense picture answers there as its
// ordinary copy does, from the most opaque of its pixels.
TEST(PictureDensity, OpacityIsReadAtTheLaidOutSize) {
  TempDir dir;
  Png(Dense(dir) / "Dot.png", 8, 8, kDense, true);
  Png(dir.Path() / "Dot.png", 4, 4, kDense, true);
  Resources r(dir.Path());
  r.SetPictureDensity(2);
  auto dot = r.LoadSprite("Dot");
  ASSERT_NE(dot, nullptr);
  ASSERT_EQ(dot->Density(), 2);
  EXPECT_EQ(dot->AlphaAt(3, 3), 255);
  EXPECT_EQ(dot->AlphaAt(2, 3), 0);
  EXPECT_EQ(dot->AlphaAt(0, 0), 0);
  EXPECT_EQ(dot->AlphaAt(4, 4), 0) << "outside the laid-out size";
}

// A world sprite and a canvas image show the dense set on a 4K screen, the ordinary one at
// 1080p, covering twice the pixels each way at 4K: the layout is the same.
TEST(PictureDensity, EachScreenShowsTheSetThatFitsIt) {
  TempDir dir;
  Png(dir.Path() / "Pictures/Ball.png", 200, 100, kOrdinary);
  Png(Dense(dir) / "Pictures/Ball.png", 400, 200, kOrdinary);
  Png(dir.Path() / "Pictures/Card.png", 50, 50, kOrdinary);
  Png(Dense(dir) / "Pictures/Card.png", 100, 100, kDense);
  std::filesystem::create_directories(dir.Path() / "scenes");
  std::ofstream(dir.Path() / "scenes/Show.json") << R"({"objects": [
    {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10],
     "components": [{"type": "Camera", "orthographicSize": 5.4, "backgroundColor": [0, 0, 0, 1]}]},
    {"name": "Ball", "position": [-4, 0, 0], "components": [{"type": "SpriteRenderer", "sprite": "Pictures/Ball"}]},
    {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
      {"name": "Card", "rect": {"pos": [400, 0], "size": [300, 300]}, "components": [{"type": "Image", "sprite": "Pictures/Card"}]}]}]})";
  struct Seen {
    int ballWidth = 0, cardWidth = 0;
    uint32_t card = 0;
  };
  const auto look = [&](int w, int h) {
    TestRuntime app(dir.Path(), w, h);
    EXPECT_TRUE(app.rt.LoadSceneNow("Show"));
    app.rt.RunFrame();
    Seen seen;
    const int y = h / 2;
    for (int x = 0; x < w / 2; ++x) seen.ballWidth += (app.backend.PixelAt(x, y) >> 24) > 128;
    for (int x = w / 2; x < w; ++x) {
      const uint32_t p = app.backend.PixelAt(x, y);
      seen.cardWidth += (p >> 24) > 128 || ((p >> 16) & 255) > 128;
    }
    seen.card = app.backend.PixelAt(w / 2 + w * 400 / 1920, y);
    return seen;
  };
  const Seen hd = look(1920, 1080), uhd = look(3840, 2160);
  EXPECT_EQ(hd.ballWidth, 200);
  EXPECT_EQ(uhd.ballWidth, 400);
  EXPECT_EQ(hd.cardWidth, 300);
  EXPECT_EQ(uhd.cardWidth, 600);
  EXPECT_EQ(hd.card >> 24, kOrdinary.r) << "1080p: the ordinary card";
  EXPECT_EQ(uhd.card >> 24, kDense.r) << "4K: the dense card";
}

}  // namespace
}  // namespace tovik

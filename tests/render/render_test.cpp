#include <gtest/gtest.h>

#include <SDL.h>
#include <png.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>
#include <vector>

#include "platform/backend/sdl/app_icon.h"
#include "platform/backend/sdl/window_backend.h"
#include "platform/log/log.h"
#include "platform/pictures/drawn_copies.h"
#include "platform/pictures/png_file.h"
#include "platform/render/renderer.h"
#include "platform/render/sprite_renderer.h"
#include "platform/pictures/material.h"
#include "platform/pictures/png_decoder.h"
#include "platform/resources/resources.h"
#include "platform/pictures/sprite.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/pulse.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "support/test_runtime.h"

namespace tovik {
namespace {

using testing::TestRuntime;

struct Rgb {
  int r, g, b;
};

Rgb At(const TestRuntime& app, int x, int y) {
  const uint32_t p = app.backend.PixelAt(x, y);
  return {static_cast<int>(p >> 24), static_cast<int>((p >> 16) & 255), static_cast<int>((p >> 8) & 255)};
}

void ExpectNear(Rgb got, Rgb want, int tolerance, const char* what) {
  EXPECT_NEAR(got.r, want.r, tolerance) << what;
  EXPECT_NEAR(got.g, want.g, tolerance) << what;
  EXPECT_NEAR(got.b, want.b, tolerance) << what;
}

// An RGBA32 copy of a PNG, or null.
SDL_Surface* LoadRgba(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  std::string error;
  return DecodePng(bytes.str(), error);
}

// Share of pixels whose colour differs from the headless frame by more than `tolerance` in any
// channel; 1 when the sizes differ.
double MismatchShare(const TestRuntime& app, SDL_Surface* image, int tolerance) {
  if (!image || image->w != app.backend.Width() || image->h != app.backend.Height()) return 1;
  long bad = 0;
  for (int y = 0; y < image->h; ++y)
    for (int x = 0; x < image->w; ++x) {
      const auto* p = static_cast<const Uint8*>(image->pixels) + y * image->pitch + x * 4;
      const Rgb h = At(app, x, y);
      if (std::abs(p[0] - h.r) > tolerance || std::abs(p[1] - h.g) > tolerance || std::abs(p[2] - h.b) > tolerance) ++bad;
    }
  return static_cast<double>(bad) / (image->w * image->h);
}

TEST(ScreenshotTest, FixtureSceneShowsWhatItDescribes) {
  TestRuntime app(480, 270, "Fixture");
  app.rt.RunFrame();
  // Sky from the camera; the ball (world, 2 units wide at scale 2 = 100 px); the panel with 80%
  // pink over the sky; the square button; white title text.
  ExpectNear(At(app, 5, 5), {153, 217, 255}, 2, "sky");
  ExpectNear(At(app, 140, 135), {255, 200, 0}, 2, "ball centre");
  ExpectNear(At(app, 100, 60), {153, 217, 255}, 2, "ball's transparent corner");
  ExpectNear(At(app, 300, 175), {235, 125, 153}, 3, "panel");
  ExpectNear(At(app, 340, 155), {40, 160, 60}, 2, "square");
  int white = 0;
  for (int y = 95; y < 125; ++y)
    for (int x = 280; x < 400; ++x) {
      const Rgb p = At(app, x, y);
      white += p.r > 240 && p.g > 240 && p.b > 240;
    }
  EXPECT_GT(white, 150) << "title text";

  // The whole picture against the reference taken from the software renderer.
  SDL_Surface* ref = LoadRgba(TOVIK_TEST_FIXTURES "/render/Fixture_480x270.png");
  ASSERT_NE(ref, nullptr);
  EXPECT_LT(MismatchShare(app, ref, 8), 0.005);
  SDL_FreeSurface(ref);
}

TEST(ScreenshotTest, MaterialColourMultipliesWhatItDraws) {
  TestRuntime app(480, 270, "Fixture");
  auto material = app.rt.GetResources().GetMaterial("Lion");
  app.Find("Ball")->Get<SpriteRenderer>()->material = material;
  app.Find("Canvas/Panel/Square")->Get<Image>()->material = material;
  material->SetColor("_CustomColorMultiplier", {0.4f, 0.4f, 0.4f, 1});
  app.rt.RunFrame();
  ExpectNear(At(app, 140, 135), {102, 80, 0}, 2, "dimmed ball");
  ExpectNear(At(app, 340, 155), {16, 64, 24}, 2, "dimmed square");
  material->SetColor("_CustomColorMultiplier", {1, 1, 1, 0});
  app.rt.RunFrame();
  ExpectNear(At(app, 140, 135), {153, 217, 255}, 2, "invisible ball shows the sky");
}

TEST(ScreenshotTest, MasksClipWhatLiesOutsideThem) {
  TestRuntime app(960, 540, "ButtonFixture");
  app.rt.RunFrame();
  // The strip spans x 230..730 here; its cards run on far to the right, hidden by its mask.
  ExpectNear(At(app, 330, 445), {255, 255, 255}, 1, "first card");
  ExpectNear(At(app, 725, 445), {255, 255, 255}, 1, "card at the strip's right edge");
  ExpectNear(At(app, 760, 445), {0, 0, 0}, 1, "card beyond the mask");
}

// A software renderer on its own surface, as the headless backend has one.
struct SoftwareTarget {
  SoftwareTarget(int w, int h, Uint32 format = SDL_PIXELFORMAT_RGBA32)
      : surface(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, format)) {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    renderer = SDL_CreateSoftwareRenderer(surface);
  }
  ~SoftwareTarget() {
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
  }
  // A backdrop of stripes, so that blending shows, then the commands drawn as the renderer does.
  void Draw(const std::vector<DrawCommand>& commands) {
    for (int x = 0; x < surface->w; x += 8) {
      SDL_SetRenderDrawColor(renderer, x % 16 ? 30 : 220, 90, 160, 255);
      const SDL_Rect stripe{x, 0, 8, surface->h};
      SDL_RenderFillRect(renderer, &stripe);
    }
    for (const DrawCommand& c : commands) {
      SDL_RenderSetClipRect(renderer, c.clip.w > 0 ? &c.clip : nullptr);
      SDL_SetTextureColorMod(c.texture, c.r, c.g, c.b);
      SDL_SetTextureAlphaMod(c.texture, c.a);
      SDL_SetTextureBlendMode(c.texture, c.opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
      SDL_RenderCopyF(renderer, c.texture, nullptr, &c.dst);
    }
    SDL_RenderSetClipRect(renderer, nullptr);
  }
  // Largest difference of any channel of any pixel, inside `area` or outside it, from another
  // target's picture; the unused byte of a format without alpha is no channel.
  int Difference(const SoftwareTarget& other, SDL_Rect area, bool inside = true) const {
    const int channels = SDL_ISPIXELFORMAT_ALPHA(surface->format->format) ? 4 : 3;
    int worst = 0;
    for (int y = 0; y < surface->h; ++y) {
      const auto* p = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch;
      const auto* q = static_cast<const Uint8*>(other.surface->pixels) + y * other.surface->pitch;
      for (int x = 0; x < surface->w; ++x) {
        const SDL_Point at{x, y};
        if (static_cast<bool>(SDL_PointInRect(&at, &area)) != inside) continue;
        for (int i = x * 4; i < x * 4 + channels; ++i) worst = std::max(worst, std::abs(p[i] - q[i]));
      }
    }
    return worst;
  }
  int Difference(const SoftwareTarget& other) const { return Difference(other, {0, 0, surface->w, surface->h}); }
  SDL_Surface* surface;
  SDL_Renderer* renderer = nullptr;
};

// A picture with colour and opacity changing across it, so that any resampling shows.
SDL_Surface* GradientPicture(int w, int h, bool opaque) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      auto* p = static_cast<Uint8*>(s->pixels) + y * s->pitch + x * 4;
      p[0] = static_cast<Uint8>(x * 255 / w), p[1] = static_cast<Uint8>(y * 255 / h), p[2] = static_cast<Uint8>((x ^ y) * 7);
      p[3] = opaque ? 255 : static_cast<Uint8>(std::min(255, (x + y) * 255 / (w + h / 2)));
    }
  return s;
}

// A picture drawn in SIMD rows, blended or copied, into an output of its byte order or of red and
// blue swapped, lands where SDL's software renderer puts it, with SDL's colours, only inside its
// clip; other formats are left to SDL.
TEST(DrawnCopiesTest, DrawingInRowsDrawsWhatSdlDraws) {
  struct Case {
    const char* what;
    SDL_FRect dst;
    SDL_Rect clip;
    bool opaque = false;
    Uint32 out = SDL_PIXELFORMAT_RGBA32;
  };
  const Case cases[] = {
      {"whole pixels", {10, 6, 60, 40}, {0, 0, 160, 90}},
      {"fractional corner", {10.6f, 5.5f, 60, 40}, {0, 0, 160, 90}},
      {"partly off the screen", {-20.25f, 70.75f, 60, 40}, {0, 0, 160, 90}},
      {"clipped", {10, 6, 60, 40}, {25, 12, 30, 17}},
      {"copied", {10.6f, 5.5f, 60, 40}, {25, 12, 30, 17}, true},
      {"a window's bytes", {10.6f, 5.5f, 60, 40}, {25, 12, 30, 17}, false, SDL_PIXELFORMAT_RGB888},
      {"a window's bytes, copied", {-20.25f, 70.75f, 60, 40}, {0, 0, 160, 90}, true, SDL_PIXELFORMAT_RGB888},
  };
  SDL_Surface* s = GradientPicture(60, 40, false);
  for (const Case& c : cases) {
    SoftwareTarget sdl(160, 90, c.out), rows(160, 90, c.out);
    SDL_Texture* bySdl = MakeTexture(sdl.renderer, s);
    SDL_Texture* byRows = MakeTexture(rows.renderer, s);
    DrawCommand cmd;
    cmd.texture = bySdl;
    cmd.dst = c.dst;
    cmd.clip = c.clip;
    cmd.opaque = c.opaque;
    sdl.Draw({cmd});
    rows.Draw({});
    SDL_RenderFlush(rows.renderer);
    const SDL_Rect dst{static_cast<int>(c.dst.x), static_cast<int>(c.dst.y), 60, 40};
    ASSERT_TRUE(DrawInto(rows.surface, byRows, dst, c.clip, !c.opaque)) << c.what;
    EXPECT_LE(rows.Difference(sdl, {0, 0, 160, 90}), 3) << c.what;  // rounding; a pixel off shows as 190
    SDL_DestroyTexture(bySdl);
    SDL_DestroyTexture(byRows);
  }
  SDL_Surface* other = SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 32, SDL_PIXELFORMAT_RGBA8888);
  SoftwareTarget target(16, 16);
  SDL_Texture* t = MakeTexture(target.renderer, s);
  EXPECT_FALSE(DrawInto(other, t, {0, 0, 60, 40}, {0, 0, 16, 16}, true));
  EXPECT_FALSE(DrawInto(target.surface, t, {0, 0, 30, 20}, {0, 0, 16, 16}, true)) << "scaled";
  SDL_DestroyTexture(t);
  SDL_FreeSurface(other);
  SDL_FreeSurface(s);
}

TEST(DrawnCopiesTest, ACopyDrawsWhatSdlDrawsFromThePictureItself) {
  struct Case {
    const char* what;
    SDL_FRect dst;
    Uint8 r, g, b, a;
    bool opaque;
    SDL_Rect clip;
    int tolerance;  // tinted pictures are blended by SDL's plain loop, which rounds differently
  };
  const std::vector<Case> cases = {
      {"smaller", {10.6f, 7.3f, 140.8f, 93.9f}, 255, 255, 255, 255, false, {}, 0},
      {"opaque, smaller", {20.f, 20.f, 133.3f, 77.7f}, 255, 255, 255, 255, true, {}, 0},
      {"partly off screen", {-40.5f, 100.2f, 150.f, 120.f}, 255, 255, 255, 255, false, {}, 0},
      {"faded, smaller", {0.8f, 0.f, 178.4f, 110.f}, 255, 255, 255, 153, false, {}, 2},
      {"tinted, own size", {31.5f, 28.3f, 200.f, 120.f}, 51, 59, 94, 255, false, {}, 2},
      {"tinted and faded opaque", {5.f, 5.f, 150.f, 90.f}, 200, 100, 50, 217, true, {}, 2},
  };
  for (const Case& c : cases) {
    SoftwareTarget direct(320, 180), copied(320, 180);
    SDL_Surface* picture = GradientPicture(200, 120, c.opaque);
    SDL_Texture* a = MakeTexture(direct.renderer, picture);
    SDL_Texture* b = MakeTexture(copied.renderer, picture);
    SDL_FreeSurface(picture);
    DrawCommand cmd;
    cmd.dst = c.dst;
    cmd.clip = c.clip;
    cmd.r = c.r, cmd.g = c.g, cmd.b = c.b, cmd.a = c.a;
    cmd.opaque = c.opaque && c.a == 255;
    cmd.texture = a;
    direct.Draw({cmd});
    DrawnCopies copies;
    cmd.texture = b;
    std::vector<DrawCommand> out;
    copies.Substitute(copied.renderer, {cmd}, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NE(out[0].texture, b) << c.what << ": drawn from a copy";
    EXPECT_EQ(copies.Held(), 1u) << c.what;
    copied.Draw(out);
    EXPECT_LE(direct.Difference(copied), c.tolerance) << c.what;

    // A sprite's copy is made from its decoded pixels: it never needs a texture of its own size.
    SoftwareTarget fromSprite(320, 180);
    const Sprite sprite("Gradient", GradientPicture(200, 120, c.opaque));
    DrawCommand bySprite = cmd;
    bySprite.texture = nullptr;
    bySprite.sprite = &sprite;
    bySprite.serial = sprite.Serial();
    DrawnCopies spriteCopies;
    spriteCopies.Substitute(fromSprite.renderer, {bySprite}, out);
    ASSERT_NE(out[0].texture, nullptr) << c.what;
    fromSprite.Draw(out);
    EXPECT_EQ(fromSprite.Difference(copied), 0) << c.what << ", from a sprite";
    EXPECT_NE(sprite.Pixels(), nullptr) << c.what << ": no texture was made of the whole picture";
  }
}

TEST(DrawnCopiesTest, AMaskHidesPartOfACopyWithoutMovingIt) {
  // SDL scales only the part of a picture that a clip leaves, which shifts its samples by up to
  // a pixel; a copy is clipped after scaling, so what shows is what shows unmasked.
  SoftwareTarget unmasked(320, 180), masked(320, 180), backdrop(320, 180);
  SDL_Surface* picture = GradientPicture(200, 120, false);
  DrawCommand cmd;
  cmd.texture = MakeTexture(unmasked.renderer, picture);
  cmd.dst = {10.f, 10.f, 160.f, 96.f};
  unmasked.Draw({cmd});
  backdrop.Draw({});
  cmd.texture = MakeTexture(masked.renderer, picture);
  SDL_FreeSurface(picture);
  cmd.clip = {40, 30, 60, 40};
  DrawnCopies copies;
  std::vector<DrawCommand> out;
  copies.Substitute(masked.renderer, {cmd}, out);
  masked.Draw(out);
  EXPECT_EQ(masked.Difference(unmasked, cmd.clip), 0);
  EXPECT_EQ(masked.Difference(backdrop, cmd.clip, false), 0);
}

TEST(DrawnCopiesTest, CopiesFollowThePictureAndGoWhenNotDrawn) {
  SoftwareTarget target(160, 90);
  DrawnCopies copies;
  std::vector<DrawCommand> out;
  DrawCommand cmd;
  cmd.dst = {0, 0, 100, 60};
  auto centre = [&] {
    target.Draw(out);
    const auto* p = static_cast<const Uint8*>(target.surface->pixels) + 30 * target.surface->pitch + 50 * 4;
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  // Pictures made and freed one after another often get the same address; each copy must still
  // show its own picture.
  for (Uint8 shade : {40, 200, 120}) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 200, 120, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, shade, 255 - shade, shade / 2, 255));
    cmd.texture = MakeTexture(target.renderer, s);
    SDL_FreeSurface(s);
    copies.Substitute(target.renderer, {cmd}, out);
    EXPECT_EQ(centre(), (std::array<int, 3>{shade, 255 - shade, shade / 2}));
    // The earlier picture's copy went with it; drawn again, the picture keeps its copy.
    EXPECT_EQ(copies.Held(), 1u);
    SDL_Texture* copy = out[0].texture;
    copies.Substitute(target.renderer, {cmd}, out);
    EXPECT_EQ(out[0].texture, copy);
    SDL_DestroyTexture(cmd.texture);
  }
  copies.Substitute(target.renderer, {}, out);
  EXPECT_EQ(copies.Held(), 0u);

  // Drawn at its own size and untinted, or from a texture it cannot read, it is drawn from the
  // picture itself; drawn larger than it is and blended, from a copy of the size it is drawn at.
  SDL_Surface* s = GradientPicture(100, 60, false);
  cmd.texture = MakeTexture(target.renderer, s);
  SDL_Texture* plain = SDL_CreateTextureFromSurface(target.renderer, s);
  SDL_FreeSurface(s);
  DrawCommand unreadable = cmd, larger = cmd;
  unreadable.texture = plain;
  unreadable.dst = {10, 10, 33, 20};
  larger.dst = {0, 0, 150.5f, 61};
  larger.a = 128;
  copies.Substitute(target.renderer, {cmd, unreadable, larger}, out);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].texture, cmd.texture);
  EXPECT_EQ(out[1].texture, plain);
  ASSERT_NE(out[2].texture, cmd.texture);
  int w = 0, h = 0;
  SDL_QueryTexture(out[2].texture, nullptr, nullptr, &w, &h);
  EXPECT_EQ(w, 150);
  EXPECT_EQ(h, 61);
  EXPECT_EQ(copies.Held(), 1u);
  SDL_DestroyTexture(cmd.texture);
  SDL_DestroyTexture(plain);
}

// A picture from a file drawn only through copies lets its own pixels go once its copy is made;
// drawn at another size it reads its file again, the same picture, and lets it go again; read a
// second time it keeps it. A file gone by then draws nothing and says so once.
TEST(DrawnCopiesTest, APictureDrawnOnlyThroughCopiesLetsItsOwnPixelsGo) {
  testing::TempDir dir;
  SDL_Surface* gradient = GradientPicture(200, 120, false);
  std::string error;
  bool written = true;
  for (const char* name : {"Grad.png", "Gone.png"}) written = written && WritePng(gradient, dir.Path() / name, error);
  const Sprite inMemory("InMemory", SDL_DuplicateSurface(gradient));  // has no file to read again
  SDL_FreeSurface(gradient);
  ASSERT_TRUE(written) << error;
  Resources res(dir.Path());
  LogCapture log;
  const auto grad = res.LoadSprite("Grad"), gone = res.LoadSprite("Gone");
  ASSERT_TRUE(grad && gone);
  auto command = [](const Sprite& s, SDL_FRect dst) {
    DrawCommand c;
    c.sprite = &s;
    c.serial = s.Serial();
    c.dst = dst;
    return c;
  };
  SoftwareTarget target(320, 180), reference(320, 180), backdrop(320, 180);
  backdrop.Draw({});
  DrawnCopies copies, referenceCopies;
  std::vector<DrawCommand> out, referenceOut;
  struct Step {
    SDL_FRect dst;
    Uint8 a;
    bool holds;
  };
  for (const Step& step : {Step{{10, 10, 150, 90}, 255, false}, Step{{5, 20, 100, 60}, 153, false}, Step{{10, 10, 150, 90}, 255, true},
                           Step{{5, 20, 100, 60}, 153, true}}) {
    DrawCommand c = command(*grad, step.dst), r = command(inMemory, step.dst);
    c.a = r.a = step.a;
    copies.Substitute(target.renderer, {c}, out);
    target.Draw(out);
    referenceCopies.Substitute(reference.renderer, {r}, referenceOut);
    reference.Draw(referenceOut);
    EXPECT_EQ(target.Difference(reference), 0) << step.dst.w;
    EXPECT_EQ(grad->HoldsPixels(), step.holds) << step.dst.w;
  }
  EXPECT_TRUE(inMemory.HoldsPixels());

  copies.Substitute(target.renderer, {command(*gone, {10, 10, 150, 90})}, out);
  EXPECT_FALSE(gone->HoldsPixels());
  std::filesystem::remove(dir.Path() / "Gone.png");
  copies.Substitute(target.renderer, {command(*gone, {5, 20, 100, 60})}, out);
  target.Draw(out);
  EXPECT_EQ(target.Difference(backdrop), 0) << "it draws nothing";
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_NE(log.Lines()[0].find("Gone"), std::string::npos);
}

// Large pictures are read for their copies one at a time, beside the small ones: every copy of a
// frame that reads several of each is still made, and is the picture.
TEST(DrawnCopiesTest, AFrameReadingSeveralLargePicturesCopiesThemAll) {
  testing::TempDir dir;
  Resources res(dir.Path());
  std::vector<std::shared_ptr<const Sprite>> fromFiles;
  std::vector<std::unique_ptr<const Sprite>> inMemory;
  const std::vector<std::pair<int, int>> sizes = {{900, 800}, {200, 150}, {800, 900}, {160, 120}, {1000, 700}, {180, 100}};
  for (size_t i = 0; i < sizes.size(); ++i) {
    SDL_Surface* picture = GradientPicture(sizes[i].first, sizes[i].second, i % 2 == 0);
    std::string error;
    EXPECT_TRUE(WritePng(picture, dir.Path() / ("P" + std::to_string(i) + ".png"), error)) << error;
    inMemory.push_back(std::make_unique<const Sprite>("M", picture));
    fromFiles.push_back(res.LoadSprite("P" + std::to_string(i)));
    ASSERT_NE(fromFiles.back(), nullptr);
  }
  SoftwareTarget target(320, 180), reference(320, 180);
  DrawnCopies copies, referenceCopies;
  std::vector<DrawCommand> commands, referenceCommands, out;
  for (size_t i = 0; i < sizes.size(); ++i) {
    DrawCommand c;
    c.dst = {static_cast<float>(i % 3) * 100, static_cast<float>(i / 3) * 90, 90.5f, 80.5f};
    c.a = 230;
    c.sprite = fromFiles[i].get();
    c.serial = c.sprite->Serial();
    commands.push_back(c);
    c.sprite = inMemory[i].get();
    c.serial = c.sprite->Serial();
    referenceCommands.push_back(c);
  }
  copies.Substitute(target.renderer, commands, out);
  EXPECT_EQ(copies.Held(), sizes.size());
  target.Draw(out);
  referenceCopies.Substitute(reference.renderer, referenceCommands, out);
  reference.Draw(out);
  EXPECT_EQ(target.Difference(reference), 0);
  for (const auto& s : fromFiles) EXPECT_FALSE(s->HoldsPixels());
}

// A scene "Covered": a world picture Pics/Under, and over it a full-screen background Pics/Back on
// the canvas, followed by `moreOnCanvas` (more canvas children, each after a comma).
void WriteCoveredScene(const std::filesystem::path& root, const std::string& moreOnCanvas = "") {
  std::ofstream(root / "scenes/Covered.json") << R"({"objects": [
    {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10],
     "components": [{"type": "Camera", "orthographicSize": 5.4}]},
    {"name": "Under", "scale": [10, 10, 1], "components": [{"type": "SpriteRenderer", "sprite": "Pics/Under"}]},
    {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
      {"name": "Back", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]},
       "components": [{"type": "Image", "sprite": "Pics/Back"}]})"
                                              << moreOnCanvas << "]}]}";
}

// Runs one frame and gives back every pixel of it.
std::vector<uint32_t> FramePixels(TestRuntime& app) {
  app.rt.RunFrame();
  std::vector<uint32_t> pixels;
  for (int y = 0; y < app.backend.Height(); ++y)
    for (int x = 0; x < app.backend.Width(); ++x) pixels.push_back(app.backend.PixelAt(x, y));
  return pixels;
}

// Pictures are decoded when they first show: a hidden panel's, and a world picture that an opaque
// background drawn over the whole screen covers, cost no memory until then, and the frame is the
// same as if the covered picture had been drawn.
TEST(ScreenshotTest, PicturesAreDecodedOnlyOnceTheyShow) {
  testing::TempDir dir;
  std::filesystem::create_directories(dir.Path() / "Pics");
  std::filesystem::create_directories(dir.Path() / "scenes");
  for (auto [name, w, h, opaque] : {std::tuple{"Back", 64, 36, true}, {"Panel", 40, 40, false}, {"Under", 60, 60, false}}) {
    SDL_Surface* s = GradientPicture(w, h, opaque);
    std::string error;
    ASSERT_TRUE(WritePng(s, dir.Path() / "Pics" / (std::string(name) + ".png"), error)) << error;
    SDL_FreeSurface(s);
  }
  WriteCoveredScene(dir.Path(), R"(,
      {"name": "Panel", "active": false, "rect": {"pos": [0, 0], "size": [600, 600]},
       "components": [{"type": "Image", "sprite": "Pics/Panel"}]})");
  TestRuntime app(dir.Path(), 320, 180);
  ASSERT_TRUE(app.rt.LoadSceneNow("Covered"));
  Resources& res = app.rt.GetResources();
  const auto back = res.LoadSprite("Pics/Back"), panel = res.LoadSprite("Pics/Panel"), under = res.LoadSprite("Pics/Under");
  ASSERT_TRUE(back && panel && under);
  auto frame = [&] { return FramePixels(app); };
  const std::vector<uint32_t> covered = frame();
  EXPECT_TRUE(back->Decoded());
  EXPECT_FALSE(under->Decoded()) << "covered by an opaque background";
  EXPECT_FALSE(panel->Decoded()) << "hidden";
  app.Find("Under")->SetActive(false);
  EXPECT_EQ(frame(), covered) << "what the background covers never showed";

  app.Find("Under")->SetActive(true);
  app.Find("Canvas/Back")->Get<Image>()->color.a = 0.5f;
  const std::vector<uint32_t> seeThrough = frame();
  EXPECT_TRUE(under->Decoded()) << "a faded background covers nothing";
  app.Find("Under")->SetActive(false);
  const std::vector<uint32_t> faded = frame();
  EXPECT_NE(faded, seeThrough) << "the picture under it showed";

  app.Find("Canvas/Panel")->SetActive(true);
  EXPECT_NE(frame(), faded);
  EXPECT_TRUE(panel->Decoded());
}

// A PNG of one colour without an alpha channel: its header alone says it is opaque.
void WriteRgbPng(const std::filesystem::path& file, int w, int h, Rgb colour) {
  FILE* f = std::fopen(file.c_str(), "wb");
  ASSERT_TRUE(f);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row;
  for (int x = 0; x < w; ++x) row.insert(row.end(), {png_byte(colour.r), png_byte(colour.g), png_byte(colour.b)});
  for (int y = 0; y < h; ++y) png_write_row(png, row.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
}

// A background whose file says it is opaque hides what is under it without being decoded first;
// one that then cannot be decoded hides nothing, from its first frame on.
TEST(ScreenshotTest, ABackgroundOpaqueByItsHeaderHidesWhatIsUnderItUnlessItCannotBeDecoded) {
  testing::TempDir dir;
  std::filesystem::create_directories(dir.Path() / "Pics");
  std::filesystem::create_directories(dir.Path() / "scenes");
  SDL_Surface* under = GradientPicture(60, 60, false);
  std::string error;
  ASSERT_TRUE(WritePng(under, dir.Path() / "Pics/Under.png", error)) << error;
  SDL_FreeSurface(under);
  WriteRgbPng(dir.Path() / "Pics/Back.png", 64, 36, {20, 200, 90});
  // The same picture cut off inside its pixel data: the header still reads, decoding fails.
  WriteRgbPng(dir.Path() / "Pics/Broken.png", 64, 36, {20, 200, 90});
  std::filesystem::resize_file(dir.Path() / "Pics/Broken.png", 60);
  WriteCoveredScene(dir.Path());
  {
    TestRuntime app(dir.Path(), 320, 180);
    ASSERT_TRUE(app.rt.LoadSceneNow("Covered"));
    const auto back = app.rt.GetResources().LoadSprite("Pics/Back");
    const auto hidden = app.rt.GetResources().LoadSprite("Pics/Under");
    ASSERT_TRUE(back && hidden);
    EXPECT_TRUE(back->OpaqueBeforeDecoding());
    EXPECT_FALSE(back->Decoded()) << "its header said so";
    FramePixels(app);
    EXPECT_TRUE(back->Decoded());
    EXPECT_FALSE(hidden->Decoded()) << "covered by the background";
    ExpectNear(At(app, 160, 90), {20, 200, 90}, 1, "the background shows");
  }
  TestRuntime app(dir.Path(), 320, 180);
  ASSERT_TRUE(app.rt.LoadSceneNow("Covered"));
  app.Find("Canvas/Back")->Get<Image>()->sprite = app.rt.GetResources().LoadSprite("Pics/Broken");
  LogCapture log;
  const std::vector<uint32_t> first = FramePixels(app);
  EXPECT_EQ(log.Lines().size(), 1u) << "the damaged picture is reported once";
  app.Find("Canvas/Back")->SetActive(false);
  EXPECT_EQ(FramePixels(app), first) << "what the damaged background was to cover showed in its first frame";
}

TEST(FramePacingTest, AStillPictureIsDrawnOnceAndEveryChangeIsDrawn) {
  TestRuntime app(320, 180, "Fixture");
  Renderer& r = app.rt.GetRenderer();
  app.rt.RunFrame();
  const uint64_t drawn = r.FramesDrawn();
  for (int i = 0; i < 5; ++i) app.rt.RunFrame();
  EXPECT_EQ(r.FramesDrawn(), drawn);
  EXPECT_EQ(r.FramesSkipped(), 5u);

  struct Change {
    const char* what;
    std::function<void()> apply;
  };
  SceneObject* panel = app.Find("Canvas/Panel");
  const std::vector<Change> changes = {
      {"tint", [&] { panel->Get<Image>()->color.a = 0.5f; }},
      {"text", [&] { app.Find("Canvas/Panel/Title")->Get<Text>()->text = "Hello Tovil"; }},
      {"world move", [&] { app.Find("Ball")->SetLocalPosition({-3, 0, 0}); }},
      {"hidden", [&] { app.Find("Canvas/Panel/Square")->SetActive(false); }},
      {"resize-free redraw", [&] { r.MarkDirty(); }},
      {"scene load", [&] { app.rt.LoadScene("Fixture"); }},
  };
  for (const Change& c : changes) {
    const uint64_t before = r.FramesDrawn();
    c.apply();
    app.rt.RunFrame();
    EXPECT_EQ(r.FramesDrawn(), before + 1) << c.what;
    app.rt.RunFrame();
    EXPECT_EQ(r.FramesDrawn(), before + 1) << c.what << " (then still)";
  }
}

// Each change redraws only the part of the screen it touches, and leaves the very picture a whole
// redraw of the same frame gives.
TEST(FramePacingTest, AChangeRedrawsOnlyItsPartAndLeavesTheWholeRedrawsPicture) {
  TestRuntime app(320, 180, "Fixture");
  Renderer& r = app.rt.GetRenderer();
  app.rt.RunFrame();
  SceneObject* panel = app.Find("Canvas/Panel");
  SceneObject* square = app.Find("Canvas/Panel/Square");
  struct Change {
    const char* what;
    std::function<void()> apply;
  };
  const std::vector<Change> changes = {
      {"tint", [&] { panel->Get<Image>()->color.a = 0.5f; }},
      {"text", [&] { app.Find("Canvas/Panel/Title")->Get<Text>()->text = "Hello Tovil"; }},
      {"world move", [&] { app.Find("Ball")->SetLocalPosition({-3, 0, 0}); }},
      {"hidden", [&] { square->SetActive(false); }},
      {"shown again", [&] { square->SetActive(true); }},
      {"moved inside its panel", [&] { square->Rect()->anchoredPosition = {7, -83}; }},
      {"pulsing", [&] { square->Add<Pulse>()->period = 0.5f; }},
      {"pulsing on", [] {}},
  };
  const auto pixels = [&] {
    std::vector<uint32_t> out;
    for (int y = 0; y < app.backend.Height(); ++y)
      for (int x = 0; x < app.backend.Width(); ++x) out.push_back(app.backend.PixelAt(x, y));
    return out;
  };
  int partial = 0;
  for (const Change& c : changes) {
    c.apply();
    const uint64_t before = r.FramesDrawn();
    app.rt.RunFrame();
    ASSERT_EQ(r.FramesDrawn(), before + 1) << c.what;
    if (const SDL_Rect* part = r.Changed()) {
      ++partial;
      EXPECT_LT(part->w * part->h, 320 * 180) << c.what;
    }
    const std::vector<uint32_t> drawn = pixels();
    r.MarkDirty();
    ASSERT_TRUE(r.Draw(app.rt.GetWorld()));
    EXPECT_EQ(r.Changed(), nullptr);
    EXPECT_EQ(pixels(), drawn) << c.what;
  }
  EXPECT_GE(partial, 6);
}

TEST(FramePacingTest, RunningTweensDrawEveryFrame) {
  TestRuntime app(320, 180, "Fixture");
  SceneObject* square = app.Find("Canvas/Panel/Square");
  square->Add<Pulse>()->period = 0.5f;
  Renderer& r = app.rt.GetRenderer();
  app.rt.RunFrame();
  const uint64_t before = r.FramesDrawn();
  float biggest = 1;
  for (int i = 0; i < 30; ++i) {
    app.rt.RunFrame();
    biggest = std::max(biggest, square->LocalScale().x);
  }
  EXPECT_GE(r.FramesDrawn(), before + 28);  // the turning points may repeat one picture
  EXPECT_NEAR(biggest, 1.1f, 0.01f);
  square->Get<Pulse>()->SetEnabled(false);
  EXPECT_EQ(square->LocalScale(), (Vec3{1, 1, 1}));
}

// SDL's dummy video driver gives a real window backend with no display.
std::unique_ptr<Backend> DummyWindow(int width, int height) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  AppOptions o;
  o.width = width;
  o.height = height;
  o.sizeGiven = true;
  return MakeWindowBackend(o);
}

TEST(WindowBackendTest, WindowShowsTheSamePictureAsHeadless) {
  auto window = DummyWindow(480, 270);
  if (!window) GTEST_SKIP() << "no dummy video driver in this SDL";
  ASSERT_EQ(window->Width(), 480);
  testing::TempDir dir;
  const std::string shot = (dir / "window.png").string();
  {
    Runtime rt(*window, TestRuntime::Options(testing::FixtureContent(), dir / "prefs.db"));
    ASSERT_TRUE(rt.LoadSceneNow("Fixture"));
    rt.RunFrame();
    window->SaveScreenshot(shot);
    rt.RunFrame();
    EXPECT_TRUE(rt.Time() > 0);
  }
  window.reset();
  SDL_Quit();
  TestRuntime app(480, 270, "Fixture");
  app.rt.RunFrame();
  SDL_Surface* image = LoadRgba(shot);
  ASSERT_NE(image, nullptr) << shot;
  EXPECT_LT(MismatchShare(app, image, 8), 0.005);
  SDL_FreeSurface(image);
}

// The window reads no compose table while it opens; what the user set must still reach the
// programs the app starts later, such as the browser.
TEST(WindowBackendTest, OpeningLeavesTheComposeVariableAsTheUserSetIt) {
  for (const char* own : {static_cast<const char*>(nullptr), "/home/me/.XCompose"}) {
    SCOPED_TRACE(own ? own : "unset");
    if (own) setenv("XCOMPOSEFILE", own, 1);
    else
      unsetenv("XCOMPOSEFILE");
    auto window = DummyWindow(320, 180);
    if (!window) GTEST_SKIP() << "no dummy video driver in this SDL";
    const char* now = std::getenv("XCOMPOSEFILE");
    EXPECT_EQ(now ? std::string(now) : "unset", own ? std::string(own) : "unset");
  }
  unsetenv("XCOMPOSEFILE");
  SDL_Quit();
}

TEST(AppIconTest, IconIsATileWithTransparentCorners) {
  SDL_Surface* icon = MakeAppIcon(64);
  ASSERT_NE(icon, nullptr);
  const auto* px = static_cast<const Uint8*>(icon->pixels);
  auto alpha = [&](int x, int y) { return px[y * icon->pitch + x * 4 + 3]; };
  EXPECT_EQ(alpha(0, 0), 0);
  EXPECT_EQ(alpha(32, 32), 255);
  // The "T" is white at its stem.
  const Uint8* stem = px + 36 * icon->pitch + 27 * 4;
  EXPECT_GT(stem[0] + stem[1] + stem[2], 3 * 240);
  SDL_FreeSurface(icon);
}

}  // namespace
}  // namespace tovik

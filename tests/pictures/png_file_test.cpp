#include "platform/pictures/png_file.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/pictures/png_decoder.h"
#include "support/test_runtime.h"

namespace tovik {
namespace {

// What a screenshot or the icon is written from comes back pixel for pixel, whatever the surface's
// format; a surface without alpha comes back opaque.
TEST(PngFile, WrittenPicturesDecodeToThePixelsTheyWereWrittenFrom) {
  testing::TempDir dir;
  for (const Uint32 format : {SDL_PIXELFORMAT_RGBA32, SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_XRGB8888, SDL_PIXELFORMAT_RGB24}) {
    SCOPED_TRACE(SDL_GetPixelFormatName(format));
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 7, 5, 32, format);
    ASSERT_NE(s, nullptr);
    const bool alpha = SDL_ISPIXELFORMAT_ALPHA(format);
    for (int y = 0; y < s->h; ++y)
      for (int x = 0; x < s->w; ++x) {
        const SDL_Rect r{x, y, 1, 1};
        SDL_FillRect(s, &r, SDL_MapRGBA(s->format, Uint8(x * 36), Uint8(y * 60), Uint8(x * y * 9), Uint8(50 + x * 20)));
      }
    const auto file = dir.Path() / "shot.png";
    std::string error;
    ASSERT_TRUE(WritePng(s, file, error)) << error;
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    SDL_Surface* back = DecodePng(bytes.str(), error);
    ASSERT_NE(back, nullptr) << error;
    ASSERT_EQ(std::make_pair(back->w, back->h), std::make_pair(7, 5));
    for (int y = 0; y < s->h; ++y)
      for (int x = 0; x < s->w; ++x) {
        const auto* p = static_cast<const Uint8*>(back->pixels) + y * back->pitch + x * 4;
        const Uint8 want[4] = {Uint8(x * 36), Uint8(y * 60), Uint8(x * y * 9), alpha ? Uint8(50 + x * 20) : Uint8(255)};
        ASSERT_EQ((std::vector<Uint8>(p, p + 4)), (std::vector<Uint8>(want, want + 4))) << x << "," << y;
      }
    SDL_FreeSurface(back);
    SDL_FreeSurface(s);
  }
}

TEST(PngFile, AFileThatCannotBeWrittenGivesTheReasonAndLeavesNothing) {
  testing::TempDir dir;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_RGBA32);
  std::string error;
  EXPECT_FALSE(WritePng(s, dir.Path() / "missing/shot.png", error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "missing"));
  error.clear();
  EXPECT_FALSE(WritePng(nullptr, dir.Path() / "none.png", error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "none.png"));
  SDL_FreeSurface(s);
}

}  // namespace
}  // namespace tovik

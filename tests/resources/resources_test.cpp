#include "platform/resources/resources.h"

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <fstream>

#include "platform/log/log.h"
#include "platform/resources/material.h"
#include "platform/resources/sprite.h"
#include "support/test_runtime.h"

namespace tovik {
namespace {

using testing::TempDir;

void Png(const std::filesystem::path& file, int w, int h) {
  std::filesystem::create_directories(file.parent_path());
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 10, 20, 30, 255));
  IMG_SavePNG(s, file.c_str());
  SDL_FreeSurface(s);
}

TEST(Resources, FolderLoadsAreSortedByFileNameAndMissingOnesLogOnce) {
  TempDir dir;
  Png(dir.Path() / "Cards/10_ten.png", 3, 2);
  Png(dir.Path() / "Cards/02_two.png", 2, 2);
  Png(dir.Path() / "Cards/01_one.png", 1, 2);
  std::ofstream(dir.Path() / "Cards/notes.txt") << "not a picture";
  std::ofstream(dir.Path() / "hello.txt") << "line 1\nline 2\n";
  Resources r(dir.Path());
  auto sprites = r.LoadSprites("Cards");
  ASSERT_EQ(sprites.size(), 3u);
  EXPECT_EQ(sprites[0]->Name(), "Cards/01_one");
  EXPECT_EQ(sprites[1]->Name(), "Cards/02_two");
  EXPECT_EQ(sprites[2]->Name(), "Cards/10_ten");
  EXPECT_EQ(sprites[2]->Width(), 3);
  EXPECT_EQ(r.LoadSprite("Cards/01_one"), sprites[0]) << "loaded once";
  ASSERT_NE(r.LoadText("hello"), nullptr);
  EXPECT_EQ(r.LoadText("hello")->Text(), "line 1\nline 2\n");

  LogCapture log;
  EXPECT_EQ(r.LoadSprite("Cards/none"), nullptr);
  EXPECT_EQ(r.LoadText("Subtitle/AS99"), nullptr);
  EXPECT_TRUE(r.LoadSprites("Empty").empty());
  EXPECT_EQ(r.LoadSprite("../outside"), nullptr);
  ASSERT_EQ(log.Lines().size(), 4u);
  EXPECT_NE(log.Lines()[0].find("Cards/none"), std::string::npos);
  EXPECT_NE(log.Lines()[1].find("Subtitle/AS99"), std::string::npos);
}

TEST(Resources, MaterialsAreSharedForTheRun) {
  TempDir dir;
  Resources r(dir.Path());
  auto m = r.GetMaterial("Lion");
  m->SetColor("_CustomColorMultiplier", {0.4f, 0.4f, 0.4f, 1});
  EXPECT_EQ(r.GetMaterial("Lion"), m);
  EXPECT_EQ(r.GetMaterial("Lion")->Multiplier(), (Color{0.4f, 0.4f, 0.4f, 1}));
  EXPECT_EQ(r.GetMaterial("Zebra")->Multiplier(), Color{});
}

}  // namespace
}  // namespace tovik

#include "platform/resources/resources.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <set>
#include <thread>

#include "platform/log/log.h"
#include "platform/pictures/png_file.h"
#include "platform/resources/text_asset.h"
#include "platform/scene/scene_assets.h"
#include "platform/pictures/material.h"
#include "platform/pictures/sprite.h"
#include "platform/audio/audio_clip.h"
#include "platform/video/video_clip.h"
#include "support/media_files.h"
#include "support/test_runtime.h"

namespace tovik {
namespace {

using testing::TempDir;

void Png(const std::filesystem::path& file, int w, int h) {
  std::filesystem::create_directories(file.parent_path());
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 10, 20, 30, 255));
  std::string error;
  EXPECT_TRUE(WritePng(s, file, error)) << error;
  SDL_FreeSurface(s);
}

TEST(Resources, FolderLoadsAreSortedByFileNameAndMissingOnesLogOnce) {
  TempDir dir;
  // Files are written in descending name order, so a list in order of creation would fail. The
  // widths differ too: 3 belongs to 10_ten, which ties the last entry to its pixels and not just
  // to its name.
  Png(dir.Path() / "Cards/10_ten.png", 3, 2);
  Png(dir.Path() / "Cards/02_two.png", 2, 2);
  Png(dir.Path() / "Cards/01_one.png", 1, 2);
  // Sits beside the three pictures and must not turn into a fourth sprite.
  std::ofstream(dir.Path() / "Cards/notes.txt") << "not a picture";
  std::ofstream(dir.Path() / "hello.txt") << "line 1\nline 2\n";
  Resources r(dir.Path());
  auto sprites = r.LoadSprites("Cards");
  ASSERT_EQ(sprites.size(), 3u);
  EXPECT_EQ(sprites[0]->Name(), "Cards/01_one");
  EXPECT_EQ(sprites[1]->Name(), "Cards/02_two");
  EXPECT_EQ(sprites[2]->Name(), "Cards/10_ten");
  EXPECT_EQ(sprites[2]->Width(), 3);
  // The sprites list still owns the picture, so a second request can be compared by identity.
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

// The browser build's clips stay on the site: its listing says what their headers say, and they
// are found and listed beside the clips on disk.
TEST(Resources, ClipsTheListingNamesAreFoundWithTheirHeadersWithoutTheirFiles) {
  TempDir dir;
  std::filesystem::create_directories(dir.Path() / "Cards/videos");
  std::ofstream(dir.Path() / "Cards/videos/02_two.webm") << "not a clip";
  std::ofstream(dir.Path() / kListingFile) << R"({"files": {}, "clips": {
    "Cards/videos/01_one.webm": [1280, 720, 6.5], "Cards/videos/03_three.webm": [0, 0, 0],
    "Cards/videos/04_four.webm": "damaged", "Cards/videos/05_five.webm": [1, 2],
    "Cards/videos/inner/06_six.webm": [640, 360, 1], "../outside.webm": [640, 360, 1]}})";
  Resources r(dir.Path());
  const auto clips = r.LoadVideoClips("Cards/videos");
  std::vector<std::string> names;
  for (const auto& c : clips) names.push_back(c->Name());
  EXPECT_EQ(names, (std::vector<std::string>{"Cards/videos/01_one", "Cards/videos/02_two", "Cards/videos/03_three"}));
  ASSERT_EQ(clips.size(), 3u);
  EXPECT_EQ(clips[0]->Width(), 1280);
  EXPECT_EQ(clips[0]->Height(), 720);
  EXPECT_DOUBLE_EQ(clips[0]->Duration(), 6.5);
  EXPECT_TRUE(clips[0]->Readable());
  EXPECT_FALSE(clips[1]->Readable()) << "on disk, probed as always";
  EXPECT_FALSE(clips[2]->Readable()) << "listed as unreadable";
  EXPECT_TRUE(r.Resolve("Cards/videos/01_one", {".webm"}));
  EXPECT_TRUE(r.LoadVideoClip("Cards/videos/inner/06_six")->Readable());
  for (const char* refused : {"Cards/videos/04_four", "Cards/videos/05_five", "../outside"})
    EXPECT_FALSE(r.Resolve(refused, {".webm"})) << refused;
}

// What a build that fetches its files needs for a scene: also the templates its components place
// as they run, named by a field, whose pictures the scene's load does not decode ahead.
TEST(Resources, AScenesFilesTakeInTheTemplatesItsFieldsName) {
  TempDir dir;
  std::filesystem::create_directories(dir.Path() / "scenes");
  std::filesystem::create_directories(dir.Path() / "templates");
  std::ofstream(dir.Path() / "scenes/Game.json") << R"({"objects": [{"name": "Board", "components": [
    {"type": "Unknown", "cardTemplate": "Card", "title": "Card game", "other": "NoSuchTemplate"}]}]})";
  std::ofstream(dir.Path() / "templates/Card.json") << R"({"name": "Card", "components": [
    {"type": "SpriteRenderer", "sprite": "UI/Cover"}], "children": [{"template": "Card"}]})";
  Resources r(dir.Path());
  EXPECT_EQ(SceneFilePaths(r, "Game"), (std::set<std::string>{"UI/Cover"}));
  EXPECT_EQ(SceneAssetPaths(r, "Game", false), (std::set<std::string>{}));
}

TEST(Resources, ADamagedListingIsSaidOnceAndTheClipsAreLookedForOnDisk) {
  for (const char* listing : {"[1, 2]", "{\"files\": {}}", "not json"}) {
    TempDir dir;
    std::ofstream(dir.Path() / kListingFile) << listing;
    LogCapture log;
    Resources r(dir.Path());
    ASSERT_EQ(log.Lines().size(), 1u) << listing;
    EXPECT_NE(log.Lines()[0].find("lists no clips"), std::string::npos) << log.Lines()[0];
    EXPECT_TRUE(r.LoadVideoClips("Cards").empty());
  }
}

// A picture is opened at its load and decoded only when something needs its pixels; one whose
// pixels are damaged behind a sound header is reported once, when first needed, and has none.
TEST(Resources, PicturesAreDecodedWhenFirstNeeded) {
  TempDir dir;
  Png(dir.Path() / "UI/Panel.png", 6, 4);
  Png(dir.Path() / "UI/Whole.png", 3, 3);
  std::filesystem::copy_file(dir.Path() / "UI/Whole.png", dir.Path() / "UI/Cut.png");
  // The signature and the header chunk stay; the pixels are gone.
  std::filesystem::resize_file(dir.Path() / "UI/Cut.png", 33);
  Resources r(dir.Path());
  LogCapture log;
  auto panel = r.LoadSprite("UI/Panel"), whole = r.LoadSprite("UI/Whole"), cut = r.LoadSprite("UI/Cut");
  ASSERT_TRUE(panel && whole && cut);
  for (const auto& s : {panel, whole, cut}) EXPECT_FALSE(s->Decoded()) << s->Name();
  EXPECT_EQ(panel->Width(), 6);
  EXPECT_EQ(cut->Height(), 3) << "the size comes from the header";
  EXPECT_TRUE(log.Lines().empty());

  EXPECT_EQ(panel->AlphaAt(5, 3), 255);
  EXPECT_TRUE(panel->Decoded());
  EXPECT_TRUE(panel->Opaque());
  Sprite::DecodeAll({whole.get(), cut.get(), panel.get(), whole.get()});
  EXPECT_TRUE(whole->Decoded() && cut->Decoded());
  ASSERT_NE(whole->Pixels(), nullptr);
  EXPECT_EQ(whole->Pixels()->w, 3);
  EXPECT_EQ(cut->Pixels(), nullptr);
  EXPECT_EQ(cut->AlphaAt(1, 1), 0) << "a picture that could not be decoded has no pixel";
  EXPECT_FALSE(cut->Opaque());
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_NE(log.Lines()[0].find("UI/Cut"), std::string::npos);
}

// Only outlines read a picture's opacity, so one from a file keeps no mask until asked, and
// reads it from the file again once a texture took its pixels; a file gone by then has no pixel.
TEST(Resources, OpacityIsReadWhenAskedEvenAfterATextureTookThePixels) {
  TempDir dir;
  SDL_Surface* half = SDL_CreateRGBSurfaceWithFormat(0, 4, 2, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_FillRect(half, nullptr, SDL_MapRGBA(half->format, 200, 10, 10, 255));
  const SDL_Rect clear{0, 0, 2, 2};
  SDL_FillRect(half, &clear, SDL_MapRGBA(half->format, 0, 0, 0, 0));
  std::string error;
  bool written = true;
  for (const char* name : {"Half.png", "Gone.png"}) written = written && WritePng(half, dir.Path() / name, error);
  SDL_FreeSurface(half);
  ASSERT_TRUE(written) << error;
  SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(target);
  {
    Resources r(dir.Path());
    LogCapture log;
    struct Case {
      const char* name;
      bool removed;
      int clearAlpha, solidAlpha;
    };
    for (const Case& c : {Case{"Half", false, 0, 255}, Case{"Gone", true, 0, 0}}) {
      SCOPED_TRACE(c.name);
      auto sprite = r.LoadSprite(c.name);
      ASSERT_NE(sprite, nullptr);
      EXPECT_FALSE(sprite->Opaque());
      ASSERT_NE(sprite->Texture(renderer), nullptr);
      EXPECT_EQ(sprite->Pixels(), nullptr) << "the texture took the pixels";
      if (c.removed) std::filesystem::remove(dir.Path() / (std::string(c.name) + ".png"));
      EXPECT_EQ(sprite->AlphaAt(1, 1), c.clearAlpha);
      EXPECT_EQ(sprite->AlphaAt(3, 0), c.solidAlpha);
    }
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find("Gone"), std::string::npos);
  }  // the textures go before the renderer
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(target);
}

TEST(Resources, MaterialsAreSharedForTheRun) {
  TempDir dir;
  Resources r(dir.Path());
  auto m = r.GetMaterial("Lion");
  // The colour is set through one handle and read through a fresh lookup, which works only if both
  // reach the same material. Zebra was never changed and still has the default colour.
  m->SetColor("_CustomColorMultiplier", {0.4f, 0.4f, 0.4f, 1});
  EXPECT_EQ(r.GetMaterial("Lion"), m);
  EXPECT_EQ(r.GetMaterial("Lion")->Multiplier(), (Color{0.4f, 0.4f, 0.4f, 1}));
  EXPECT_EQ(r.GetMaterial("Zebra")->Multiplier(), Color{});
}

// A scene change decodes everything the scene and its templates name before building it, so the
// objects find their pictures and sounds ready; what cannot be read is still reported once.
TEST(Resources, ScenePrefetchDecodesWhatTheSceneAndItsTemplatesName) {
  TempDir dir;
  Png(dir.Path() / "UI/Button.png", 4, 4);
  Png(dir.Path() / "Backgrounds/Sky.png", 8, 2);
  Png(dir.Path() / "Games/Folder/01_a.png", 2, 2);
  Png(dir.Path() / "Games/Folder/02_b.png", 2, 2);
  std::filesystem::create_directories(dir.Path() / "Sounds");
  std::filesystem::copy_file(std::filesystem::path(TOVIK_TEST_FIXTURES) / "shell_content/Sounds/Intro.wav",
                             dir.Path() / "Sounds/Tap.wav");
  std::ofstream(dir.Path() / "UI/Broken.png") << "not a picture";
  std::filesystem::create_directories(dir.Path() / "scenes");
  std::filesystem::create_directories(dir.Path() / "templates");
  std::ofstream(dir.Path() / "scenes/Menu.json") << R"({"objects": [
    {"name": "Bg", "components": [{"type": "SpriteRenderer", "sprite": "Backgrounds/Sky"}]},
    {"name": "Pics", "label": "Cards and more", "folder": "Games/Folder"},
    {"template": "Panel", "name": "Panel"}]})";
  std::ofstream(dir.Path() / "templates/Panel.json") << R"({"name": "Panel", "components": [
    {"type": "Image", "sprite": "UI/Button"}, {"type": "AudioSource", "clip": "Sounds/Tap"},
    {"type": "Image", "sprite": "UI/Broken"}, {"type": "Image", "sprite": "UI/Missing"}]})";

  Resources r(dir.Path(), &SceneAssetPaths);
  LogCapture log;
  Resources::Held held = r.PrefetchScene("Menu");
  EXPECT_EQ(held.size(), 5u) << "two pictures, a folder of two and a sound";
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_NE(log.Lines()[0].find("UI/Broken"), std::string::npos);

  auto button = r.LoadSprite("UI/Button");
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(std::any_of(held.begin(), held.end(), [&](const auto& h) { return h.get() == button.get(); }))
      << "the held picture is the one the scene gets";
  EXPECT_EQ(r.LoadSprite("UI/Broken"), nullptr);
  EXPECT_EQ(log.Lines().size(), 1u) << "a picture that failed is not decoded or reported again";
  EXPECT_EQ(r.PrefetchScene("Menu").size(), 5u) << "a second change finds them all alive";
  EXPECT_TRUE(r.PrefetchScene("Nowhere").empty());

  // Told nothing of scene files, the cache prepares nothing: each load decodes what it needs.
  Resources plain(dir.Path());
  plain.PrepareScenes({"Menu"});
  EXPECT_EQ(plain.PreparingCount(), 0u);
  EXPECT_TRUE(plain.PrefetchScene("Menu").empty());
  EXPECT_NE(plain.LoadSprite("UI/Button"), nullptr);
}

// Pictures decoded ahead, while another scene still runs, are the ones the load of their scene
// takes (their files may even be gone by then); what cannot be read is reported at that load,
// never while preparing; a load of another scene drops what was prepared.
TEST(Resources, PreparedPicturesAreTakenOverOnlyByTheLoadOfTheirScene) {
  TempDir dir;
  for (const char* name : {"UI/Shared", "UI/Panel", "Backgrounds/A", "Backgrounds/B"}) Png(dir.Path() / (std::string(name) + ".png"), 4, 4);
  std::ofstream(dir.Path() / "UI/Broken.png") << "not a picture";
  std::filesystem::create_directories(dir.Path() / "scenes");
  for (const char* scene : {"A", "B"})
    std::ofstream(dir.Path() / "scenes" / (std::string(scene) + ".json"))
        << R"({"objects": [{"name": "Bg", "components": [{"type": "Image", "sprite": "Backgrounds/)" << scene
        << R"("}, {"type": "Image", "sprite": "UI/Shared"}, {"type": "Image", "sprite": "UI/Broken"}]},
              {"name": "Panel", "active": false, "components": [{"type": "Image", "sprite": "UI/Panel"}]}]})";
  Resources r(dir.Path(), &SceneAssetPaths);
  LogCapture log;
  auto waitPrepared = [&] {
    for (int i = 0; i < 20000 && r.PreparedCount() < r.PreparingCount(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(r.PreparedCount(), r.PreparingCount()) << "the workers never finished";
  };

  r.PrepareScenes({"A", "B"});
  EXPECT_EQ(r.PreparingCount(), 2u) << "only what both scenes show at once: UI/Shared and UI/Broken, not the hidden UI/Panel";
  waitPrepared();
  EXPECT_TRUE(log.Lines().empty()) << "nothing is reported ahead of the load";
  std::filesystem::remove(dir.Path() / "UI/Shared.png");
  Resources::Held held = r.PrefetchScene("A");
  EXPECT_EQ(held.size(), 3u) << "the prepared UI/Shared, Backgrounds/A and the hidden UI/Panel, only opened";
  EXPECT_NE(r.LoadSprite("UI/Shared"), nullptr) << "taken over from the preparation";
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_NE(log.Lines()[0].find("UI/Broken"), std::string::npos);
  EXPECT_EQ(r.PreparingCount(), 0u);

  r.PrepareScenes({"B"});
  EXPECT_EQ(r.PreparingCount(), 1u) << "what is already shown or known broken is not decoded again";
  waitPrepared();
  r.PrefetchScene("A");
  EXPECT_EQ(r.PreparingCount(), 0u) << "the load of another scene drops the preparation";
  std::filesystem::remove(dir.Path() / "Backgrounds/B.png");
  r.PrefetchScene("B");
  EXPECT_EQ(r.LoadSprite("Backgrounds/B"), nullptr) << "what was dropped is not taken by a later load";

  r.PrepareScenes({"B"});
  EXPECT_EQ(r.PreparingCount(), 0u) << "B's background is gone: nothing left to prepare";
  held.clear();
  r.PrepareScenes({"A"});
  EXPECT_EQ(r.PreparingCount(), 1u) << "A's background, no longer shown";
  r.PrepareScenes({});
  EXPECT_EQ(r.PreparingCount(), 0u) << "an empty list drops the preparation";
}

// The first scene's pictures decode while the window opens, and its load, however soon it
// comes, takes every one it shows decoded, waiting for them rather than decoding anything twice.
TEST(Resources, TheFirstScenesLoadTakesAllItsShownPicturesDecoded) {
  TempDir dir;
  for (const char* name : {"UI/Shared", "UI/Panel", "Backgrounds/A"}) Png(dir.Path() / (std::string(name) + ".png"), 64, 64);
  std::ofstream(dir.Path() / "UI/Broken.png") << "not a picture";
  std::filesystem::create_directories(dir.Path() / "scenes");
  std::ofstream(dir.Path() / "scenes/A.json") << R"({"objects": [{"name": "Bg", "components": [
      {"type": "Image", "sprite": "Backgrounds/A"}, {"type": "Image", "sprite": "UI/Shared"},
      {"type": "Image", "sprite": "UI/Broken"}]},
    {"name": "Panel", "active": false, "components": [{"type": "Image", "sprite": "UI/Panel"}]}]})";
  Resources r(dir.Path(), &SceneAssetPaths);
  LogCapture log;
  r.PrepareFirstScene("A");
  EXPECT_EQ(r.PreparingCount(), 3u) << "what the scene shows at once";
  EXPECT_TRUE(log.Lines().empty()) << "nothing is reported ahead of the load";
  Resources::Held held = r.PrefetchScene("A");
  for (const char* shown : {"Backgrounds/A", "UI/Shared"}) {
    auto sprite = r.LoadSprite(shown);
    ASSERT_NE(sprite, nullptr) << shown;
    EXPECT_TRUE(sprite->Decoded()) << shown;
  }
  auto panel = r.LoadSprite("UI/Panel");
  ASSERT_NE(panel, nullptr);
  EXPECT_FALSE(panel->Decoded()) << "hidden: decoded when it shows";
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_NE(log.Lines()[0].find("UI/Broken"), std::string::npos) << "reported once, by the load";
  EXPECT_EQ(r.PreparingCount(), 0u);
}

// The sounds of every scene the screen leads to are decoded ahead, each one's own words too:
// setting up each decoder is most of the cost of a short sound, and sounds are small. Pictures
// stay those that every scene shows.
TEST(Resources, EveryNextScenesSoundsArePreparedAheadWithTheSharedPictures) {
  TempDir dir;
  std::filesystem::create_directories(dir.Path() / "Sounds");
  for (const char* sound : {"Tap", "Word"}) {
    const auto file = dir.Path() / (std::string(sound) + ".ogg");
    ASSERT_TRUE(test::FfmpegCached("-f lavfi -i sine=frequency=440:duration=0.3 -c:a libvorbis", file));
    std::filesystem::rename(file, dir.Path() / "Sounds" / file.filename());
  }
  Png(dir.Path() / "UI/Shared.png", 4, 4);
  Png(dir.Path() / "UI/OnlyA.png", 4, 4);
  std::filesystem::create_directories(dir.Path() / "scenes");
  const std::string shared = R"({"name": "Bg", "components": [{"type": "Image", "sprite": "UI/Shared"},
      {"type": "AudioSource", "clip": "Sounds/Tap"}]})";
  std::ofstream(dir.Path() / "scenes/A.json") << R"({"objects": [)" << shared << R"(, {"name": "Card", "components": [
      {"type": "Image", "sprite": "UI/OnlyA"}, {"type": "AudioSource", "clip": "Sounds/Word"}]}]})";
  std::ofstream(dir.Path() / "scenes/B.json") << R"({"objects": [)" << shared << "]}";
  Resources r(dir.Path(), &SceneAssetPaths);
  r.PrepareScenes({"A", "B"});
  EXPECT_EQ(r.PreparingCount(), 3u) << "UI/Shared, Sounds/Tap and Sounds/Word; not UI/OnlyA";
  for (int i = 0; i < 20000 && r.PreparedCount() < r.PreparingCount(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(r.PreparedCount(), 3u) << "the workers never finished";
  for (const char* sound : {"Sounds/Tap.ogg", "Sounds/Word.ogg"}) std::filesystem::remove(dir.Path() / sound);
  Resources::Held held = r.PrefetchScene("A");
  for (const char* sound : {"Sounds/Tap", "Sounds/Word"}) {
    auto clip = r.LoadAudioClip(sound);
    ASSERT_NE(clip, nullptr) << sound << " is taken over from the preparation, though its file is gone";
    EXPECT_GT(clip->Frames(), 0) << sound;
    EXPECT_TRUE(std::any_of(held.begin(), held.end(), [&](const auto& h) { return h.get() == clip.get(); })) << sound;
  }
}

// A song screen's thumbnails are named by number, one per song clip, in no scene file: they are
// decoded with the scene and ahead of it all the same, and only as many as there are songs.
TEST(Resources, PicturesAComponentMakesUpFromItsFieldsAreDecodedWithItsScene) {
  TempDir dir;
  for (const char* clip : {"Video/Songs/0.webm", "Video/Songs/1.webm"}) {
    std::filesystem::create_directories((dir.Path() / clip).parent_path());
    std::ofstream(dir.Path() / clip) << "a clip";
  }
  for (const char* name : {"Songs/Thumb0", "Songs/Thumb1", "Songs/Thumb2"}) Png(dir.Path() / (std::string(name) + ".png"), 4, 4);
  std::filesystem::create_directories(dir.Path() / "scenes");
  std::ofstream(dir.Path() / "scenes/Songs.json") << R"({"objects": [{"name": "Strip", "components": [
    {"type": "SongList", "folder": "Video/Songs", "thumbnails": "Songs/Thumb"}]}]})";
  std::ofstream(dir.Path() / "scenes/Odd.json") << R"({"objects": [{"name": "Strip", "components": [
    {"type": "SongList", "folder": 3, "thumbnails": ["Songs/Thumb"]}]}]})";

  Resources r(dir.Path(), &SceneAssetPaths);
  r.PrepareScenes({"Songs"});
  EXPECT_EQ(r.PreparingCount(), 2u) << "Thumb0 and Thumb1: there is no third song";
  Resources::Held held = r.PrefetchScene("Songs");
  // What the preparation finished is held by it and by the scene's own list alike.
  std::set<const void*> distinct;
  for (const auto& h : held) distinct.insert(h.get());
  ASSERT_EQ(distinct.size(), 2u);
  for (const char* name : {"Songs/Thumb0", "Songs/Thumb1"}) {
    auto thumb = r.LoadSprite(name);
    EXPECT_TRUE(std::any_of(held.begin(), held.end(), [&](const auto& h) { return h.get() == thumb.get(); })) << name;
  }
  EXPECT_TRUE(r.PrefetchScene("Odd").empty()) << "fields of the wrong kind name nothing";
}

TEST(Resources, OpaquePicturesKeepNoOpacityMaskButAnswerLikeOthers) {
  TempDir dir;
  Png(dir.Path() / "Solid.png", 3, 2);
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 2, 1, 32, SDL_PIXELFORMAT_RGBA32);
  static_cast<Uint8*>(s->pixels)[3] = 255;
  static_cast<Uint8*>(s->pixels)[7] = 40;
  std::string error;
  ASSERT_TRUE(WritePng(s, dir.Path() / "Half.png", error)) << error;
  SDL_FreeSurface(s);
  Resources r(dir.Path());
  auto solid = r.LoadSprite("Solid");
  auto half = r.LoadSprite("Half");
  ASSERT_TRUE(solid && half);
  EXPECT_EQ(solid->AlphaAt(2, 1), 255);
  EXPECT_EQ(solid->AlphaAt(3, 1), 0) << "outside";
  EXPECT_EQ(half->AlphaAt(0, 0), 255);
  EXPECT_EQ(half->AlphaAt(1, 0), 40);
}

}  // namespace
}  // namespace tovik

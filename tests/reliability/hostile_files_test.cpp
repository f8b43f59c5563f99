#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include "platform/log/log.h"
#include "platform/pictures/fonts.h"
#include "platform/pictures/picture_header.h"
#include "platform/resources/resources.h"
#include "platform/pictures/sprite.h"
#include "platform/scene/scene_loader.h"
#include "platform/scene/world.h"
#include "reliability/content_copy.h"
#include "shell/settings_script.h"
#include "support/tovik_process.h"
#include "support/test_runtime.h"

namespace tovik {
namespace {

namespace fs = std::filesystem;

// Most significant byte first, as PNG stores its numbers: 640 becomes 00 00 02 80.
std::string Be32(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }
// Just the signature and the header chunk, whose length of 13 is two sizes of 4 bytes and 5 more.
// The explicit lengths matter: without one, the string would end at the first zero byte.
std::string Png(uint32_t w, uint32_t h) {
  return std::string("\x89PNG\r\n\x1a\n", 8) + Be32(13) + "IHDR" + Be32(w) + Be32(h) + std::string("\x08\x06\0\0\0", 5);
}
// JPEG stores the height before the width, in two bytes each, high byte first.
std::string Jpeg(uint16_t w, uint16_t h) {
  // SOI, an APP0 segment to skip, then a baseline frame header.
  return std::string("\xFF\xD8\xFF\xE0\x00\x04\x00\x00\xFF\xC0\x00\x0B\x08", 13) + char(h >> 8) + char(h) + char(w >> 8) +
         char(w) + std::string("\x01\x01\x11\x00", 4);
}

TEST(HostileFiles, PictureHeadersAreReadAndHugeOrForeignPicturesRefused) {
  struct Case {
    std::string bytes;
    int width, height;  // 0: refused
  };
  const Case cases[] = {
      {Png(640, 480), 640, 480},
      {Png(8192, 8192), 8192, 8192},
      {Png(8193, 10), 0, 0},
      {Png(30000, 30000), 0, 0},
      {Png(0, 10), 0, 0},
      {Png(0xFFFFFFFF, 1), 0, 0},
      {Png(10, 10).substr(0, 20), 0, 0},
      {Jpeg(1024, 768), 0, 0},  // the content is PNG only
      {std::string("BM\0\0\0\0", 6), 0, 0},
      {"", 0, 0},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto h = ReadPictureHeader(c.bytes, error);
    SCOPED_TRACE(std::to_string(c.bytes.size()) + " bytes, " + error);
    EXPECT_EQ(h.has_value(), c.width > 0);
    EXPECT_EQ(error.empty(), c.width > 0);
    if (h) {
      EXPECT_EQ(std::make_pair(h->width, h->height), std::make_pair(c.width, c.height));
    }
  }
}

// A chunk as a PNG file holds it: length, type, data and a checksum (not looked at here).
std::string Chunk(const std::string& type, const std::string& data) { return Be32(uint32_t(data.size())) + type + data + "CRC!"; }
std::string PngOfType(char colourType, const std::vector<std::string>& chunks) {
  std::string png = std::string("\x89PNG\r\n\x1a\n", 8) +
                    Chunk("IHDR", Be32(16) + Be32(16) + std::string{'\x08', colourType, 0, 0, 0});
  for (const auto& c : chunks) png += c;
  return png;
}

// Opacity is only taken from a header that says so plainly: an alpha channel, a transparency
// chunk, or a file cut short before its pixels leave it to be found by decoding.
TEST(HostileFiles, APictureIsKnownOpaqueFromItsHeaderOnlyWhenItSaysSo) {
  const std::string pixels = Chunk("IDAT", "xx"), palette = Chunk("PLTE", std::string(6, '\x10'));
  struct Case {
    const char* what;
    std::string bytes;
    bool opaque;
  };
  const Case cases[] = {
      {"colour", PngOfType(2, {Chunk("gAMA", "abcd"), pixels}), true},
      {"grey", PngOfType(0, {pixels}), true},
      {"palette", PngOfType(3, {palette, pixels}), true},
      {"palette with transparency", PngOfType(3, {palette, Chunk("tRNS", "\x80"), pixels}), false},
      {"colour with transparency", PngOfType(2, {Chunk("tRNS", "abcdef"), pixels}), false},
      {"colour and alpha", PngOfType(6, {pixels}), false},
      {"grey and alpha", PngOfType(4, {pixels}), false},
      {"cut before its pixels", PngOfType(2, {Chunk("gAMA", "abcd")}), false},
      {"a chunk longer than the file", PngOfType(2, {Be32(0x7FFFFFF0) + "zTXt", pixels}), false},
      {"only the header's first 24 bytes", PngOfType(2, {pixels}).substr(0, 24), false},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto h = ReadPictureHeader(c.bytes, error);
    ASSERT_TRUE(h) << c.what << ": " << error;
    EXPECT_EQ(h->opaque, c.opaque) << c.what;
  }
}

TEST(HostileFiles, AHugeDeclaredPictureIsRefusedOnceAndTheSceneGoesOn) {
  testing::TempDir content;
  fs::create_directories(content / "scenes");
  fs::create_directories(content / "Sprites");
  // 30000x30000 declared: decoding it would need 3.6 GB.
  std::ofstream(content / "Sprites/Huge.png", std::ios::binary) << Png(30000, 30000) << std::string(4096, '\0');
  std::ofstream(content / "scenes/S.json") << R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}],
    "children": [{"name": "A", "components": [{"type": "Image", "sprite": "Sprites/Huge"}]},
                 {"name": "B", "components": [{"type": "Image", "sprite": "Sprites/Huge"}]}]}]})";
  testing::TestRuntime t(content.Path());
  LogCapture log;
  ASSERT_TRUE(t.rt.LoadSceneNow("S"));
  ASSERT_TRUE(t.rt.LoadSceneNow("S"));
  t.Frames(2);
  // Two images use the file and the scene loads twice, yet the refusal is logged only once.
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_NE(log.Lines()[0].find("Sprites/Huge.png: declares 30000x30000 pixels"), std::string::npos) << log.Lines()[0];
}

// A scene of objects nested `depth` deep.
std::string Nested(int depth) {
  // A depth of 2 gives one N holding another N whose list of children is empty.
  std::string s = R"({"objects": [)";
  for (int i = 0; i < depth; ++i) s += R"({"name": "N", "children": [)";
  for (int i = 0; i < depth; ++i) s += "]}";
  return s + "]}";
}

TEST(HostileFiles, DeepNestingIsRefusedWithOneLineAndModestNestingLoads) {
  testing::TempDir content;
  fs::create_directories(content / "scenes");
  std::ofstream(content / "scenes/Ok.json") << Nested(64);
  std::ofstream(content / "scenes/Deep.json") << Nested(65);
  // Far past the limit of 64, so the refusal must also hold where following every level could
  // exhaust the stack.
  std::ofstream(content / "scenes/Abyss.json") << Nested(100000);
  testing::TestRuntime t(content.Path());
  ASSERT_TRUE(t.rt.LoadSceneNow("Ok"));
  for (const char* scene : {"Deep", "Abyss"}) {
    SCOPED_TRACE(scene);
    LogCapture log;
    EXPECT_FALSE(t.rt.LoadSceneNow(scene));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find("nest"), std::string::npos) << log.Lines()[0];
    EXPECT_NE(log.Lines()[0].find("deeper than"), std::string::npos) << log.Lines()[0];
  }
  // A refused load leaves the scene before it active and running.
  EXPECT_EQ(t.rt.ActiveSceneName(), "Ok");
  t.Frames(1);
}

// Any JSON value where a component's type name belongs, in a scene or in a template it places.
TEST(HostileFiles, AComponentTypeThatIsNotTextIsRefusedWithOneLine) {
  testing::TempDir content;
  fs::create_directories(content / "scenes");
  fs::create_directories(content / "templates");
  std::ofstream(content / "scenes/Ok.json") << R"({"objects": [{"name": "A"}]})";
  const std::string types[] = {"1", "null", "true", R"(["Canvas"])", R"({"Canvas": 1})", "-0.5"};
  testing::TestRuntime t(content.Path());
  ASSERT_TRUE(t.rt.LoadSceneNow("Ok"));
  for (size_t i = 0; i < std::size(types); ++i) {
    const std::string n = std::to_string(i);
    const std::string component = R"({"name": "A", "components": [{"type": )" + types[i] + "}]}";
    std::ofstream(content / ("scenes/InScene" + n + ".json")) << R"({"objects": [)" + component + "]}";
    std::ofstream(content / ("templates/T" + n + ".json")) << R"({"object": )" + component + "}";
    std::ofstream(content / ("scenes/InTemplate" + n + ".json"))
        << R"({"objects": [{"name": "C", "components": [{"type": "Canvas"}], "children": [{"template": "T)" + n +
               R"("}]}]})";
    for (const std::string& scene : {"InScene" + n, "InTemplate" + n}) {
      SCOPED_TRACE(scene + " with type " + types[i]);
      LogCapture log;
      EXPECT_FALSE(t.rt.LoadSceneNow(scene));
      ASSERT_EQ(log.Lines().size(), 1u);
      EXPECT_NE(log.Lines()[0].find("each component needs a \"type\""), std::string::npos) << log.Lines()[0];
      EXPECT_EQ(t.rt.ActiveSceneName(), "Ok");
    }
    EXPECT_FALSE(BuildTemplate(t.world(), t.rt.GetResources(), "T" + n, nullptr).ok);
  }
  t.Frames(1);
}

// What the content names is read only from a regular file of a size its kind allows: a FIFO
// would hold the frame until something writes to it, and a link to /dev/zero would fill memory.
enum class Shape { Fifo,
                   Zero,
                   Oversized };
void Make(const fs::path& file, Shape shape, std::uintmax_t oversized) {
  fs::create_directories(file.parent_path());
  fs::remove(file);
  if (shape == Shape::Fifo) {
    ASSERT_EQ(mkfifo(file.c_str(), 0644), 0);
  }
  if (shape == Shape::Zero) fs::create_symlink("/dev/zero", file);
  if (shape == Shape::Oversized) {
    std::ofstream(file) << R"({"objects": [)";
    fs::resize_file(file, oversized);  // sparse: no disk is spent on it
  }
}
const char* Expected(Shape shape, const char* bound) { return shape == Shape::Oversized ? bound : "is not a regular file"; }

TEST(HostileFiles, ScenesTemplatesAndSettingsAreReadOnlyFromRegularFilesWithinTheirBound) {
  for (Shape shape : {Shape::Fifo, Shape::Zero, Shape::Oversized}) {
    SCOPED_TRACE(static_cast<int>(shape));
    testing::TempDir content;
    fs::create_directories(content / "scenes");
    std::ofstream(content / "scenes/Ok.json") << R"({"objects": [{"name": "A"}]})";
    std::ofstream(content / "scenes/Placing.json") << R"({"objects": [{"template": "T"}]})";
    Make(content / "scenes/S.json", shape, kMaxSceneFileBytes + 1);
    Make(content / "templates/T.json", shape, kMaxSceneFileBytes + 1);
    Make(content / "app.json", shape, kMaxSettingsFileBytes + 1);
    testing::TestRuntime t(content.Path());
    ASSERT_TRUE(t.rt.LoadSceneNow("Ok"));
    for (const char* scene : {"S", "Placing"}) {
      LogCapture log;
      EXPECT_FALSE(t.rt.LoadSceneNow(scene));
      ASSERT_EQ(log.Lines().size(), 1u) << scene;
      EXPECT_NE(log.Lines()[0].find(Expected(shape, "is larger than 4 MB")), std::string::npos) << log.Lines()[0];
    }
    EXPECT_EQ(t.rt.ActiveSceneName(), "Ok");
    t.rt.GetResources().PrepareScenes({"S", "Placing"});
    std::string error;
    EXPECT_EQ(SettingsScript::AboutPageAddress(t.rt, error), "");
    EXPECT_NE(error.find(std::string("app.json ") + Expected(shape, "is larger than 64 KB")), std::string::npos) << error;
  }
}

TEST(HostileFiles, SubtitlesSoundsAndScriptsPastTheirBoundAreRefusedWithOneLine) {
  testing::TempDir content;
  Make(content / "Subtitle/AS0.txt", Shape::Oversized, kMaxTextFileBytes + 1);
  Make(content / "Sounds/Big.ogg", Shape::Oversized, kMaxSoundFileBytes + 1);
  Resources resources(content.Path());
  LogCapture log;
  EXPECT_EQ(resources.LoadText("Subtitle/AS0"), nullptr);
  EXPECT_EQ(resources.LoadAudioClip("Sounds/Big"), nullptr);
  EXPECT_EQ(resources.LoadAudioClip("Sounds/Big"), nullptr);
  ASSERT_EQ(log.Lines().size(), 2u);
  EXPECT_NE(log.Lines()[0].find("AS0.txt not read: it is larger than 1 MB"), std::string::npos) << log.Lines()[0];
  EXPECT_NE(log.Lines()[1].find("Big.ogg not read: it is larger than 64 MB"), std::string::npos) << log.Lines()[1];

  for (Shape shape : {Shape::Fifo, Shape::Zero, Shape::Oversized}) {
    const fs::path script = content / "run.script";
    Make(script, shape, 4u * 1024 * 1024 + 1);
    const testing::ProcessResult r = testing::RunTovik({"--headless", "--script", script.string(), "--content",
                                                        content.Path().string(), "--prefs", (content / "p.db").string()});
    EXPECT_EQ(r.code, 2) << r.output;
    EXPECT_NE(r.output.find("run.script: cannot be read: it " + std::string(Expected(shape, "is larger than 4 MB"))),
              std::string::npos)
        << r.output;
  }
}

TEST(HostileFiles, AFontThatIsNotARegularFileIsPassedOverForTheSystemOne) {
  if (!fs::is_regular_file("/usr/share/fonts/truetype/andika/Andika-Regular.ttf")) GTEST_SKIP() << "needs fonts-sil-andika";
  for (Shape shape : {Shape::Fifo, Shape::Zero}) {
    testing::TempDir content;
    Make(content / "Fonts/Andika-Regular.ttf", shape, 0);
    Fonts fonts(content.Path());
    EXPECT_NE(fonts.Get(24, false), nullptr);
  }
}

TEST(HostileFiles, AStoreThatIsNotARegularFileLeavesTheAppRunningOnMemory) {
  for (const char* part : {"", "-wal", "-shm", "-journal"}) {
    SCOPED_TRACE(part);
    testing::ContentCopy content;
    const fs::path store = content.dir / "prefs.db";
    ASSERT_EQ(mkfifo((store.string() + part).c_str(), 0644), 0);
    testing::Write(content.dir / "home.script", "wait-scene GameScene 20\nprefs\n");
    const testing::ProcessResult r = testing::RunTovik(content.Args({"--script", (content.dir / "home.script").string()}));
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("not a regular file; preferences are kept in memory for this run"), std::string::npos)
        << r.output;
  }
}

TEST(HostileFiles, ObjectsShareTheirScenesDocumentInsteadOfCopyingTheirSubtree) {
  testing::TempDir content;
  fs::create_directories(content / "scenes");
  std::ofstream(content / "scenes/S.json") << Nested(40);
  testing::TestRuntime t(content.Path());
  ASSERT_TRUE(t.rt.LoadSceneNow("S"));
  const SceneObject* top = t.world().FindByPath("N");
  ASSERT_NE(top, nullptr);
  // Pointers to nodes inside the document share its reference count, so 40 nested objects holding
  // their forms bring it to at least 40.
  long documents = top->Source().use_count();
  const SceneObject* o = top;
  for (int level = 1; level < 40; ++level) {
    o = o->Children().front().get();
    // The child's form is the very node inside its parent's form, not a copy of it.
    ASSERT_EQ(o->Source().get(), &o->Parent()->Source()->at("children").at(0)) << level;
  }
  EXPECT_GE(documents, 40);
  // Copies made at run time still come out whole.
  SceneObject* copy = t.world().Clone(top, nullptr);
  ASSERT_NE(copy, nullptr);
  int depth = 1;
  for (const SceneObject* c = copy; !c->Children().empty(); c = c->Children().front().get()) ++depth;
  EXPECT_EQ(depth, 40);
}

TEST(HostileFiles, DestroyingManyRootsAndSiblingsKeepsTheRestInOrder) {
  testing::TempDir content;
  fs::create_directories(content / "scenes");
  std::string s = R"({"objects": [)";
  // A comma goes before each object but the first, since JSON allows none after the last.
  for (int i = 0; i < 1000; ++i) s += std::string(i ? "," : "") + R"({"name": "R)" + std::to_string(i) + R"(", "children": [{"name": "a"}, {"name": "b"}, {"name": "c"}]})";
  std::ofstream(content / "scenes/Many.json") << s + "]}";
  std::ofstream(content / "scenes/Empty.json") << R"({"objects": []})";
  testing::TestRuntime t(content.Path());
  ASSERT_TRUE(t.rt.LoadSceneNow("Many"));
  World& w = t.world();
  for (int i = 0; i < 1000; i += 2) w.Destroy(w.FindByPath("R" + std::to_string(i)));
  w.Destroy(w.FindByPath("R1/b"));
  // The objects are checked after a frame, once the destruction has taken effect.
  t.Frames(1);
  ASSERT_EQ(w.Roots().size(), 500u);
  // The even ones are gone, so position i holds R(2i + 1): R1 comes first and R999 last, at
  // position 499.
  for (size_t i = 0; i < w.Roots().size(); ++i) EXPECT_EQ(w.Roots()[i]->Name(), "R" + std::to_string(2 * i + 1));
  const SceneObject* r1 = w.FindByPath("R1");
  ASSERT_EQ(r1->ChildCount(), 2u);
  EXPECT_EQ(r1->Children()[0]->Name(), "a");
  EXPECT_EQ(r1->Children()[1]->Name(), "c");
  EXPECT_EQ(r1->Children()[1]->Parent(), r1);
  ASSERT_TRUE(t.rt.LoadSceneNow("Empty"));
  EXPECT_TRUE(w.Roots().empty());
}

}  // namespace
}  // namespace tovik

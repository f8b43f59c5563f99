#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "reliability/content_copy.h"
#include "support/app_runtime.h"
#include "support/tovik_process.h"

namespace tovik {
namespace {

namespace fs = std::filesystem;
using testing::ContentCopy;
using testing::Read;
using testing::RunTovik;
using testing::Write;

TEST(LaunchTest, ADamagedHomeSceneRefusesToStartNamingTheFileAndField) {
  struct Case {
    const char* what;
    std::function<void(const ContentCopy&)> damage;
    const char* named;  // what the message must name besides the file
  };
  // The bad syntax case keeps the first 300 characters, so it relies on GameScene being longer
  // than that; a shorter file would stay whole. The replaced strings carry the scene file's own
  // spacing and values.
  const Case cases[] = {
      {"bad syntax", [](const ContentCopy& c) { Write(c.Scene("GameScene"), Read(c.Scene("GameScene")).substr(0, 300)); },
       "not valid JSON"},
      {"empty file", [](const ContentCopy& c) { Write(c.Scene("GameScene"), ""); }, "not valid JSON"},
      {"unknown component",
       [](const ContentCopy& c) { c.Replace(c.Scene("GameScene"), "\"type\": \"GameScene\"", "\"type\": \"NoSuchThing\""); },
       "NoSuchThing: unknown component type"},
      {"wrong field type",
       [](const ContentCopy& c) { c.Replace(c.Scene("GameScene"), "\"scaleto\": 1.1", "\"scaleto\": \"big\""); },
       "GameScene.scaleto: expected a number"},
      {"missing template",
       [](const ContentCopy& c) { c.Replace(c.Scene("GameScene"), "\"template\": \"SettingsPanel\"", "\"template\": \"Gone\""); },
       "templates/Gone.json: file not found"},
      {"missing file", [](const ContentCopy& c) { fs::remove(c.Scene("GameScene")); }, "file not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Made anew for each case, so one case's damage cannot cause the next one's message.
    ContentCopy content;
    c.damage(content);
    // Splash, the first scene, is intact, so the refusal must come from checking the home screen
    // up front.
    const testing::ProcessResult r = RunTovik(content.Args({"--frames", "2"}));
    EXPECT_EQ(r.code, 1) << r.output;
    EXPECT_NE(r.output.find("tovik: the home screen GameScene cannot be loaded: scenes/GameScene.json"), std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find(c.named), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("scripts/run.sh"), std::string::npos) << r.output;
  }
}

TEST(LaunchTest, ADamagedOrMissingIntroStartsOnTheHomeMenuSayingWhyInOneLine) {
  struct Case {
    const char* what;
    std::function<void(const ContentCopy&)> damage;
    const char* named;
  };
  const Case cases[] = {
      {"missing file", [](const ContentCopy& c) { fs::remove(c.Scene("Splash")); }, "scenes/Splash.json: file not found"},
      {"bad syntax", [](const ContentCopy& c) { Write(c.Scene("Splash"), "{\"objects\": [{"); }, "not valid JSON"},
      {"a type that is not text",
       [](const ContentCopy& c) { Write(c.Scene("Splash"), R"({"objects": [{"name": "A", "components": [{"type": 1}]}]})"); },
       "each component needs a \"type\""},
      {"a folder", [](const ContentCopy& c) { fs::remove(c.Scene("Splash")), fs::create_directory(c.Scene("Splash")); },
       "scenes/Splash.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ContentCopy content;
    c.damage(content);
    Write(content.dir / "home.script", "expect-scene GameScene\nframes 2\nexpect-scene GameScene\n");
    const testing::ProcessResult r = RunTovik(content.Args({"--script", (content.dir / "home.script").string()}));
    EXPECT_EQ(r.code, 0) << r.output;
    const std::string line = "The intro Splash cannot be loaded, so the app starts on the home menu: ";
    const size_t at = r.output.find(line);
    ASSERT_NE(at, std::string::npos) << r.output;
    EXPECT_EQ(r.output.find(line, at + 1), std::string::npos) << "one line: " << r.output;
    EXPECT_NE(r.output.find(c.named, at), std::string::npos) << r.output;
  }
}

TEST(LaunchTest, MissingContentOrFirstSceneRefusesToStartSayingHowToBuildIt) {
  ContentCopy content;
  testing::ProcessResult r = RunTovik({"--headless", "--content", (content.dir / "nowhere").string(), "--prefs",
                                       (content.dir / "prefs.db").string(), "--frames", "2"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.output.find("tovik: no content at " + (content.dir / "nowhere").string() + ": build the content with "
                                                                                         "scripts/run.sh"),
            std::string::npos)
      << r.output;

  r = RunTovik(content.Args({"--scene", "Nowhere", "--frames", "2"}));
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.output.find("has no first scene " + content.Scene("Nowhere").string()), std::string::npos) << r.output;

  // A named first scene of a content without a home screen (a test scene, say) still starts.
  fs::remove(content.Scene("GameScene"));
  r = RunTovik(content.Args({"--scene", "Games", "--frames", "2"}));
  EXPECT_EQ(r.code, 0) << r.output;
}

TEST(LaunchTest, AScriptFolderAndAScreenshotThatCannotBeWrittenAreErrors) {
  ContentCopy content;
  testing::ProcessResult r = RunTovik(content.Args({"--script", content.dir.Path().string()}));
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.output.find("is a folder"), std::string::npos) << r.output;

  // On Linux /dev/full opens normally but fails every write, so checking only the open would miss
  // this error.
  r = RunTovik(content.Args({"--frames", "2", "--screenshot", "/dev/full"}));
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.output.find("Screenshot could not be written: /dev/full"), std::string::npos) << r.output;

  const fs::path shot = content.dir / "shot.png";
  r = RunTovik(content.Args({"--frames", "2", "--screenshot", shot.string()}));
  EXPECT_EQ(r.code, 0) << r.output;
  // file_size throws if the picture is missing, and the bound rules out an empty one.
  EXPECT_GT(fs::file_size(shot), 100u);
}

TEST(LaunchTest, AWindowWithoutADisplayIsRefusedInsteadOfRunningUnseen) {
  ContentCopy content;
  // Leaves out --headless, and clears SDL_VIDEODRIVER too because a value such as dummy lets SDL
  // open a window without a display.
  const testing::ProcessResult r =
      RunTovik({"--content", content.Root().string(), "--prefs", (content.dir / "prefs.db").string()},
               {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}, {"SDL_VIDEODRIVER", std::nullopt}});
  EXPECT_EQ(r.code, 1) << r.output;
  EXPECT_NE(r.output.find("No display found"), std::string::npos) << r.output;
}

}  // namespace
}  // namespace tovik

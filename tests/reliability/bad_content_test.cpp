#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "media/parse_subtitle.h"
#include "platform/log/log.h"
#include "platform/scene/registry.h"
#include "platform/scene/value.h"
#include "reliability/content_copy.h"
#include "support/app_runtime.h"

namespace tovik {
namespace {

namespace fs = std::filesystem;
using testing::ContentCopy;

size_t Count(const LogCapture& log, const std::string& text) {
  size_t n = 0;
  for (const auto& line : log.Lines()) n += line.find(text) != std::string::npos;
  return n;
}

TEST(BadContent, ABrokenFileIsNamedOnceARunAndTheAppGoesOn) {
  ContentCopy content;
  // A picture that is not one, a missing sound and an intro cut off after its first bytes.
  testing::Write(content.Root() / "UI/ExitButton.png", "not a picture");
  fs::remove(content.Root() / "Sounds/Intro.wav");
  fs::resize_file(content.Root() / "Video/Intro.webm", 1500);
  testing::Write(content.Scene("Games"), R"({"objects": [{"name": "A", "components": [{"type": "Image", "sprite": 3}]}]})");
  LogCapture log;
  testing::AppRuntime app(content.Root());
  ASSERT_TRUE(app.Load("Splash"));
  // The cut-off intro ends at once and the home screen opens.
  ASSERT_TRUE(app.RunUntil([&] { return app.Scene() == "GameScene"; }, 600)) << app.Scene();
  for (int visit = 0; visit < 3; ++visit) {
    app.rt->LoadScene("Games");
    app.Frames(2);
    EXPECT_EQ(app.Scene(), "GameScene");  // the broken screen is not entered; home still works
    ASSERT_TRUE(app.Load("GameScene"));
    app.Frames(2);
  }
  ASSERT_TRUE(app.Load("Splash"));
  ASSERT_TRUE(app.RunUntil([&] { return app.Scene() == "GameScene"; }, 600));
  EXPECT_EQ(Count(log, "UI/ExitButton.png"), 1u);
  EXPECT_EQ(Count(log, "Missing audio clip: Sounds/Intro"), 1u);
  EXPECT_EQ(Count(log, "Video/Intro.webm"), 1u);
  EXPECT_EQ(Count(log, "scenes/Games.json: A: Image.sprite: expected a resource path"), 1u);
  EXPECT_NE(app.Find("Canvas"), nullptr);
}

TEST(BadContent, AMissingPictureIsNamedOnceHoweverOftenItsSceneLoads) {
  LogCapture log;
  testing::AppRuntime app;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(app.Load("GameScene"));
  // The fixture draws its home background from a picture it does not have.
  EXPECT_EQ(Count(log, "Missing sprite: Backgrounds/Home"), 1u);
  // A new run names it again.
  app.Restart();
  ASSERT_TRUE(app.Load("GameScene"));
  EXPECT_EQ(Count(log, "Missing sprite: Backgrounds/Home"), 2u);
}

TEST(BadContent, AMalformedSubtitleFileIsNamedOnceARunAndTheSongPlaysWithoutSubtitles) {
  testing::TempDir content;
  fs::create_directories(content / "scenes");
  fs::create_directories(content / "Subtitle");
  testing::Write(content / "scenes/Song.json", R"({"objects": [{"name": "Song", "components": [{"type": "ParseSubtitle"}]}]})");
  testing::Write(content / "Subtitle/AS0.txt", "too\nshort\n");
  testing::TestRuntime t(content.Path());
  ASSERT_TRUE(t.rt.LoadSceneNow("Song"));
  auto* song = t.world().FindFirst<ParseSubtitle>();
  ASSERT_NE(song, nullptr);
  LogCapture log;
  for (int play = 0; play < 3; ++play) {
    ASSERT_TRUE(CallOperation(*song, "LoadSubtitleVideo", {Value(std::string("Subtitle/AS0"))}));
    EXPECT_TRUE(song->subtitle1.empty());
  }
  EXPECT_EQ(Count(log, "Subtitle file Subtitle/AS0 not read"), 1u);
}

}  // namespace
}  // namespace tovik

#include "platform/video/video_clip.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/log/log.h"
#include "support/media_files.h"

namespace tovik {
namespace {

class VideoClipTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir = new test::TempDir;
    std::filesystem::create_directory(*dir / "folder");
    ready = test::MakeVideo(*dir / "clip.webm", 160, 90, 1.0) &&
            test::MakeVideo(*dir / "odd.webm", 98, 54, 1.5, true, 25) &&
            test::MakeVideo(*dir / "folder/b.webm", 64, 36, 0.2, false) &&
            test::MakeVideo(*dir / "vp9.webm", 64, 36, 0.2, false, 30, "-c:v libvpx-vp9 -deadline realtime") &&
            test::MakeVideo(*dir / "folder/a.mkv", 64, 36, 0.2, false, 30, test::kClipCodecs + " -f matroska");
    std::ofstream(*dir / "folder/c.txt") << "notes\n";
    if (ready) test::MakeBrokenClips(dir->Path());
  }
  static void TearDownTestSuite() {
    delete dir;
    dir = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(ready) << "ffmpeg could not make the test clips"; }

  static inline test::TempDir* dir = nullptr;
  static inline bool ready = false;
};

TEST_F(VideoClipTest, ReadsSizeAndDurationFromTheContainer) {
  struct Case {
    const char* name;
    int width, height;
    double duration;
  };
  // A clip cut short keeps the header that gives its size and length.
  for (const Case& c : {Case{"clip.webm", 160, 90, 1.0}, Case{"odd.webm", 98, 54, 1.5}, Case{"truncated.webm", 160, 90, 1.0}}) {
    SCOPED_TRACE(c.name);
    auto clip = VideoClip::Load(*dir / c.name);
    ASSERT_TRUE(clip);
    EXPECT_TRUE(clip->Readable());
    EXPECT_EQ(clip->Path(), *dir / c.name);
    EXPECT_EQ(clip->Width(), c.width);
    EXPECT_EQ(clip->Height(), c.height);
    // A WebM's length is the file's, which its sound track may stretch by a codec frame.
    EXPECT_NEAR(clip->Duration(), c.duration, 0.03);
  }
}

TEST_F(VideoClipTest, UnreadableFilesStillGiveAClipOfNoSizeWithoutLogging) {
  LogCapture log;
  // Cut inside its header, no video at all, or a picture track that is not AV1.
  for (const char* name : {"missing.webm", "headless.webm", "text.webm", "vp9.webm"}) {
    SCOPED_TRACE(name);
    auto clip = VideoClip::Load(*dir / name);
    ASSERT_TRUE(clip);
    EXPECT_FALSE(clip->Readable());
    EXPECT_EQ(clip->Width(), 0);
    EXPECT_EQ(clip->Height(), 0);
    EXPECT_EQ(clip->Duration(), 0.0);
  }
  // The player reports it once, when it is asked to play one.
  EXPECT_TRUE(log.Lines().empty());
}

TEST_F(VideoClipTest, FolderLoadsItsVideosSortedByFileName) {
  auto clips = VideoClip::LoadFolder(*dir / "folder");
  ASSERT_EQ(clips.size(), 2u);
  EXPECT_EQ(clips[0]->Path().filename(), "a.mkv");
  EXPECT_EQ(clips[1]->Path().filename(), "b.webm");
  EXPECT_EQ(clips[1]->Width(), 64);

  LogCapture log;
  EXPECT_TRUE(VideoClip::LoadFolder(*dir / "no-such-folder").empty());
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_NE(log.Lines()[0].find("no-such-folder"), std::string::npos);
}

}  // namespace
}  // namespace tovik

#include "platform/video/video_clip.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/log/log.h"
#include "platform/video/media_library.h"
#include "platform/video/mp4_header.h"
#include "support/media_files.h"

namespace tovik {
namespace {

class VideoClipTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir = new test::TempDir;
    std::filesystem::create_directory(*dir / "folder");
    ready = test::MakeVideo(*dir / "clip.mp4", 160, 90, 1.0) &&
            test::MakeVideo(*dir / "clip.webm", 96, 64, 1.5, true, 25, "-c:v libvpx -deadline realtime -c:a libopus") &&
            test::MakeVideo(*dir / "folder/b.mp4", 64, 36, 0.2, false) &&
            test::MakeVideo(*dir / "faststart.mp4", 128, 72, 0.7, true, 25,
                            "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -movflags +faststart") &&
            test::MakeVideo(*dir / "folder/a.webm", 64, 36, 0.2, false, 30, "-c:v libvpx -deadline realtime");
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
  for (const Case& c : {Case{"clip.mp4", 160, 90, 1.0}, Case{"clip.webm", 96, 64, 1.5}}) {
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

// Asking an MP4's size must not wait for FFmpeg to load: its header is read here, and says what
// FFmpeg says, with the index at the end (as ffmpeg writes it) or at the start (as the content has it).
TEST_F(VideoClipTest, Mp4HeadersAreReadWithoutThePluginAndAgreeWithIt) {
  const auto plugin = media::Use();
  ASSERT_NE(plugin, nullptr);
  for (const char* name : {"clip.mp4", "faststart.mp4", "folder/b.mp4"}) {
    SCOPED_TRACE(name);
    const auto ours = ReadMp4Header(*dir / name);
    const media::ClipInfo theirs = plugin->probeVideo(*dir / name);
    ASSERT_TRUE(ours);
    ASSERT_TRUE(theirs.readable);
    EXPECT_EQ(ours->width, theirs.width);
    EXPECT_EQ(ours->height, theirs.height);
    EXPECT_NEAR(ours->duration, theirs.duration, 1e-3);
  }
  for (const char* name : {"clip.webm", "truncated.mp4", "text.mp4", "missing.mp4"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(ReadMp4Header(*dir / name));
  }
}

TEST_F(VideoClipTest, UnreadableFilesStillGiveAClipOfNoSizeWithoutLogging) {
  LogCapture log;
  for (const char* name : {"missing.mp4", "truncated.mp4", "text.mp4"}) {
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
  EXPECT_EQ(clips[0]->Path().filename(), "a.webm");
  EXPECT_EQ(clips[1]->Path().filename(), "b.mp4");
  EXPECT_EQ(clips[1]->Width(), 64);

  LogCapture log;
  EXPECT_TRUE(VideoClip::LoadFolder(*dir / "no-such-folder").empty());
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_NE(log.Lines()[0].find("no-such-folder"), std::string::npos);
}

}  // namespace
}  // namespace tovik

#include "platform/playback/full_screen_video.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/log/log.h"
#include "platform/playback/video_player.h"
#include "platform/playback/video_surface.h"
#include "platform/scene/registry.h"
#include "platform/scene/world.h"
#include "support/media_files.h"
#include "support/test_runtime.h"

namespace tovik {

// Starts the piece's routines, as a video screen does.
class VideoScreenHost : public Component {
 public:
  static void Describe(TypeBuilder<VideoScreenHost>&) {}
};
TOVIK_COMPONENT(VideoScreenHost);

namespace {

namespace fsv = full_screen_video;

// A 1 s clip, and a scene whose video object fills a 320x180 screen, hidden until shown, over a
// blue background; made once for every test. Empty when ffmpeg could not make the clip.
std::filesystem::path ScreenContent() {
  static testing::TempDir dir;
  static const bool made = [] {
    std::filesystem::create_directories(dir / "scenes");
    std::ofstream(dir / "scenes/Screen.json") << R"({ "objects": [
      { "name": "Main Camera", "tag": "MainCamera", "components": [ { "type": "Camera", "backgroundColor": [0, 0, 1, 1] } ] },
      { "name": "Canvas", "components": [ { "type": "Canvas" }, { "type": "VideoScreenHost" } ], "children": [
        { "name": "Video", "rect": { "anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0] },
          "components": [ { "type": "VideoPlayer", "clip": "clip", "enabled": false },
                          { "type": "VideoSurface", "enabled": false, "raycastTarget": false } ] }
      ] }
    ] })";
    return test::MakeVideo(dir / "clip.webm", 160, 90, 1.0);
  }();
  return made ? dir.Path() : std::filesystem::path();
}

class FullScreenVideo : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::filesystem::path content = ScreenContent();
    ASSERT_FALSE(content.empty()) << "ffmpeg could not make the test clip";
    run = std::make_unique<testing::TestRuntime>(content, 320, 180);
    ASSERT_TRUE(run->rt.LoadSceneNow("Screen"));
    video = run->rt.GetWorld().FindByName("Video");
    player = video->Get<VideoPlayer>();
    surface = video->Get<VideoSurface>();
    host = run->rt.GetWorld().FindFirst<VideoScreenHost>();
    run->Frames(1);
    background = Middle();
  }
  uint32_t Middle() const { return run->backend.PixelAt(160, 90); }
  int Logged(const std::string& line) const {
    int n = 0;
    for (const std::string& l : log.Lines()) n += l == line;
    return n;
  }

  LogCapture log;
  std::unique_ptr<testing::TestRuntime> run;
  SceneObject* video = nullptr;
  VideoPlayer* player = nullptr;
  VideoSurface* surface = nullptr;
  VideoScreenHost* host = nullptr;
  uint32_t background = 0;  // the camera's blue
};

TEST_F(FullScreenVideo, ShownItPlaysOverTheScreenAndStoppedItLeavesNothingBehind) {
  for (fsv::PrepareLog mode : {fsv::PrepareLog::EachFrame, fsv::PrepareLog::Quiet}) {
    SCOPED_TRACE(static_cast<int>(mode));
    log.Clear();
    EXPECT_EQ(Middle(), background);
    fsv::Show(*player);
    EXPECT_TRUE(player->Enabled() && surface->Enabled() && surface->raycastTarget);
    host->StartRoutine(fsv::PrepareThenPlay(player, mode));
    for (int i = 0; i < 600 && !player->IsPlaying(); ++i) run->Frames(1);
    ASSERT_TRUE(player->IsPlaying());
    run->Frames(10);
    EXPECT_NE(Middle(), background);
    const bool followed = mode == fsv::PrepareLog::EachFrame;
    EXPECT_EQ(Logged("Done Preparing Video"), followed ? 1 : 0);
    if (!followed) {
      EXPECT_EQ(Logged("Preparing Video"), 0);
    }

    fsv::StopAndHide(*player);
    EXPECT_FALSE(player->IsPlaying() || player->Enabled() || surface->Enabled() || surface->raycastTarget);
    run->Frames(1);
    EXPECT_EQ(Middle(), background);
  }
}

TEST_F(FullScreenVideo, AVideoClosedOrGoneBeforeItIsPreparedNeverPlays) {
  // Closed while the clip was being prepared: the preparation ends, the video stays closed.
  fsv::Show(*player);
  player->Prepare();
  for (int i = 0; i < 600 && !player->IsPrepared(); ++i) run->Frames(1);
  ASSERT_TRUE(player->IsPrepared());
  player->SetEnabled(false);
  host->StartRoutine(fsv::PrepareThenPlay(player));
  run->Frames(60);
  EXPECT_FALSE(player->IsPlaying());

  fsv::Show(*player);
  host->StartRoutine(fsv::PrepareThenPlay(player));
  run->rt.GetWorld().Destroy(video);
  run->Frames(60);  // the routine finds the player gone and ends
  EXPECT_EQ(Middle(), background);
}

}  // namespace
}  // namespace tovik

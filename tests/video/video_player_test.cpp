#include "platform/playback/video_player.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>

#include "audio/audio_test_util.h"
#include "platform/playback/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/log/log.h"
#include "platform/scene/registry.h"
#include "platform/scene/world.h"
#include "platform/playback/video_surface.h"
#include "platform/render/renderer.h"
#include "support/media_files.h"
#include "support/test_runtime.h"

namespace tovik {

// Owns end-of-clip handlers in these tests, as the app's controllers do.
class VideoEndWatcher : public Component {
 public:
  static void Describe(TypeBuilder<VideoEndWatcher>&) {}
};
TOVIK_COMPONENT(VideoEndWatcher);

namespace {

constexpr int kWidth = 320, kHeight = 180;

// A 1 s clip (160x90, 30 fps, a 440 Hz tone), a truncated copy, and a scene whose video object
// fills the middle of a 320x180 screen.
class VideoPlayerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    content = new test::TempDir;
    const auto root = content->Path();
    std::filesystem::create_directories(root / "Videos");
    std::filesystem::create_directories(root / "scenes");
    ready = test::MakeVideo(root / "Videos/clip.webm", 160, 90, 1.0);
    if (ready) {
      // Cut inside its header.
      std::filesystem::copy_file(root / "Videos/clip.webm", root / "Videos/truncated.webm");
      std::filesystem::resize_file(root / "Videos/truncated.webm", 100);
    }
    std::ofstream(root / "scenes/Videos.json") << R"({ "objects": [
      { "name": "Main Camera", "tag": "MainCamera", "components": [ { "type": "Camera", "backgroundColor": [0, 0, 1, 1] } ] },
      { "name": "Canvas", "components": [ { "type": "Canvas" } ], "children": [
        { "name": "Video", "rect": { "size": [960, 540] },
          "components": [ { "type": "VideoPlayer", "clip": "Videos/clip", "audioSource": "@Canvas/Video" },
                          { "type": "AudioSource" }, { "type": "VideoSurface" } ] },
        { "name": "Intro", "rect": { "size": [960, 540] },
          "components": [ { "type": "VideoPlayer", "clip": "Videos/clip", "playOnAwake": true, "enabled": false } ] },
        { "name": "Broken", "components": [ { "type": "VideoPlayer", "clip": "Videos/truncated" } ] },
        { "name": "Watcher", "components": [ { "type": "VideoEndWatcher" } ] }
      ] }
    ] })";
    // The games hub's reward: a player nobody sees until the last unit is won.
    std::ofstream(root / "scenes/Hidden.json") << R"({ "objects": [
      { "name": "Main Camera", "tag": "MainCamera", "components": [ { "type": "Camera" } ] },
      { "name": "Canvas", "components": [ { "type": "Canvas" } ], "children": [
        { "name": "Reward", "active": false, "rect": { "size": [960, 540] },
          "components": [ { "type": "VideoPlayer", "clip": "Videos/clip", "enabled": false }, { "type": "VideoSurface" } ] }
      ] }
    ] })";
  }
  static void TearDownTestSuite() {
    delete content;
    content = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(ready) << "ffmpeg could not make the test clip";
    run = std::make_unique<testing::TestRuntime>(content->Path(), kWidth, kHeight);
    ASSERT_TRUE(run->rt.LoadSceneNow("Videos"));
    player = Find("Video")->Get<VideoPlayer>();
    watcher = Find("Watcher")->Get<VideoEndWatcher>();
  }
  SceneObject* Find(const char* name) { return run->rt.GetWorld().FindByName(name); }
  void Frames(int n) { run->Frames(n); }
  // A digest of the video's area of the last frame.
  std::uint64_t Picture() const {
    std::uint64_t hash = 1469598103934665603ull;
    for (int y = 50; y < 130; y += 3)
      for (int x = 85; x < 235; x += 3) hash = (hash ^ run->backend.PixelAt(x, y)) * 1099511628211ull;
    return hash;
  }
  // The prepare-then-play routine: prepare, then play once it says it is prepared.
  void PrepareThenPlay(VideoPlayer* vp) {
    vp->Prepare();
    for (int i = 0; i < 600 && !vp->IsPrepared(); ++i) Frames(1);
    ASSERT_TRUE(vp->IsPrepared());
    vp->Play();
  }

  static inline test::TempDir* content = nullptr;
  static inline bool ready = false;
  std::unique_ptr<testing::TestRuntime> run;
  VideoPlayer* player = nullptr;
  VideoEndWatcher* watcher = nullptr;
};

TEST_F(VideoPlayerTest, PlaysOnTheSurfaceAndEndsOnceAtTheClipsLength) {
  EXPECT_EQ(player->ClipWidth(), 160);
  EXPECT_EQ(player->ClipHeight(), 90);
  std::vector<std::uint64_t> ends;
  for (int i = 0; i < 2; ++i) {  // registered twice, it runs twice per end
    player->AddEndHandler(*watcher, [&](VideoPlayer& p) {
      ends.push_back(run->rt.FrameCount());
      EXPECT_EQ(&p, player);
    });
  }
  PrepareThenPlay(player);
  const std::uint64_t started = run->rt.FrameCount() + 1;
  std::set<std::uint64_t> pictures;
  std::uint64_t previous = 0;
  int changes = 0;
  for (int i = 0; i < 70; ++i) {
    Frames(1);
    std::uint64_t now = Picture();
    changes += now != previous;
    previous = now;
    pictures.insert(now);
  }
  // 30 pictures in a second of 60 frames: a new one every other frame.
  EXPECT_GE(changes, 28);
  EXPECT_GE(pictures.size(), 28u);
  // Frame `started` shows time 0, so the 1 s clip ends 60 frames later.
  ASSERT_EQ(ends.size(), 2u);
  EXPECT_EQ(ends[0], started + 60);
  EXPECT_EQ(ends[1], started + 60);
  EXPECT_FALSE(player->IsPlaying());

  // Another play, another end; a handler whose owner is gone is dropped.
  run->rt.GetWorld().Destroy(watcher->Object());
  Frames(1);
  EXPECT_EQ(player->EndHandlerCount(), 0u);
  player->Play();
  Frames(70);
  EXPECT_EQ(ends.size(), 2u);
}

// While a clip plays, each new picture redraws the video's rectangle alone, and leaves what a
// whole redraw gives.
TEST_F(VideoPlayerTest, EachPictureRedrawsOnlyTheVideosRectangle) {
  PrepareThenPlay(player);
  Frames(1);  // the scene's first frame, drawn whole
  Renderer& r = run->rt.GetRenderer();
  const SDL_Rect video{80, 45, 160, 90};
  int pictures = 0;
  for (int i = 0; i < 12; ++i) {
    const std::uint64_t before = r.FramesDrawn();
    Frames(1);
    if (r.FramesDrawn() == before) continue;
    ++pictures;
    const SDL_Rect* part = r.Changed();
    ASSERT_NE(part, nullptr);
    // The video's pixels, and the one pixel around them that rounding may touch.
    SDL_Rect around{video.x - 1, video.y - 1, video.w + 2, video.h + 2}, both{};
    ASSERT_TRUE(SDL_IntersectRect(part, &around, &both));
    EXPECT_TRUE(SDL_RectEquals(&both, part)) << part->x << "," << part->y << " " << part->w << "x" << part->h;
    EXPECT_GE(part->w, video.w);
    EXPECT_GE(part->h, video.h);
    std::vector<std::uint32_t> drawn;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) drawn.push_back(run->backend.PixelAt(x, y));
    r.MarkDirty();
    ASSERT_TRUE(r.Draw(run->rt.GetWorld()));
    std::size_t at = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) ASSERT_EQ(run->backend.PixelAt(x, y), drawn[at++]) << x << "," << y;
  }
  EXPECT_GE(pictures, 5);
}

TEST_F(VideoPlayerTest, PauseHoldsTheFrameAndTimeStopRestarts) {
  PrepareThenPlay(player);
  Frames(20);
  player->Pause();
  Frames(1);
  const std::uint64_t held = Picture();
  const double time = player->Time();
  EXPECT_NEAR(time, 20 / 60.0, 1e-9);
  Frames(30);
  EXPECT_EQ(Picture(), held);
  EXPECT_EQ(player->Time(), time);
  EXPECT_TRUE(player->IsPaused());
  player->Play();
  Frames(2);
  EXPECT_NEAR(player->Time(), 21 / 60.0, 1e-9);
  player->Stop();
  EXPECT_EQ(player->Time(), 0.0);
  EXPECT_FALSE(player->IsPrepared());
  PrepareThenPlay(player);
  Frames(1);
  EXPECT_EQ(player->Time(), 0.0);
}

// The sound goes to the player's audio source: the run's mix has the tone, at its volume.
TEST_F(VideoPlayerTest, SoundPlaysThroughTheAudioSourceAtItsVolume) {
  auto* source = Find("Video")->Get<AudioSource>();
  Mixer& mixer = run->rt.GetAudio().GetMixer();
  PrepareThenPlay(player);
  Frames(10);
  EXPECT_EQ(mixer.ActiveVoices(), 1);
  // Mixed by hand here, so the step's sound is asked for first, as the frame does.
  std::vector<float> probe(800 * 2);
  player->BeforeMix(800);
  mixer.Mix(probe.data(), 800);
  EXPECT_GT(test::Rms(probe.data(), probe.size()), 0.05);
  source->volume = 0.0f;
  Frames(10);  // the volume ramps down within a frame
  // With the source silent, the next step mixes nothing audible.
  EXPECT_EQ(mixer.ActiveVoices(), 1);
  player->BeforeMix(800);
  mixer.Mix(probe.data(), 800);
  EXPECT_LT(test::Rms(probe.data(), probe.size()), 1e-6);
}

TEST_F(VideoPlayerTest, ClearingTheOutputImageMakesItBlackAndRestoresTheTarget) {
  PrepareThenPlay(player);
  Frames(10);
  EXPECT_NE(run->backend.PixelAt(160, 90) & 0xffffff00u, 0u);  // the bars are not black
  player->Stop();
  SDL_Renderer* renderer = run->backend.Renderer();
  SDL_Texture* other = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, 8, 8);
  ASSERT_NE(other, nullptr);
  SDL_SetRenderTarget(renderer, other);
  player->ClearOutputImage();
  EXPECT_EQ(SDL_GetRenderTarget(renderer), other);
  SDL_SetRenderTarget(renderer, nullptr);
  player->ClearOutputImage();
  EXPECT_EQ(SDL_GetRenderTarget(renderer), nullptr);
  SDL_DestroyTexture(other);
  Frames(1);
  for (int x : {90, 160, 230}) EXPECT_EQ(run->backend.PixelAt(x, 90), 0x000000ffu) << x;
  EXPECT_EQ(run->backend.PixelAt(40, 90), 0x0000ffffu);  // the camera's blue around it
}

TEST_F(VideoPlayerTest, AuthoredOffUntilEnabledThenPlaysOnItsOwn) {
  auto* intro = Find("Intro")->Get<VideoPlayer>();
  Frames(3);
  EXPECT_FALSE(intro->IsPlaying());
  intro->SetEnabled(true);
  EXPECT_TRUE(intro->IsPlaying());
  Frames(30);
  EXPECT_NEAR(intro->Time(), 29 / 60.0, 1e-9);
  intro->SetEnabled(false);  // switching it off stops it
  EXPECT_FALSE(intro->IsPlaying());
  EXPECT_EQ(intro->Time(), 0.0);
}

// The hub's reward: hidden until it is shown, then it plays, and again after being hidden.
TEST_F(VideoPlayerTest, AHiddenPlayerPlaysOnceShownAndAgainAfterBeingHiddenAgain) {
  ASSERT_TRUE(run->rt.LoadSceneNow("Hidden"));
  Frames(2);
  SceneObject* reward = run->rt.GetWorld().FindByPath("Canvas/Reward");
  ASSERT_NE(reward, nullptr);
  auto* hidden = reward->Get<VideoPlayer>();
  EXPECT_FALSE(hidden->IsPlaying());
  reward->SetActive(true);
  hidden->SetEnabled(true);
  PrepareThenPlay(hidden);
  Frames(10);
  EXPECT_TRUE(hidden->IsPlaying());
  EXPECT_GT(hidden->Time(), 0.1);
  hidden->SetEnabled(false);
  EXPECT_FALSE(hidden->IsPlaying());
  hidden->SetEnabled(true);
  PrepareThenPlay(hidden);
  Frames(10);
  EXPECT_TRUE(hidden->IsPlaying()) << "plays again for the next show";
}

TEST_F(VideoPlayerTest, BrokenClipEndsAtOnceWithOneLogLine) {
  auto* broken = Find("Broken")->Get<VideoPlayer>();
  int ends = 0;
  broken->AddEndHandler(*watcher, [&](VideoPlayer&) { ++ends; });
  LogCapture log;
  PrepareThenPlay(broken);
  Frames(1);
  EXPECT_EQ(ends, 1);
  EXPECT_FALSE(broken->IsPlaying());
  Frames(10);
  EXPECT_EQ(ends, 1);
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_NE(log.Lines()[0].find("Videos/truncated.webm"), std::string::npos) << log.Lines()[0];
  EXPECT_EQ(broken->ClipWidth(), 0);
}

}  // namespace
}  // namespace tovik

#include <gtest/gtest.h>

#include "media/display_subtitle.h"
#include "media/flash_card_script.h"
#include "media/media_content.h"
#include "platform/device/device.h"
#include "platform/log/log.h"
#include "platform/playback/video_player.h"
#include "platform/playback/video_surface.h"

namespace tovik {
namespace {

using testing::MediaScreen;
using testing::SubtitleText;
using testing::WriteSubtitle;

TEST(SongPlayerTest, EachSongScreenReadsTheSubtitleFileOfItsOwnSongIndex) {
  WriteSubtitle("AS0", SubtitleText({"Action zero", "0.1 0.2"}));
  WriteSubtitle("AS12", SubtitleText({"Action twelve", "0.1 0.2"}));
  WriteSubtitle("SS0", SubtitleText({"Story zero", "0.1 0.2"}));
  WriteSubtitle("SS12", SubtitleText({"Story twelve", "0.1 0.2"}));
  const struct {
    const char* scene;
    int index;
    const char* line;
  } cases[] = {{"ActionSongs", 0, "Action zero"}, {"ActionSongs", 12, "Action twelve"}, {"StorySongs", 0, "Story zero"}, {"StorySongs", 12, "Story twelve"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.scene) + " " + std::to_string(c.index));
    MediaScreen s(c.scene);
    ASSERT_GE(s.player->Songs.size(), 13u);
    ASSERT_TRUE(s.app.Find(std::string("Canvas/SongStrip/Songs/Song") + std::to_string(c.index)));
    ASSERT_TRUE(s.Play(c.index));
    EXPECT_EQ(s.player->subtitle1, std::vector<std::string>{c.line});
    ASSERT_EQ(s.player->SubtitleLines.size(), 1u);
    EXPECT_EQ(s.player->SubtitleLines[0]->Parent(), s.player->SubtitleContainer());
  }
}

TEST(SongPlayerTest, NoSubtitlesWithTheSwitchOffOrOutsideTheSongScreens) {
  // Song 1 gets a valid file, so an empty result below comes from the switch and not from a file
  // that failed to read.
  WriteSubtitle("AS1", SubtitleText({"Clap", "0 1"}));
  {
    MediaScreen s("ActionSongs");
    s.Music().DisableSubtitle();
    ASSERT_TRUE(s.Play(1));
    EXPECT_TRUE(s.player->st.empty());
    EXPECT_TRUE(s.app.rt->GetWorld().FindAll<DisplaySubtitle>(true).empty());
    EXPECT_TRUE(s.Shown("Canvas/LetterBox/Video/Subtitles"));  // shown, and empty
  }
  MediaScreen s("FlashCards");
  // The flash card screen is handed a one-clip list, so a real song clip plays as index 0 in a
  // scene that is not a song screen.
  s.player->Songs = {s.app.rt->GetResources().LoadVideoClip("Video/ActionSongs/1")};
  s.player->PlayVideo(0);
  s.app.Frames(3);
  EXPECT_TRUE(s.player->st.empty());
  EXPECT_TRUE(s.app.rt->GetWorld().FindAll<DisplaySubtitle>(true).empty());
}

TEST(SongPlayerTest, ABrokenOrMissingSubtitleFileLeavesAClosableSongWithoutSubtitles) {
  WriteSubtitle("AS2", SubtitleText({"Two words", "0.5"}));
  WriteSubtitle("AS3", SubtitleText({"Hop", "soon"}));
  // Song 2 has two words but one time, song 3 has a time that is not a number, and no file is
  // written here for song 4. All three must still play.
  for (int index : {2, 3, 4}) {
    SCOPED_TRACE(index);
    LogCapture log;
    MediaScreen s("ActionSongs");
    ASSERT_TRUE(s.Play(index));
    EXPECT_TRUE(s.player->subtitle1.empty());
    EXPECT_TRUE(s.app.rt->GetWorld().FindAll<DisplaySubtitle>(true).empty());
    int naming = 0;
    // Adds 1 for each log line that names the file, so the expected 1 rules out both silence and a
    // repeated complaint.
    for (const auto& line : log.Lines()) naming += line.find("Subtitle/AS" + std::to_string(index)) != std::string::npos;
    EXPECT_EQ(naming, 1);
    s.Back();
    EXPECT_FALSE(s.VideoOpen());
    EXPECT_EQ(s.app.Scene(), "ActionSongs");
  }
}

// The layout's 1920x1080 box is fitted to the canvas by the smaller ratio whatever the clip's
// pixel size; a clip of another shape shows whole inside it, black beside it.
TEST(SongPlayerTest, TheBoxIsFittedToTheCanvasAndTheClipFillsItKeepingItsShape) {
  const struct {
    int width, height;
    float scale;
  } screens[] = {{960, 540, 1.0f}, {1920, 1200, 0.9f}, {2520, 1080, 1.0f}, {1440, 1080, 0.75f}};
  for (const auto& c : screens) {
    for (int song : {0, 10, 11}) {  // 1280x720, 1920x1080, 640x480
      SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " song " + std::to_string(song));
      MediaScreen s("ActionSongs", c.width, c.height);
      ASSERT_TRUE(s.Play(song));
      s.app.Frames(2);
      EXPECT_NEAR(s.player->Object()->LocalScale().x, c.scale, 1e-4);
      EXPECT_NEAR(s.player->Object()->LocalScale().y, c.scale, 1e-4);
      EXPECT_EQ(s.player->Object()->LocalScale().z, 1.f);
      const Rect box = s.player->Object()->Rect()->ScreenRect();
      const float canvas = c.height / 1080.f;  // screen pixels per canvas unit
      EXPECT_NEAR(box.w, 1920 * c.scale * canvas, 1);
      EXPECT_NEAR(box.h, 1080 * c.scale * canvas, 1);
      // Where a 4:3 picture leaves the box black: an eighth of its width on each side.
      const int y = static_cast<int>(box.y + box.h / 2);
      const auto lit = [&](float x) {
        const uint32_t p = s.app.backend->PixelAt(static_cast<int>(x), y);
        return (p >> 24) + ((p >> 16) & 255) + ((p >> 8) & 255) > 60;
      };
      const bool square = song == 11;
      EXPECT_EQ(lit(box.x + box.w * 0.06f), !square);
      EXPECT_EQ(lit(box.x + box.w * 0.94f), !square);
      EXPECT_TRUE(lit(box.x + box.w * 0.2f));
    }
  }
}

// The picture of a song is shown while it plays, and hidden by whatever ends it; a song after that
// shows its picture again.
TEST(SongPlayerTest, ASongShowsItsPictureUntilItEnds) {
  for (const char* scene : {"ActionSongs", "StorySongs"}) {
    SCOPED_TRACE(scene);
    MediaScreen s(scene);
    auto* surface = s.player->Object()->Get<VideoSurface>();
    for (int index : {0, 1}) {
      ASSERT_TRUE(s.Play(index));
      EXPECT_TRUE(surface->Enabled() && surface->raycastTarget);
      s.player->CloseVideo();
      s.app.Frames(1);
      EXPECT_FALSE(surface->Enabled() || surface->raycastTarget);
    }
  }
}

// What each reset leaves, from a paused song with its lines and a stray line outside the song's list.
TEST(SongPlayerTest, TheThreeResetsShareACoreAndDifferAsTheirTableSays) {
  WriteSubtitle("AS5", SubtitleText({"One", "0 0.5", "Two", "0.5 0.9"}));
  enum Kind { Ended,
              Closed,
              Replayed };
  const struct {
    Kind kind;
    bool letterBox, pausePanel, neverSleep, strayLineLeft;
  } cases[] = {{Ended, false, true, false, false}, {Closed, false, false, false, true}, {Replayed, true, false, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    MediaScreen s("ActionSongs");
    ASSERT_TRUE(s.Play(5));
    ASSERT_EQ(s.player->SubtitleLines.size(), 2u);
    ASSERT_FALSE(s.Music().IsMusicPlaying());
    ASSERT_FALSE(s.Shown("Canvas/HomeButton"));
    Ref<SceneObject> stray = s.app.rt->GetWorld().Instantiate("SubtitleLine", s.player->SubtitleContainer());
    s.screen->pausebase->SetActive(true);
    switch (c.kind) {
      case Ended: s.player->CheckOver(s.player->vp.Get()); break;
      case Closed: s.player->CloseVideo(); break;
      case Replayed: s.player->ReplayVideo(); break;
    }
    s.app.Frames(1);
    VideoPlayer* vp = s.player->vp.Get();
    EXPECT_FALSE(vp->IsPlaying());
    EXPECT_FALSE(vp->Enabled());
    EXPECT_FALSE(s.player->Object()->Get<VideoSurface>()->raycastTarget);
    EXPECT_FALSE(s.player->SubtitleContainer()->ActiveSelf());
    EXPECT_TRUE(s.player->SubtitleLines.empty());
    EXPECT_TRUE(s.player->subtitle1.empty() && s.player->timelist1.empty());
    EXPECT_EQ(s.player->currenttime, 0.f);
    EXPECT_FALSE(s.player->selectedvideoclip);
    EXPECT_TRUE(s.Shown("Canvas/HomeButton") && s.Shown("Canvas/SettingsButton"));
    EXPECT_TRUE(s.Music().IsMusicPlaying());
    EXPECT_EQ(s.player->LetterBox->ActiveSelf(), c.letterBox);
    EXPECT_EQ(s.screen->pausebase->ActiveSelf(), c.pausePanel);
    EXPECT_EQ(s.app.rt->GetDevice().NeverSleep(), c.neverSleep);
    EXPECT_EQ(s.app.rt->GetWorld().FindAll<DisplaySubtitle>(true).size(), c.strayLineLeft ? 1u : 0u);
    EXPECT_EQ(!stray || stray->IsDestroyed(), !c.strayLineLeft);
  }
}

TEST(SongPlayerTest, AtTheClipsEndTheMusicComesBackOnlyWithItsSwitchOn) {
  for (bool musicOn : {true, false}) {
    SCOPED_TRACE(musicOn);
    MediaScreen s("StorySongs");
    // The switch goes off before the song starts, so the end of the clip has to respect the switch
    // rather than simply restart the music.
    if (!musicOn) s.Music().StopAndSaveAudioStatus();
    ASSERT_TRUE(s.Play(0));
    EXPECT_TRUE(s.app.rt->GetDevice().NeverSleep());
    // The limit makes the test fail, rather than hang, if the clip's end never closes the video.
    ASSERT_TRUE(s.app.RunUntil([&] { return !s.VideoOpen(); }, 120));  // a 1 s clip
    EXPECT_EQ(s.Music().IsMusicPlaying(), musicOn);
    EXPECT_FALSE(s.app.rt->GetDevice().NeverSleep());
    EXPECT_TRUE(s.Shown("Canvas/HomeButton"));
    EXPECT_EQ(s.app.Scene(), "StorySongs");
  }
}

TEST(SongPlayerTest, PauseResumeAndReplayFromThePausePanel) {
  // Two words with three times: the last time closes the line.
  WriteSubtitle("SS6", SubtitleText({"Row row", "0 0.3 0.6"}));
  MediaScreen s("StorySongs");
  ASSERT_TRUE(s.Play(6));
  s.app.Frames(20);
  s.app.Tap(s.app.Find("Canvas/LetterBox/PauseButton"));
  // The paused clock is the reference for what follows: exactly equal after 20 more frames, and
  // greater once resumed.
  const float pausedAt = s.player->currenttime;
  EXPECT_GT(pausedAt, 0.2f);
  EXPECT_TRUE(s.Shown("Canvas/LetterBox/PausePanel"));
  EXPECT_FALSE(s.Shown("Canvas/LetterBox/PauseButton"));
  EXPECT_FALSE(s.Shown("Canvas/LetterBox/Video/Subtitles"));
  s.app.Frames(20);
  EXPECT_EQ(s.player->currenttime, pausedAt);
  s.Back();  // a paused song stays
  EXPECT_TRUE(s.VideoOpen());
  EXPECT_TRUE(s.Shown("Canvas/LetterBox/PausePanel"));

  s.app.Tap(s.app.Find("Canvas/LetterBox/PausePanel/Panel/ResumeButton"));
  EXPECT_TRUE(s.Shown("Canvas/LetterBox/Video/Subtitles"));
  EXPECT_TRUE(s.Shown("Canvas/LetterBox/PauseButton"));
  s.app.Frames(5);
  EXPECT_GT(s.player->currenttime, pausedAt);

  s.app.Tap(s.app.Find("Canvas/LetterBox/PauseButton"));
  // The pointer is kept only to compare addresses and is never followed, because the replay
  // removes the line behind it. With no line present it is null, and any new line then differs
  // from it.
  const SceneObject* oldLine = s.player->SubtitleLines.empty() ? nullptr : s.player->SubtitleLines[0].Get();
  s.app.Tap(s.app.Find("Canvas/LetterBox/PausePanel/Panel/ReplayButton"));
  EXPECT_FALSE(s.Shown("Canvas/LetterBox/PausePanel"));
  EXPECT_TRUE(s.Shown("Canvas/LetterBox/PauseButton"));
  EXPECT_EQ(s.screen->currentselectedsongid, 6);
  EXPECT_EQ(s.player->currenttime, 0.f);
  ASSERT_EQ(s.player->SubtitleLines.size(), 1u);  // read anew
  EXPECT_NE(s.player->SubtitleLines[0].Get(), oldLine);
  EXPECT_FALSE(s.Music().IsMusicPlaying());  // the replay's restart of the music is stopped again at once
  // Playback does not begin with the tap itself, so the test waits for it. The clock must then be
  // near zero instead of carrying on from the paused time.
  ASSERT_TRUE(s.app.RunUntil([&] { return s.player->vp->IsPlaying(); }, 300));
  EXPECT_LT(s.player->currenttime, 0.1f);

  s.app.Tap(s.app.Find("Canvas/LetterBox/PauseButton"));
  s.app.Tap(s.app.Find("Canvas/LetterBox/PausePanel/Panel/CloseButton"));
  EXPECT_FALSE(s.VideoOpen());
  EXPECT_FALSE(s.Shown("Canvas/LetterBox/PausePanel"));
  ASSERT_TRUE(s.Play(6));  // the next song brings its pause button back
  EXPECT_TRUE(s.Shown("Canvas/LetterBox/PauseButton"));
}

TEST(SongPlayerTest, AVideoClosedWhileItIsPreparedStaysClosed) {
  MediaScreen s("ActionSongs");
  // PlaySong is used without waiting for playback, so CloseVideo arrives before a single frame has
  // run. The 30 frames after it give a late start the chance to show itself.
  s.screen->PlaySong(7);
  s.player->CloseVideo();
  s.app.Frames(30);
  EXPECT_FALSE(s.player->vp->IsPlaying());
  EXPECT_FALSE(s.VideoOpen());
}

TEST(SongPlayerTest, ASongOutsideTheListChangesNothing) {
  LogCapture log;
  MediaScreen s("ActionSongs");
  // The size is the smallest index past the end, since the last song is at size - 1; together with
  // -1 it tests both bounds.
  s.screen->PlaySong(static_cast<int>(s.player->Songs.size()));
  s.screen->PlaySong(-1);
  s.app.Frames(2);
  EXPECT_FALSE(s.VideoOpen());
  EXPECT_TRUE(s.Shown("Canvas/HomeButton"));
  EXPECT_TRUE(testing::Logged(log, "No song -1"));
}

}  // namespace
}  // namespace tovik

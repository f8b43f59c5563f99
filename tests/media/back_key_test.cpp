/*
 * Presses the back key once in each state listed in a table and checks which single thing changed.
 * Each row gets a new screen for its scene, then its setup, the press, one more frame and its
 * check. The setups build on one another: playing a card first opens its unit, and the paused rows
 * first start a video.
 */
#include <gtest/gtest.h>

#include <functional>

#include "media/flash_card_script.h"
#include "media/media_content.h"
#include "platform/ui/canvas.h"

namespace tovik {
namespace {

using testing::MediaScreen;

// The result is dereferenced at once, so the scene must hold a FlashCardScript, as FlashCards
// does.
FlashCardScript& Cards(MediaScreen& s) { return *s.app.rt->GetWorld().FindFirst<FlashCardScript>(true); }

// One press of the back key in each state of the three screens: the first rule that applies
// acts, and only it.
TEST(BackKeyTest, OnePressTakesTheFirstRuleThatApplies) {
  struct Case {
    const char* what;
    const char* scene;
    std::function<void(MediaScreen&)> setUp;
    std::function<void(MediaScreen&)> check;
  };
  // A failed ASSERT leaves only this lambda; the row still goes on to the press and its check.
  auto playSong = [](MediaScreen& s) { ASSERT_TRUE(s.Play(0)); };
  auto openUnit = [](MediaScreen& s) {
    // The index counts from 0, so 2 opens unit 3, which has a clip for each of its three cards.
    Cards(s).LoadFlashCard(2);
    s.app.Frames(1);
  };
  auto playCard = [&](MediaScreen& s) {
    openUnit(s);
    s.app.Tap(Cards(s).CardContent()->Child(0));
    // The tap opens the video before playback begins, so this waits, for at most 300 frames, until
    // the clip is playing.
    ASSERT_TRUE(s.app.RunUntil([&] { return s.player->vp->IsPlaying(); }, 300));
  };
  auto pause = [](MediaScreen& s) { s.app.Tap(s.app.Find("Canvas/LetterBox/PauseButton")); };
  auto home = [](MediaScreen& s) { EXPECT_EQ(s.app.Scene(), "GameScene"); };
  const std::vector<Case> cases = {
      {"list: home", "ActionSongs", [](MediaScreen&) {}, home},
      {"list: home", "StorySongs", [](MediaScreen&) {}, home},
      {"settings over the list: only the panel closes", "StorySongs",
       [](MediaScreen& s) { s.app.Tap(s.app.Find("Canvas/SettingsButton")); },
       [](MediaScreen& s) {
         EXPECT_FALSE(s.Shown("Canvas/Settings"));
         EXPECT_EQ(s.app.Scene(), "StorySongs");
       }},
      {"playing song: the video closes and the list stays", "ActionSongs", playSong,
       [](MediaScreen& s) {
         EXPECT_FALSE(s.VideoOpen());
         EXPECT_TRUE(s.Shown("Canvas/HomeButton"));
         EXPECT_EQ(s.app.Scene(), "ActionSongs");
       }},
      {"paused song: nothing", "StorySongs",
       [&](MediaScreen& s) {
         playSong(s);
         pause(s);
       },
       [](MediaScreen& s) {
         // Both the panel and the paused player are checked, since the press must neither resume
         // nor close the song.
         EXPECT_TRUE(s.Shown("Canvas/LetterBox/PausePanel"));
         EXPECT_TRUE(s.player->vp->IsPaused());
       }},
      {"grid: home", "FlashCards", [](MediaScreen&) {}, home},
      {"card list: back to the grid", "FlashCards", openUnit,
       [](MediaScreen& s) {
         EXPECT_TRUE(s.Shown("Canvas/MainFlashCards"));
         EXPECT_EQ(s.app.Scene(), "FlashCards");
       }},
      {"settings over the card list: only the panel closes", "FlashCards",
       [&](MediaScreen& s) {
         openUnit(s);
         s.app.Tap(s.app.Find("Canvas/SettingsButton"));
       },
       [](MediaScreen& s) {
         EXPECT_FALSE(s.Shown("Canvas/Settings"));
         EXPECT_TRUE(s.Shown("Canvas/SubFlashCards"));
       }},
      {"playing card: the video closes and the card list stays", "FlashCards", playCard,
       [](MediaScreen& s) {
         EXPECT_FALSE(s.VideoOpen());
         EXPECT_TRUE(s.Shown("Canvas/SubFlashCards"));
         // A playing card hides the list through its opacity and leaves it active, so Shown alone
         // would not notice a list that stayed invisible.
         EXPECT_EQ(Cards(s).SubFlashCardScrollGO->Get<CanvasGroup>()->alpha, 1.f);
         EXPECT_EQ(s.app.Scene(), "FlashCards");
       }},
      {"paused card: nothing", "FlashCards",
       [&](MediaScreen& s) {
         playCard(s);
         pause(s);
       },
       [](MediaScreen& s) {
         EXPECT_TRUE(s.VideoOpen());
         EXPECT_TRUE(s.Shown("Canvas/LetterBox/PausePanel"));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.scene) + ", " + c.what);
    MediaScreen s(c.scene);
    c.setUp(s);
    // Back runs one frame for the key going down and one for it coming up; the frame after it
    // makes three before the check.
    s.Back();
    s.app.Frames(1);
    c.check(s);
  }
}

}  // namespace
}  // namespace tovik

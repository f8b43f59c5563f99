#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "media/flash_card_script.h"
#include "media/media_content.h"
#include "media/pagination_child.h"
#include "media/sub_flash_card_script.h"
#include "platform/log/log.h"
#include "platform/pictures/sprite.h"
#include "platform/resources/resources.h"
#include "platform/scene/scene_assets.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/text.h"
#include "platform/playback/video_surface.h"
#include "platform/video/video_clip.h"

namespace tovik {
namespace {

using testing::MediaScreen;

struct FlashCards : ::testing::Test {
  void SetUp() override {
    cards = s.app.rt->GetWorld().FindFirst<FlashCardScript>(true);
    ASSERT_TRUE(cards);
  }
  std::string Title() { return s.app.Find("Canvas/TitleBanner/Title")->Get<Text>()->text; }
  std::string UnitName() { return s.app.Find("Canvas/UnitName")->Get<Text>()->text; }
  SceneObject* Strip() { return cards->CardContent(); }
  std::vector<std::string> PageNumbers() {
    std::vector<std::string> out;
    for (auto& n : cards->paginationparent->Children())
      if (!n->IsDestroyed()) out.push_back(n->Child(1)->Get<Text>()->text);
    return out;
  }
  bool Lit(size_t page) { return cards->paginationparent->Child(page)->Child(0)->ActiveSelf(); }
  float ListOpacity() { return cards->SubFlashCardScrollGO->Get<CanvasGroup>()->alpha; }
  SceneObject* Card(size_t j) { return Strip()->Child(j); }

  MediaScreen s{"FlashCards"};
  FlashCardScript* cards = nullptr;
};

TEST_F(FlashCards, TheGridNamesItsUnitCardsAndOpensAUnitsStripWithPageNumbers) {
  for (int u = 1; u <= 8; ++u) EXPECT_TRUE(s.app.rt->GetWorld().FindByName("MainFlashcards" + std::to_string(u))) << u;
  EXPECT_EQ(cards->FlashcardsMainList.size(), 8u);
  EXPECT_EQ(Title(), "Flashcards");
  EXPECT_EQ(UnitName(), "");
  EXPECT_FALSE(s.Shown("Canvas/BackButton"));

  s.app.Tap(s.app.rt->GetWorld().FindByName("MainFlashcards3"));
  EXPECT_EQ(Title(), "Flashcards 3");
  EXPECT_EQ(UnitName(), "Toys") << "the unit's name beside its number";
  EXPECT_EQ(cards->CurrentSelectedMainFlashcardIndex, 2);
  EXPECT_EQ(cards->noofsubflashcards, 3);
  EXPECT_EQ(cards->FlashcardSubList3Sprites.size(), 3u);
  EXPECT_EQ(cards->FlashcardSubList3Videos.size(), 3u);
  EXPECT_FALSE(s.Shown("Canvas/MainFlashCards"));
  EXPECT_TRUE(s.Shown("Canvas/BackButton"));
  ASSERT_EQ(Strip()->ChildCount(), 3u);
  EXPECT_EQ(PageNumbers(), (std::vector<std::string>{"1", "2", "3"}));
  for (size_t j = 0; j < 3; ++j) {
    auto* card = Card(j)->Get<SubFlashCardScript>();
    EXPECT_EQ(card->flashvideoindex, static_cast<int>(j));
    EXPECT_EQ(card->currentselectedflashcard, 2);
    EXPECT_EQ(card->videocliptoplay, cards->selectedsubvideoclips[j]);
    EXPECT_EQ(Card(j)->Child(1)->Get<Image>()->sprite, cards->selectedsubflashcards[j]);
  }
  s.app.Frames(2);
  EXPECT_TRUE(Lit(0));  // the strip opens at its start
}

// A build that brings its files over the network has what the scene names before it starts:
// every card and clip a unit opens later is named, yet only the grid is decoded ahead.
TEST_F(FlashCards, TheSceneNamesEveryUnitsCardsButDecodesOnlyTheGridAhead) {
  Resources& r = s.app.rt->GetResources();
  const std::set<std::string> all = SceneFilePaths(r, "FlashCards"), ahead = SceneAssetPaths(r, "FlashCards", false);
  const auto under = [](const std::set<std::string>& folders, const std::string& name) {
    return std::any_of(folders.begin(), folders.end(), [&](const std::string& f) { return name.starts_with(f + "/"); });
  };
  for (const auto& grid : cards->FlashcardsMainList) EXPECT_TRUE(under(ahead, grid->Name())) << grid->Name();
  size_t later = 0;
  for (int u = 0; u < 8; ++u) {
    cards->LoadFlashCard(u);
    std::vector<std::string> names;
    for (const auto& card : cards->selectedsubflashcards) names.push_back(card->Name());
    for (const auto& clip : cards->selectedsubvideoclips) names.push_back(clip->Name());
    for (const std::string& name : names) {
      EXPECT_TRUE(under(all, name)) << name << " is loaded but not named";
      EXPECT_FALSE(under(ahead, name)) << name << " is decoded before its unit opens";
    }
    later += names.size();
  }
  EXPECT_GT(later, 0u);
}

TEST_F(FlashCards, GoingBackAndReopeningRebuildsTheUnitFromItsStart) {
  cards->LoadFlashCard(2);
  s.app.Frames(2);
  std::vector<Ref<SceneObject>> first;
  for (auto& c : Strip()->Children()) first.emplace_back(c.get());
  cards->childflashcardcontent->anchoredPosition = {-400, 0};  // scrolled
  s.app.Tap(s.app.Find("Canvas/BackButton"));
  s.app.Frames(1);
  EXPECT_EQ(Title(), "Flashcards");
  EXPECT_EQ(UnitName(), "");
  EXPECT_TRUE(s.Shown("Canvas/MainFlashCards"));
  EXPECT_FALSE(s.Shown("Canvas/SubFlashCards"));
  EXPECT_FALSE(s.Shown("Canvas/BackButton"));
  EXPECT_EQ(Strip()->ChildCount(), 0u);
  EXPECT_EQ(cards->paginationparent->ChildCount(), 0u);
  EXPECT_EQ(cards->childflashcardcontent->anchoredPosition, Vec2(0, 0));
  for (auto& c : first) EXPECT_FALSE(c);

  cards->LoadFlashCard(2);
  s.app.Frames(2);
  EXPECT_EQ(Strip()->ChildCount(), 3u);
  EXPECT_EQ(PageNumbers(), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(s.app.rt->GetWorld().FindAll<PaginationChildNew>(true).size(), 3u);
  EXPECT_TRUE(Lit(0));
}

TEST_F(FlashCards, AUnitWithFewerVideosThanPicturesPlaysNothingForTheCardWithout) {
  // The mismatch is logged while the unit loads, so the capture has to exist before that call.
  LogCapture log;
  // Index 3 is unit 4, whose third card has a picture but no clip. That card is at position 2 in
  // the strip, yet the log calls it flash card 3.
  cards->LoadFlashCard(3);
  EXPECT_TRUE(testing::Logged(log, "3 pictures but 2 videos"));
  ASSERT_EQ(Strip()->ChildCount(), 3u);
  EXPECT_FALSE(Card(2)->Get<SubFlashCardScript>()->videocliptoplay);
  s.app.Frames(1);
  s.app.Tap(Card(2));
  EXPECT_FALSE(s.VideoOpen());
  EXPECT_TRUE(testing::Logged(log, "Flash card 3 has no video"));
}

TEST_F(FlashCards, ACardPlaysItsVideoOverTheHiddenListAndTheListComesBackAtItsEnd) {
  // The pass with music comes first because the second stops it for good on the same screen.
  for (bool musicOn : {true, false}) {
    SCOPED_TRACE(musicOn);
    if (!musicOn) s.Music().StopAndSaveAudioStatus();
    cards->LoadFlashCard(2);
    s.app.Frames(2);
    s.app.Tap(Card(1));
    EXPECT_EQ(cards->currentplayingGO.Get(), Card(1)->Get<SubFlashCardScript>());
    EXPECT_TRUE(s.VideoOpen());
    EXPECT_EQ(ListOpacity(), 0.f);
    EXPECT_FALSE(s.Music().IsMusicPlaying());
    auto* surface = s.player->Object()->Get<VideoSurface>();
    // While the video plays, its surface takes hits and so shields the cards behind it. It must
    // stop doing so afterwards, or the list could not be tapped.
    EXPECT_TRUE(surface->Enabled() && surface->raycastTarget);
    EXPECT_EQ(s.player->Object()->Rect()->Size(), Vec2(160, 90));
    EXPECT_NEAR(s.player->Object()->LocalScale().x, 12.f, 1e-4);  // 1920 / 160 and 1080 / 90
    EXPECT_TRUE(s.Shown("Canvas/LetterBox/PauseButton"));
    ASSERT_TRUE(s.app.RunUntil([&] { return s.player->vp->IsPlaying(); }, 300));
    // The hidden list does not take taps through the video.
    s.app.Tap(Card(2));
    EXPECT_EQ(cards->currentplayingGO.Get(), Card(1)->Get<SubFlashCardScript>());

    ASSERT_TRUE(s.app.RunUntil([&] { return !s.VideoOpen(); }, 120));
    EXPECT_EQ(ListOpacity(), 1.f);
    EXPECT_FALSE(surface->raycastTarget);
    // The music comes back after the clip only if it was on before.
    EXPECT_EQ(s.Music().IsMusicPlaying(), musicOn);
    EXPECT_TRUE(s.Shown("Canvas/SubFlashCards"));
    // Returns to the grid, so that the second pass opens the unit from the same state as the
    // first.
    cards->Back();
    s.app.Frames(1);
  }
}

TEST_F(FlashCards, ReplayFromThePausePanelPlaysTheSameCardAgain) {
  cards->LoadFlashCard(2);
  s.app.Frames(2);
  s.app.Tap(Card(0));
  ASSERT_TRUE(s.app.RunUntil([&] { return s.player->vp->IsPlaying(); }, 300));
  // Lets the clip advance, so that its time before the replay is clearly later than the time just
  // after the restart.
  s.app.Frames(20);
  s.app.Tap(s.app.Find("Canvas/LetterBox/PauseButton"));
  EXPECT_TRUE(s.Shown("Canvas/LetterBox/PausePanel"));
  EXPECT_TRUE(s.Shown("Canvas/HomeButton"));  // a card video leaves home and settings alone
  const double before = s.player->vp->Time();
  s.app.Tap(s.app.Find("Canvas/LetterBox/PausePanel/Panel/ReplayButton"));
  EXPECT_FALSE(s.Shown("Canvas/LetterBox/PausePanel"));
  EXPECT_TRUE(s.VideoOpen());
  ASSERT_TRUE(s.app.RunUntil([&] { return s.player->vp->IsPlaying(); }, 300));
  EXPECT_LT(s.player->vp->Time(), before);
  EXPECT_EQ(cards->currentplayingGO.Get(), Card(0)->Get<SubFlashCardScript>());
  EXPECT_EQ(ListOpacity(), 0.f);

  // Closing from the pause panel must bring the list back at once, without the clip reaching its
  // end.
  s.app.Tap(s.app.Find("Canvas/LetterBox/PauseButton"));
  s.app.Tap(s.app.Find("Canvas/LetterBox/PausePanel/Panel/CloseButton"));
  EXPECT_FALSE(s.VideoOpen());
  EXPECT_EQ(ListOpacity(), 1.f);
  EXPECT_TRUE(s.Shown("Canvas/SubFlashCards"));
}

}  // namespace
}  // namespace tovik

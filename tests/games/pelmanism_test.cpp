#include "games/memory/pelmanism_script.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "games/game_content.h"
#include "games/game_play.h"
#include "games/memory/tap_detector.h"
#include "platform/playback/audio_source.h"
#include "platform/input/collider.h"
#include "platform/random/random.h"
#include "platform/render/sprite_renderer.h"
#include "platform/resources/resources.h"
#include "platform/pictures/sprite.h"
#include "platform/store/preference_store.h"
#include "progress/data_manager.h"

namespace tovik {
namespace {

using testing::AppRuntime;
using testing::Logged;
using testing::Playing;

// Only the picture files are made from this list. The scene text and the expected deal spell the
// words out again, so a change here has to be repeated there.
const char* kWords[] = {"Cutting", "Painting", "Pasting", "Scissors"};

// A memory scene of unit 1 with square pictures named like its words, and a small card template.
struct MemoryContent : testing::GameContent {
  MemoryContent() {
    namespace fs = std::filesystem;
    fs::create_directories(dir.Path() / "Words");
    const auto square = testing::FixtureContent() / "Sprites/Square.png";
    for (const char* w : kWords) fs::copy_file(square, dir.Path() / "Words" / (std::string(w) + ".png"));
    // S0 to S7 are one image under eight names, which lets the shuffle test tell the entries
    // apart.
    for (char i = '0'; i < '8'; ++i) fs::copy_file(square, dir.Path() / "Sprites" / (std::string{'S', i} + ".png"));
    // Cover must stay the first child and Picture the second, because CoverX and PictureX reach
    // them by index. Picture starts with an x scale of 0, so a new card is closed.
    Write("templates/MemoryCard.json", R"({"object": {"name": "Card", "components": [
      {"type": "BoxCollider2D", "size": [1.5, 1.5]}, {"type": "AudioSource"}, {"type": "TapDetector"}],
      "children": [
        {"name": "Cover", "components": [{"type": "SpriteRenderer", "sprite": "Sprites/Square"}]},
        {"name": "Picture", "scale": [0, 1, 1], "components": [{"type": "SpriteRenderer"}]}]}})");
    AddScene("Unit1Game1ZebraPelmanism", "PelmanismScript", R"("CardParent": "@CardParent",
        "Level1Unit1SpriteImages": ["Words/Cutting", "Words/Painting", "Words/Pasting", "Words/Scissors"],
        "Cutting": "Music/Background", "Painting": "Music/Background", "Pasting": "Music/Background",
        "Scissors": "Music/Background",)",
             R"(, {"name": "CardParent", "components": [{"type": "GridLayout2D", "columns": 4, "spacing": [2, 2]}]})");
  }
};

struct Memory {
  explicit Memory(uint64_t seed = 1) : app(content.dir.Path()) {
    app.rt->GetRandom().Seed(seed);
    EXPECT_TRUE(app.Load("Unit1Game1ZebraPelmanism"));
    DataManager::DM->currentGameUnit = 1;
    // The unit is set before any frame runs, and the eight cards, four pictures dealt twice, are
    // counted only after two frames.
    app.Frames(2);
    game = app.rt->GetWorld().FindFirst<PelmanismScript>();
    EXPECT_TRUE(game && game->ImageListOriginal.size() == 8);
  }
  SceneObject* Card(size_t i) { return game->ImageListOriginal[i].Get(); }
  TapDetector& Detector(size_t i) { return *Card(i)->Get<TapDetector>(); }
  size_t Partner(size_t i) { return testing::PartnerCard(*game, i); }
  // Gives the lowest index with another item name. If cards 0 and 1 are a pair, the answer for 0
  // is 2. With no such card it returns `i` itself.
  size_t NotPartner(size_t i) {
    for (size_t j = 0; j < 8; ++j)
      if (Detector(j).itemname != Detector(i).itemname) return j;
    return i;
  }
  void Tap(size_t i) {
    const Vec2 at = testing::WindowPointOfWorld(Card(i)->WorldPosition());
    // The press is taken up by the frame run here, but the release only waits in the queue until
    // the next frame. A tap therefore advances the game by one frame.
    app.rt->GetInput().PushPointer(0, PointerPhase::Down, at);
    app.Frames(1);
    app.rt->GetInput().PushPointer(0, PointerPhase::Up, at);
  }
  void Seconds(float s) { app.Frames(static_cast<int>(s * 60 + 0.5f)); }
  float CoverX(size_t i) { return Card(i)->Child(0)->LocalScale().x; }
  float PictureX(size_t i) { return Card(i)->Child(1)->LocalScale().x; }
  SceneObject* Frame(const char* name) { return app.Find(std::string("Frame/") + name); }

  MemoryContent content;
  AppRuntime app;
  LogCapture log;
  PelmanismScript* game = nullptr;
};

TEST(PelmanismTest, TheDealHoldsEveryPictureTwiceAndTheShuffleLeavesNothingInPlace) {
  Memory m;
  std::map<std::string, int> dealt;
  for (size_t i = 0; i < 8; ++i) {
    const TapDetector& d = m.Detector(i);
    ++dealt[d.itemname];
    ASSERT_TRUE(m.Card(i)->Child(1)->Get<SpriteRenderer>()->sprite);
    EXPECT_EQ(PelmanismScript::SpriteName(*m.Card(i)->Child(1)->Get<SpriteRenderer>()->sprite), d.itemname);
    EXPECT_TRUE(m.Card(i)->Get<AudioSource>()->clip) << d.itemname << " has its word";
  }
  EXPECT_EQ(dealt, (std::map<std::string, int>{{"Cutting", 2}, {"Painting", 2}, {"Pasting", 2}, {"Scissors", 2}}));

  // Eight distinct entries, to follow every place: one single cycle, so no fixed point.
  std::vector<std::shared_ptr<const Sprite>> original;
  for (int i = 0; i < 8; ++i) original.push_back(m.app.rt->GetResources().LoadSprite("Sprites/S" + std::to_string(i)));
  for (uint64_t seed = 1; seed <= 40; ++seed) {
    m.app.rt->GetRandom().Seed(seed);
    auto list = original;
    m.game->RandomizeArray(list);
    std::vector<size_t> from(8);
    // from[i] is the old place of the entry now at i. The search compares pointers, so equal
    // images under different names stay distinct.
    for (size_t i = 0; i < 8; ++i) from[i] = std::find(original.begin(), original.end(), list[i]) - original.begin();
    std::set<size_t> cycle;
    // Follows the places from 0 for eight steps. With four entries, from = {2, 0, 3, 1} leads 0,
    // 2, 3, 1 and back to 0, visiting all of them; two shorter cycles would leave some out and
    // make the set too small.
    for (size_t at = 0, step = 0; step < 8; ++step) cycle.insert(at = from[at]);
    EXPECT_EQ(cycle.size(), 8u) << "seed " << seed;
  }
}

TEST(PelmanismTest, AMatchStaysOpenFreesTapsAtHalfASecondAndSaysYesAtOne) {
  Memory m;
  const size_t a = 0, b = m.Partner(0);
  m.Tap(a);
  EXPECT_TRUE(m.game->isTweening);
  EXPECT_TRUE(Playing(m.Card(a)));  // its word
  m.Seconds(0.4f);
  m.Tap(a);  // during its own flip: nothing
  EXPECT_FALSE(Logged(m.log, "Already opened"));
  m.Seconds(0.7f);
  EXPECT_TRUE(m.game->isFirstSelected);
  EXPECT_FALSE(m.game->isTweening);
  m.Tap(a);  // open and waiting for its partner
  EXPECT_TRUE(Logged(m.log, "Already opened"));
  m.Tap(b);
  // Half a second after the second tap the match is already counted and taps are free again, while
  // Yes is still to come.
  m.Seconds(0.5f);
  EXPECT_TRUE(Logged(m.log, "Match found " + m.Detector(a).itemname));
  EXPECT_FALSE(m.game->isTweening);
  EXPECT_EQ(m.game->foundObjects, 1);
  EXPECT_FALSE(Playing(m.Frame("Yes")));
  m.Seconds(0.5f);
  EXPECT_TRUE(Playing(m.Frame("Yes")));
  EXPECT_TRUE(m.Detector(a).ismatchfound && m.Detector(b).ismatchfound);
  EXPECT_FLOAT_EQ(m.PictureX(b), 1.f);
  // Resuming switches the cards' colliders on again, so the found card receives the next tap and
  // has to refuse it by itself.
  m.game->PauseGame();
  m.game->ResumeGame();
  m.Tap(a);  // found cards stay open and silent
  m.app.Frames(1);
  EXPECT_FALSE(m.game->isTweening);
  EXPECT_FLOAT_EQ(m.CoverX(a), 0.f);
  EXPECT_FLOAT_EQ(m.PictureX(a), 1.f);
}

TEST(PelmanismTest, AMismatchSaysNoAndTurnsBothBackOverTwoAndAHalfSeconds) {
  Memory m;
  const size_t a = 0, b = m.NotPartner(0);
  size_t c = 1;
  while (c == b || c == a) ++c;
  m.Tap(a);
  m.Seconds(1.1f);
  m.Tap(b);  // 0 s
  m.Seconds(0.9f);
  EXPECT_FALSE(Playing(m.Frame("No")));
  m.Seconds(0.2f);
  EXPECT_TRUE(Playing(m.Frame("No")));
  EXPECT_FLOAT_EQ(m.PictureX(b), 1.f);  // both show their pictures for a moment
  EXPECT_FLOAT_EQ(m.PictureX(a), 1.f);
  m.Seconds(0.4f);  // 1.5 s
  m.Tap(c);         // refused while the pair turns back
  EXPECT_LT(m.Card(c)->LocalScale().x, 1.f) << "a refused press still gets a small answer";
  m.Tap(c);
  m.Seconds(0.9f);  // 2.4 s
  EXPECT_FLOAT_EQ(m.Card(c)->LocalScale().x, 1.f) << "and the card is its own size again";
  EXPECT_TRUE(m.game->isTweening);
  EXPECT_FLOAT_EQ(m.CoverX(c), 1.f);
  m.Seconds(0.2f);
  EXPECT_FALSE(m.game->isTweening);
  for (size_t i : {a, b}) {
    EXPECT_FLOAT_EQ(m.CoverX(i), 1.f);
    EXPECT_FLOAT_EQ(m.PictureX(i), 0.f);
    EXPECT_FALSE(m.Detector(i).isopened);
  }
  EXPECT_FALSE(m.game->isFirstSelected);
  EXPECT_FALSE(m.game->firstselectedGO);
  m.Tap(c);  // accepted now
  EXPECT_TRUE(m.game->isTweening);
}

TEST(PelmanismTest, PauseSwitchesTheCardsOffAndAFourthMatchFinishedBehindItWins) {
  Memory m;
  std::vector<size_t> firsts;
  // Takes each pair once, by its lower index. If 0 and 3 are partners, 0 is kept and 3 is passed
  // over.
  for (size_t i = 0; i < 8; ++i)
    if (m.Partner(i) > i) firsts.push_back(i);
  ASSERT_EQ(firsts.size(), 4u);
  for (size_t k = 0; k < 3; ++k) ASSERT_TRUE(testing::OpenPair(m.app, *m.game, firsts[k], m.Partner(firsts[k])));
  EXPECT_EQ(m.game->foundObjects, 3);
  m.Tap(firsts[3]);
  m.Seconds(1.1f);
  m.Tap(m.Partner(firsts[3]));
  // Pauses while the last card is still turning. The match completes half a second after the tap,
  // so the 0.6 s below carry it past the win with the game still paused.
  m.game->PauseGame();
  for (size_t i = 0; i < 8; ++i) EXPECT_FALSE(m.Card(i)->Get<Collider2D>()->Enabled());
  EXPECT_FALSE(m.game->won);
  m.Seconds(0.6f);
  EXPECT_TRUE(m.game->won);
  EXPECT_TRUE(m.game->isPaused);
  EXPECT_EQ(m.app.rt->Prefs().GetString("isZebra1Completed", ""), "true");
  EXPECT_TRUE(Playing(m.Frame("Applause")));
  m.Seconds(1.5f);
  EXPECT_TRUE(m.Frame("LevelUp")->ActiveSelf());
  EXPECT_TRUE(m.Frame("PauseScreen")->ActiveSelf());  // the memory game leaves it up
  EXPECT_FALSE(m.game->firstselectedGO);
  EXPECT_FALSE(m.game->secondselectedGO);
  m.game->ResumeGame();
  for (size_t i = 0; i < 8; ++i) EXPECT_TRUE(m.Card(i)->Get<Collider2D>()->Enabled());
  m.game->PauseGame();
  EXPECT_FALSE(m.game->isPaused);  // refused for good once won
}

TEST(PelmanismTest, TheCodeGoesByTheUnitPlayed) {
  const std::pair<int, const char*> cases[] = {{6, "isLion6Completed"}, {3, ""}};
  for (const auto& [unit, key] : cases) {
    SCOPED_TRACE(unit);
    Memory m;
    // The cards of unit 1 are already dealt, so changing the unit now affects only the record of
    // the win.
    DataManager::DM->currentGameUnit = unit;
    ASSERT_TRUE(testing::WinMemory(m.app, *m.game));
    EXPECT_TRUE(m.game->won);
    // Without a code for the unit, the key of unit 1 is read instead, to show that the win was not
    // recorded under the scene's own unit. The default "unset" tells a missing key from an empty
    // value.
    EXPECT_EQ(m.app.rt->Prefs().GetString(*key ? key : "isZebra1Completed", "unset"), *key ? "true" : "unset");
  }
}

}  // namespace
}  // namespace tovik

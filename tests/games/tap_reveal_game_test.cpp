#include "games/singletap/tap_reveal_game_controller.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "games/game_content.h"
#include "games/game_play.h"
#include "platform/random/random.h"
#include "platform/render/sprite_renderer.h"
#include "platform/store/preference_store.h"
#include "progress/data_manager.h"

namespace tovik {
namespace {

using testing::AppRuntime;
using testing::Logged;
using testing::Playing;

// Pictures named by `names` in a row, one world unit apart, each saying the test sound.
std::string Pictures(const std::vector<std::string>& names) {
  std::string out;
  float x = -(static_cast<float>(names.size()) - 1);
  for (size_t i = 0; i < names.size(); ++i, x += 2) {
    const std::string path = "@Pictures/" + std::to_string(i);
    out += std::string(i ? "," : "") + R"({"name": ")" + names[i] + R"(", "position": [)" + std::to_string(x) +
           R"(, 0, 0], "components": [
             {"type": "SpriteRenderer", "sprite": "Sprites/Square"}, {"type": "BoxCollider2D"}, {"type": "AudioSource"},
             {"type": "TapRevealObjectData", "audio": "Music/Background"},
             {"type": "TapRevealObject", "data": "@Pictures/)" +
           names[i] + R"(",
              "onTappedOnObject": [{"target": "@Main Camera", "op": "SelectObject"}]}]})";
  }
  return R"(, {"name": "Pictures", "children": [)" + out + "]}";
}

struct SingleTap {
  // The comma expression in app's initialiser writes the scene first and then passes on the
  // folder, so the scene exists before the runtime opens it.
  explicit SingleTap(const std::vector<std::string>& names, const std::string& scene = "Unit3Game4ElephantSingleTap",
                     uint64_t seed = 1)
      : app((content.AddScene(scene, "TapRevealGameController", "", Pictures(names)), content.dir.Path())) {
    app.rt->GetRandom().Seed(seed);
    EXPECT_TRUE(app.Load(scene));
    app.Frames(1);
    game = app.rt->GetWorld().FindFirst<TapRevealGameController>();
    EXPECT_TRUE(game);
  }
  SceneObject* Current() { return game->currentObject ? game->currentObject->Object() : nullptr; }
  // Needs a current picture, since it reads that picture's name. It compares names, not objects,
  // so for two pictures both called Kite it returns null.
  SceneObject* Other() {
    for (auto& p : game->pooledObjects)
      if (p->Object()->Name() != Current()->Name()) return p->Object();
    return nullptr;
  }
  void Tap(SceneObject* picture) { testing::TapWorld(app, picture->WorldPosition()); }
  void FindCurrent() { ASSERT_TRUE(testing::TapAskedPicture(app, *game)); }
  SceneObject* Frame(const char* name) { return app.Find(std::string("Frame/") + name); }

  // Must stay ahead of app, whose initialiser already uses it.
  testing::GameContent content;
  AppRuntime app;
  LogCapture log;
  TapRevealGameController* game = nullptr;
};

TEST(TapRevealGameTest, ThePictureShuffledLastIsAlwaysAskedForLast) {
  for (uint64_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    SingleTap t({"Kite", "Robot", "Yoyo", "Puzzle", "Drum"}, "Unit3Game4ElephantSingleTap", seed);
    ASSERT_EQ(t.game->pooledObjects.size(), 5u);
    // Read after the first tick has shuffled the pool and before any tap, because found pictures
    // leave the pool.
    const std::string last = t.game->pooledObjects.back()->Object()->Name();
    std::vector<std::string> asked;
    // Five pictures need five rounds. The limit of six keeps a game that is never won from looping
    // for ever and lets the size check below report it.
    while (!t.game->won && asked.size() < 6) {
      asked.push_back(t.Current()->Name());
      t.FindCurrent();
    }
    ASSERT_EQ(asked.size(), 5u);
    EXPECT_EQ(asked.back(), last);
    EXPECT_TRUE(t.game->won);
    EXPECT_EQ(t.app.rt->Prefs().GetString("isElephant3Completed", ""), "true");
  }
}

TEST(TapRevealGameTest, ACorrectTapFadesThePictureAndTheNextWordComesRightAfter) {
  SingleTap t({"Kite", "Robot", "Yoyo"});
  SceneObject* first = t.Current();
  EXPECT_TRUE(Playing(first));  // the first word is heard on the first tick
  t.app.Frames(140);            // the tap comes at about 2.4 s, so the 3 s repeat falls in the fade
  SceneObject* other = t.Other();
  t.Tap(first);
  EXPECT_TRUE(t.game->tweening);
  EXPECT_TRUE(Playing(t.Frame("Yes")));
  // Read just after the tap, when the fade has begun but not ended, so the alpha lies strictly
  // between 0 and 1.
  const float alpha = first->Get<SpriteRenderer>()->color.a;
  EXPECT_LT(alpha, 1.f);
  EXPECT_GT(alpha, 0.f);
  t.Tap(other);  // ignored while it fades: no wrong sound
  EXPECT_FALSE(Playing(t.Frame("No")));
  EXPECT_FALSE(t.game->isPaused);
  t.game->PauseGame();  // refused while tweening
  EXPECT_FALSE(t.game->isPaused);
  EXPECT_TRUE(Logged(t.log, "Tweening now"));
  // The repeat due at 3 s falls in the fade and is skipped with a line.
  t.app.RunUntil([&] { return !t.game->tweening; }, 120);
  EXPECT_TRUE(Logged(t.log, "DOing tween animation. please wait"));
  EXPECT_EQ(first->Get<SpriteRenderer>()->color.a, 0.f);
  // The found picture has left the pool of three, though its object stays in the scene.
  EXPECT_EQ(t.game->pooledObjects.size(), 2u);
  ASSERT_TRUE(t.Current());
  EXPECT_NE(t.Current(), first);
  t.app.Frames(1);
  EXPECT_TRUE(Playing(t.Current()));
}

TEST(TapRevealGameTest, WrongAndFoundPicturesPlayNoAndPausedTapsAreDropped) {
  SingleTap t({"Kite", "Robot", "Yoyo"});
  SceneObject* first = t.Current();
  t.Tap(t.Other());
  EXPECT_TRUE(Playing(t.Frame("No")));
  EXPECT_FALSE(t.game->tweening);
  // Stops the sound so that the next check can only be met by a new one. The same is done after
  // each judged tap below.
  t.Frame("No")->Get<AudioSource>()->Stop();
  t.FindCurrent();
  t.Frame("Yes")->Get<AudioSource>()->Stop();
  t.Tap(first);  // found and invisible, still there to be pressed
  EXPECT_TRUE(Playing(t.Frame("No")));
  t.Frame("No")->Get<AudioSource>()->Stop();
  t.game->PauseGame();
  // One right and one wrong tap, since either could be judged by mistake during the pause; neither
  // may make a sound or start a fade.
  t.Tap(t.Current());
  t.Tap(t.Other());
  EXPECT_FALSE(t.game->tweening);
  EXPECT_FALSE(Playing(t.Frame("No")));
  EXPECT_FALSE(Playing(t.Frame("Yes")));
}

TEST(TapRevealGameTest, TwoPicturesOfOneNameBothAnswerAndTheCurrentOneFades) {
  SingleTap t({"Kite", "Kite"});
  SceneObject* current = t.Current();
  // Both pictures have the same path, so Find can reach only one of them. If that one is the
  // current picture, the twin is taken as the second child; the assertion below confirms that they
  // differ.
  SceneObject* twin = t.app.Find("Pictures/Kite") == current ? t.app.Find("Pictures")->Child(1) : t.app.Find("Pictures/Kite");
  ASSERT_NE(twin, current);
  t.Tap(twin);
  EXPECT_TRUE(Playing(t.Frame("Yes")));
  // 65 frames, a little over a second, outlast the fade. The tap on the twin counts because the
  // names match, yet it is the current picture that disappears and the twin that is asked for
  // next.
  t.app.Frames(65);
  EXPECT_EQ(current->Get<SpriteRenderer>()->color.a, 0.f);
  EXPECT_EQ(twin->Get<SpriteRenderer>()->color.a, 1.f);
  EXPECT_EQ(t.Current(), twin);
}

TEST(TapRevealGameTest, ARunTimeListenerHearsThePressBesideTheScenesBinding) {
  SingleTap t({"Kite", "Robot"});
  SceneObject* kite = t.app.Find("Pictures/Kite");
  TapRevealObject* picture = kite->Get<TapRevealObject>();
  std::vector<std::string> heard;
  picture->onTappedOnObject.AddListener([&](TapRevealObject& p) { heard.push_back(p.Object()->Name()); });
  t.Tap(kite);
  EXPECT_EQ(heard, std::vector<std::string>{"Kite"});
  // Which of the two is asked for depends on the draw, so the expected sound is chosen from the
  // current picture.
  EXPECT_TRUE(Playing(t.Frame(t.Current() == kite ? "Yes" : "No")));  // the scene's binding still judges it
}

TEST(TapRevealGameTest, ASceneWithoutPicturesIsWonAtOnceWithItsCodeOrNone) {
  struct Case {
    const char* scene;
    const char* key;  // empty: no code for that scene
  };
  // The struct sets no unit, and the two cases differ only in their scene name, so it is the name
  // that decides whether a win has a key.
  const Case cases[] = {{"Unit6Game2FlamingoSingleTap", "isFlamingo6Completed"}, {"Elsewhere", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    SingleTap t({}, c.scene);
    EXPECT_TRUE(t.game->won);
    EXPECT_TRUE(Playing(t.Frame("Applause")));
    EXPECT_TRUE(Logged(t.log, "Time: "));
    t.app.Frames(95);
    EXPECT_TRUE(t.Frame("LevelUp")->ActiveSelf());
    EXPECT_TRUE(t.Frame("CharacterAnim")->ActiveSelf());
    if (*c.key) {
      EXPECT_EQ(t.app.rt->Prefs().GetString(c.key, ""), "true");
    }
    // Goes through the other characters' keys for unit 6 to show that a win writes no key but its
    // own. For Elsewhere the key is empty and matches none, so every character is checked.
    for (const char* ch : DataManager::kCharacters) {
      const std::string key = std::string("is") + ch + "6Completed";
      if (key == c.key) continue;
      EXPECT_EQ(t.app.rt->Prefs().GetString(key, "unset"), "unset");
    }
  }
}

}  // namespace
}  // namespace tovik

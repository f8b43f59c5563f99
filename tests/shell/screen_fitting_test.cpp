#include <gtest/gtest.h>

#include "platform/pictures/sprite.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "progress/data_manager.h"
#include "progress/game_manager.h"
#include "shell/aspect_ratio_calculator.h"
#include "shell/pause_screen_character_size_auto_calculate.h"
#include "support/app_runtime.h"

namespace tovik {
namespace {

using testing::AppRuntime;

TEST(ScreenFittingTest, StretchFollowsTheScreenAspect) {
  struct Case {
    int w, h;
    float stretch;
  };
  for (const Case& c : {Case{1920, 1080, 0.99875f}, Case{2340, 1080, 1.21723f}, Case{1440, 1080, 0.74906f}}) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    AppRuntime app(testing::ShellContent(), c.w, c.h);
    ASSERT_TRUE(app.Load("GameScene"));
    app.Frames(1);
    SceneObject* background = app.Find("Canvas/Background");
    EXPECT_NEAR(background->LocalScale().x, c.stretch, 1e-4);
    EXPECT_EQ(background->LocalScale().y, 1.f);

    // A per-object reference ratio, and no second pass on later frames of the same size.
    SceneObject* o = app.rt->GetWorld().CreateObject("Strip");
    o->SetLocalScale({3, 2, 1});
    auto* fit = o->Add<AspectRatioCalculator>();
    fit->Scale = 1.5f;
    fit->EmptyGO = o;
    app.Frames(1);
    EXPECT_NEAR(o->LocalScale().x, (float(c.w) / c.h) / 1.5f, 1e-4);
    EXPECT_EQ(o->LocalScale().y, 2.f);
    o->SetLocalScale({5, 2, 1});
    app.Frames(2);
    EXPECT_EQ(o->LocalScale().x, 5.f);
  }
}

// A window resized or a tablet turned: the screen on show fits itself again at once.
TEST(ScreenFittingTest, EverySizeChangeFitsTheScreenAgain) {
  AppRuntime app(testing::ShellContent(), 2340, 1080);
  ASSERT_TRUE(app.Load("GameScene"));
  app.Frames(1);
  SceneObject* background = app.Find("Canvas/Background");
  const struct {
    int w, h;
    float stretch;
  } sizes[] = {{800, 600, 0.74906f}, {2340, 1080, 1.21723f}, {1920, 1080, 0.99875f}, {1440, 1080, 0.74906f}};
  for (const auto& s : sizes) {
    SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
    app.backend->Resize(s.w, s.h);
    app.Frames(1);
    EXPECT_NEAR(background->LocalScale().x, s.stretch, 1e-4);
  }
}

TEST(ScreenFittingTest, PausePictureShowsThePlayedCharacter) {
  // The lower-case name shows that the match is case-sensitive; like the empty name, it leaves the
  // picture as it was.
  for (const char* character : {"Flamingo", "", "flamingo"}) {
    SCOPED_TRACE(character);
    AppRuntime app;
    World& world = app.rt->GetWorld();
    // The character is set before the picture exists, since the result is read after a single
    // frame.
    world.CreateObject("DataManager")->Add<DataManager>()->currentCharacter = character;
    world.CreateObject("GameManager")->Add<GameManager>();
    SceneObject* canvas = world.CreateObject("Canvas");
    canvas->AddByTypeName("RectTransform");
    canvas->AddByTypeName("Canvas");
    SceneObject* picture = world.CreateObject("PauseCharacter", canvas);
    picture->Rect()->anchoredPosition = {7, 8};
    picture->Rect()->sizeDelta = {100, 100};
    Image* image = picture->Add<Image>();
    picture->Add<PauseScreenCharacterSizeAutoCalculate>();
    app.Frames(1);
    if (std::string(character) == "Flamingo") {
      ASSERT_TRUE(image->sprite);
      EXPECT_EQ(image->sprite->Name(), "PauseCharacters/FlamingoStill");
      EXPECT_EQ(picture->Rect()->anchoredPosition, (Vec2{18.63f, 0}));
      EXPECT_EQ(picture->Rect()->Size(), (Vec2{255, 399}));
    } else {
      EXPECT_FALSE(image->sprite);
      EXPECT_EQ(picture->Rect()->anchoredPosition, (Vec2{7, 8}));
      EXPECT_EQ(picture->Rect()->Size(), (Vec2{100, 100}));
    }
  }
}

}  // namespace
}  // namespace tovik

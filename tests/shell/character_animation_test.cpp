#include <gtest/gtest.h>

#include <algorithm>

#include "platform/render/camera.h"
#include "platform/render/sprite_renderer.h"
#include "platform/pictures/material.h"
#include "platform/resources/resources.h"
#include "platform/time/tweens.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "progress/data_manager.h"
#include "progress/character_animation.h"
#include "support/test_runtime.h"

namespace tovik {
namespace {

using testing::TestRuntime;

// A black world with one 10x10 pixel square character in the middle (10 pixels a world unit).
struct Stage : ::testing::Test {
  Stage() {
    SceneObject* camera = app.world().CreateObject("Main Camera");
    camera->SetTag("MainCamera");
    camera->SetLocalPosition({0, 0, -10});
    auto* cam = camera->Add<Camera>();
    // Half the height of the view: 2 x 5.4 = 10.8 world units over 108 pixels gives the 10 pixels
    // a unit.
    cam->orthographicSize = 5.4f;
    cam->backgroundColor = {0, 0, 0, 1};
  }
  // The renderer gets its sprite and material before the animation is added, so the animation can
  // find them as soon as it exists. One test reads GetMaterial without running a frame first.
  CharacterAnimation* WorldCharacter(const char* name, Vec3 at) {
    SceneObject* o = app.world().CreateObject(name);
    o->SetLocalPosition(at);
    auto* sprite = o->Add<SpriteRenderer>();
    sprite->sprite = app.rt.GetResources().LoadSprite("Sprites/Square");
    sprite->material = app.rt.GetResources().GetMaterial("SquareMaterial");
    return o->Add<CharacterAnimation>();
  }
  // Here the material is set on the animation and the Image has none. Handing it over takes a
  // frame, so callers run one before they look at the Image.
  CharacterAnimation* UiCharacter() {
    SceneObject* canvas = app.world().CreateObject("Canvas");
    canvas->AddByTypeName("RectTransform");
    canvas->Add<Canvas>();
    SceneObject* o = app.world().CreateObject("Character", canvas);
    o->Rect()->sizeDelta = {300, 400};
    o->Rect()->anchoredPosition = {100, -50};
    o->Add<Image>()->sprite = app.rt.GetResources().LoadSprite("Sprites/Square");
    auto* anim = o->Add<CharacterAnimation>();
    anim->material = app.rt.GetResources().GetMaterial("UiMaterial");
    return anim;
  }
  int RedAtCentre() { return static_cast<int>(app.backend.PixelAt(96, 54) >> 24); }
  // Pixels are packed with red in the top byte and green in the next, hence the shift by 16. (96,
  // 54) is the middle of the view, where a character at the origin is drawn.
  int GreenAtCentre() { return static_cast<int>((app.backend.PixelAt(96, 54) >> 16) & 255); }

  TestRuntime app{192, 108};
};

TEST_F(Stage, TheColourMultiplierTintsAndFadesAndTheMotionNeverChangesIt) {
  CharacterAnimation* anim = WorldCharacter("Lion", {0, 0, 0});
  anim->bounce = 0;  // keep the square over the sampled pixel
  anim->squash = 0;
  // The expected green is 160 times the multiplier's colour and alpha over black: 160 x 0.4 = 64,
  // 160 x 0.5 = 80, and nothing at alpha 0.
  struct Case {
    Color multiplier;
    int green;  // Square is (40, 160, 60)
  } cases[] = {{{1, 1, 1, 1}, 160}, {{0.4f, 0.4f, 0.4f, 1}, 64}, {{1, 1, 1, 0.5f}, 80}, {{1, 1, 1, 0}, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.green);
    anim->SetColorMultiplier(c.multiplier);
    // Many frames rather than one, so an update that overwrote the multiplier later would show.
    // The colour is then checked on screen, on the component and in the material.
    app.Frames(40);
    EXPECT_NEAR(GreenAtCentre(), c.green, 2);
    EXPECT_EQ(anim->ColorMultiplier(), c.multiplier);
    EXPECT_EQ(app.rt.GetResources().GetMaterial("SquareMaterial")->GetColor(CharacterAnimation::kColorProperty),
              c.multiplier);
  }
}

TEST_F(Stage, ItTakesTheMaterialOfItsSpriteOrGivesItsOwn) {
  CharacterAnimation* taken = WorldCharacter("Zebra", {-3, 0, 0});
  EXPECT_EQ(taken->GetMaterial(), app.rt.GetResources().GetMaterial("SquareMaterial").get());
  CharacterAnimation* ui = UiCharacter();
  app.Frames(1);
  EXPECT_EQ(ui->Object()->Get<Image>()->material.get(), app.rt.GetResources().GetMaterial("UiMaterial").get());
}

// The bob stays small, goes both ways around the rest within one period, and comes off exactly
// when the character is hidden, also when something else moved it meanwhile.
TEST_F(Stage, TheIdleMotionIsGentleAndComesOffWhenHidden) {
  // Runs the same checks on local position for a sprite and on anchored position for an image, as
  // the bob acts on a different value in each.
  for (bool ui : {false, true}) {
    SCOPED_TRACE(ui ? "image" : "sprite");
    CharacterAnimation* anim = ui ? UiCharacter() : WorldCharacter("Elephant", {2, -1, 0});
    SceneObject* o = anim->Object();
    auto height = [&] { return ui ? o->Rect()->anchoredPosition.y : o->LocalPosition().y; };
    const float restY = height();
    // The drawn height, in the unit the position uses: 400 canvas units, or 1 world unit for the
    // square. The limits below are shares of it, so an image has to rise by more than 4 and less
    // than 24 units.
    const float drawn = ui ? 400.f : 1.f;
    float low = restY, high = restY, minScale = 1, maxScale = 1;
    for (int f = 0; f < 100; ++f) {  // a period and a bit at 60 frames a second
      app.Frames(1);
      low = std::min(low, height()), high = std::max(high, height());
      minScale = std::min(minScale, o->LocalScale().y), maxScale = std::max(maxScale, o->LocalScale().y);
    }
    EXPECT_GT(high - restY, 0.01f * drawn);
    EXPECT_LT(high - restY, 0.06f * drawn);
    EXPECT_GT(restY - low, -1e-4f * drawn);
    EXPECT_LT(restY - low, 0.02f * drawn);
    EXPECT_LT(minScale, 0.99f);
    EXPECT_GT(maxScale, 1.01f);
    EXPECT_LT(maxScale - minScale, 0.06f);

    if (ui) {
      // Overwrites the position along with whatever bob it held at that moment. The character has
      // to take this as the new rest height and later return to it exactly.
      o->Rect()->anchoredPosition.y = restY + 200;
    } else {
      app.rt.GetTweens().MoveTo(o, {5, 3, 0}, 0.2f);
    }
    // Half a second, longer than the 0.2 s tween, so the sprite has arrived at y = 3 and the bob
    // has gone on around the new place.
    app.Frames(30);
    // No frame runs before the checks, so the offset and the squash have to come off during this
    // call.
    o->SetActive(false);
    EXPECT_FLOAT_EQ(height(), ui ? restY + 200 : 3.f);
    EXPECT_FLOAT_EQ(o->LocalScale().x, 1.f);
    EXPECT_FLOAT_EQ(o->LocalScale().y, 1.f);
  }
}

TEST_F(Stage, CharactersSideBySideMoveOutOfStep) {
  CharacterAnimation* a = WorldCharacter("Zebra", {-3, 0, 0});
  CharacterAnimation* b = WorldCharacter("Lion", {3, 0, 0});
  // Both characters rest at height 0, so a difference in y can come only from the phase.
  b->phase = 0.4f;
  app.Frames(20);
  EXPECT_NE(a->Object()->LocalPosition().y, b->Object()->LocalPosition().y);
}

// The level-up screen draws whoever was played, in full colour whatever the hub left on its
// material.
TEST_F(Stage, FollowingTheCurrentCharacterDrawsItInFullColour) {
  SceneObject* services = app.world().CreateObject("Services");
  auto* dm = services->Add<DataManager>();
  dm->currentCharacter = "Lion";
  dm->currentMat = app.rt.GetResources().GetMaterial("LionMaterial");
  dm->currentMat->SetColor(CharacterAnimation::kColorProperty, {0.4f, 0.4f, 0.4f, 0.3f});
  CharacterAnimation* anim = WorldCharacter("CharacterAnim", {0, 0, 0});
  anim->Object()->SetActive(false);
  anim->followCurrentCharacter = true;
  anim->bounce = anim->squash = 0;
  anim->Object()->SetActive(true);
  app.Frames(1);
  const SpriteRenderer* sprite = anim->Object()->Get<SpriteRenderer>();
  ASSERT_TRUE(sprite->sprite);
  EXPECT_EQ(sprite->sprite.get(), app.rt.GetResources().LoadSprite("Characters/Lion").get());
  EXPECT_EQ(sprite->material->Multiplier().a, 1.f);
  EXPECT_EQ(GreenAtCentre(), 160);
  EXPECT_EQ(dm->currentMat->GetColor(CharacterAnimation::kColorProperty).a, 0.3f) << "the hub's own stays";
}

}  // namespace
}  // namespace tovik

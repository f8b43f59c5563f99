#pragma once

#include <string_view>
#include <vector>

#include "games/frame/game_frame.h"
#include "platform/core/types.h"
#include "platform/scene/lifetime.h"

namespace tovik {

// The hide-and-seek game: items lie under concealers; the child lifts concealers to look and
// taps the item the prompt names. A wrong item is covered again.
class VerticalDragManager : public GameFrame {
 public:
  static const GameKind& Kind() { return kHideAndSeekGame; }
  static void Describe(TypeBuilder<VerticalDragManager>& t);
  VerticalDragManager() : GameFrame(Kind()) {}

  Ref<SceneObject> needtoCollect;
  std::vector<Ref<SceneObject>> objects;       // the concealers
  std::vector<Ref<SceneObject>> collectables;  // the items
  std::vector<Ref<SceneObject>> pool;
  std::vector<Vec3> positions;

  void CheckItemTapped(SceneObject* item);
  void SelectACollectible();
  void Randomise();
  void PlaySound();
  void Check();

  // This scene's rules: how high a concealer may be lifted (none when `limited` is false) and how
  // far it must be from its item before the item can be tapped.
  struct SceneRules {
    bool known = false;  // one of the game's own scenes
    bool limited = false;
    float upperLimit = 0;
    float uncoverDistance = 2;
    std::string_view boxedItem;  // the item that takes taps on its band only, or empty
  };
  static SceneRules RulesFor(std::string_view scene);

 protected:
  void StartGame() override;
  std::optional<PlayMove> AskedMove() override;
  void PlayPrompt() override { PlaySound(); }
  HintMove HintNow() const override;

 private:
  void AddHitBox(SceneObject* item) const;
};

}  // namespace tovik

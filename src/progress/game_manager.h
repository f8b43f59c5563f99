#pragma once

#include <string>

#include "platform/core/types.h"
#include "platform/scene/component.h"
#include "platform/scene/lifetime.h"

namespace tovik {

template <class T>
class TypeBuilder;

// The game router: unit and character to game scene, the pause-screen character layout, and the
// back key of the games hub. Survives every scene change; a copy in a later scene removes itself.
class GameManager : public Component {
 public:
  static void Describe(TypeBuilder<GameManager>& t);
  static inline Ref<GameManager> GM;

  Vec3 ZebraCharacterPositioninPauseScreen;
  Vec3 FlamingoCharacterPositioninPauseScreen;
  Vec3 LionCharacterPositioninPauseScreen;
  Vec3 ElephantCharacterPositioninPauseScreen;
  Vec2 ZebraWidthHeight;
  Vec2 FlamingoWidthHeight;
  Vec2 LionWidthHeight;
  Vec2 ElephantWidthHeight;

  void Awake() override;
  void Update() override;

  void LoadGame(int unit, std::string character);

  // The scene of a unit (1..8) and character name (exact), or empty.
  static std::string GameSceneName(int unit, const std::string& character);
  // The pause screen's picture size of a character (Zebra, Flamingo, Lion, Elephant), or 0 x 0.
  static Vec2 PauseSize(const std::string& character);
};

}  // namespace tovik

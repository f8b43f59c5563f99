#pragma once

#include <string>
#include <vector>

#include "games/frame/game_frame.h"
#include "platform/core/types.h"
#include "platform/scene/lifetime.h"

namespace tovik {

class DragScript;

// The drag-and-drop game: it names one picture, the child drags it onto its drop target; a right
// drop places it and names the next, a wrong one sends it gliding back. After every drag a short
// release lock keeps the pictures from being picked up again at once.
class DragAndDropController : public GameFrame {
 public:
  static const GameKind& Kind() { return kDragAndDropGame; }
  static void Describe(TypeBuilder<DragAndDropController>& t);
  DragAndDropController() : GameFrame(Kind()) {}

  int itemscorrectlyplaced = 0;
  std::vector<Ref<DragScript>> objects;
  Ref<DragScript> randomselected;
  std::string selectedobject;
  std::vector<Vec3> positions;
  bool isMouseDragging = false;
  bool isMouseUp = false;
  float waittimer = 0;
  float waittimelimit = 1;

  void Randomize();
  void PlayRandomSound();
  void EnableBoxColliders() { SetBoxColliders(true); }
  void DisableBoxColliders() { SetBoxColliders(false); }

  // Placed count at which the game is won in this scene; 0 when the scene has none.
  int TargetCount() const;
  // Whether this scene lines the pictures up along y = -5 after the shuffle.
  bool LinesUpPictures() const;
  // The picture whose drop target shows its EnabledSprite once placed, or empty.
  std::string PlacedFromEnabledSprite() const;

 protected:
  void StartGame() override;
  std::optional<PlayMove> AskedMove() override;
  void TickGame() override;
  void PlayPrompt() override;
  HintMove HintNow() const override;

 private:
  void SetBoxColliders(bool on);
};

}  // namespace tovik

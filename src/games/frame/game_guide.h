#pragma once

#include <string>
#include <vector>

#include "platform/core/types.h"
#include "platform/scene/component.h"
#include "platform/scene/lifetime.h"

namespace tovik {

class AudioSource;
class GameFrame;
template <class T>
class TypeBuilder;

// What a child who cannot read needs around a game, beside the frame's rules and without changing
// them: the kind's spoken instruction as the game starts (its own audio source's clip), which the
// first prompt waits for; a hint when the child is stuck (after `hintAfter` seconds without a
// press, a hand shows the gesture on what the game asks for and the prompt is said again); a soft
// cross where a wrong answer was given; spoken praise with the applause of a win; and the
// level-up screen's next button, which opens the unit's next unfinished game or the next unit's
// first.
class GameGuide : public Component {
 public:
  static void Describe(TypeBuilder<GameGuide>& t);

  float hintAfter = 8;
  Ref<SceneObject> Hand;            // an image on the frame's canvas, its pivot at the fingertip
  Ref<SceneObject> Cross;           // an image on the frame's canvas
  std::vector<std::string> praise;  // clips, one said at random with each win

  // Seconds of the instruction still to be said; 0 once it has been.
  float InstructionLeft() const;
  void ShowWrong();
  // Whether a hint is showing now.
  bool Hinting() const { return hintShown_ >= 0; }
  void PlayNext();

  void Start() override;
  void Update() override;

 private:
  GameFrame* Frame() const;
  AudioSource* Voice() const;
  void ShowHint();
  void MoveHand(float t);
  void HideHand();
  double instructionEnds_ = 0;
  float idle_ = 0;
  float hintShown_ = -1;  // seconds the hint has shown, -1 when none
  float crossShown_ = -1;
  bool praised_ = false;
  Ref<SceneObject> hintAt_, hintTo_;
  bool hintLift_ = false;
};

}  // namespace tovik

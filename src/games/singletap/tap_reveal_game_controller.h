#pragma once

#include <vector>

#include "games/frame/game_frame.h"
#include "games/singletap/tap_reveal_object.h"

namespace tovik {

// The single-tap game: the word of one picture is spoken every few seconds; a tap on that picture
// fades it out and names the next one, a tap on another plays No. Won when none is left.
class TapRevealGameController : public GameFrame {
 public:
  static const GameKind& Kind() { return kSingleTapGame; }
  static void Describe(TypeBuilder<TapRevealGameController>& t);
  TapRevealGameController() : GameFrame(Kind()) {}

  // The pictures not yet found, in shuffled order; the scene's `tapRevealObjects` and
  // `pooledObjects` are this one list.
  std::vector<Ref<TapRevealObject>> pooledObjects;
  float tweendelay = 1;
  Ref<TapRevealObject> currentObject;

  void SelectObject(SceneObject* picture);
  void Randomise();
  void FadeOut1(float value);
  void FadeOutComplete();
  void PlaySound();

 protected:
  void StartGame() override;
  std::optional<PlayMove> AskedMove() override;
  void PlayPrompt() override { PlaySound(); }
  HintMove HintNow() const override;
};

}  // namespace tovik

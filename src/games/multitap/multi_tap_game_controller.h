#pragma once

#include <string>
#include <vector>

#include "games/frame/game_frame.h"
#include "platform/core/types.h"
#include "platform/scene/lifetime.h"
#include "platform/scene/routine.h"

namespace tovik {

class AudioSource;
class MultiTapObject;

// The multiple-tap game: a row of pictures keeps changing while a prompt names one word; the
// child taps every picture that shows it. Four right taps end the prompt with a flip of the row.
class MultiTapGameController : public GameFrame {
 public:
  static const GameKind& Kind() { return kMultiTapGame; }
  static void Describe(TypeBuilder<MultiTapGameController>& t);
  MultiTapGameController() : GameFrame(Kind()) {}

  static constexpr int kTapsPerPrompt = 4;
  static constexpr float kStartDelay = 4;
  static constexpr float kChangeGap = 0.5f;  // between two pictures of one pass
  static constexpr float kFlipWait = 0.5f;

  bool isTesting = false;
  Ref<AudioSource> selectedOne;
  float timer = 0;
  std::string currentaudio;
  std::vector<Ref<MultiTapObject>> Objects;
  std::vector<Ref<AudioSource>> PooledObjects;
  float index = 0;
  float delay = kStartDelay;
  float tweendelay = 1;

  void SelectAudio();
  void RemoveObject(SceneObject* object);
  void RotateEachObject();
  void SwapSprites(SceneObject* object);
  void ResetTimer(SceneObject* object);

 protected:
  void StartGame() override;
  std::optional<PlayMove> AskedMove() override;
  void TickGame() override;
  void PlayPrompt() override;
  HintMove HintNow() const override;
  void WaitForAWhileGame() override;
  bool ResetsMaterial() const override { return !isTesting && Kind().resetsMaterial; }

 private:
  Routine SelectObjectsOneByOne();
  Routine Waiting();
  // A scale tween of every tile, each completing with `then` on this controller.
  void ScaleRow(Vec3 to, const char* then);
};

}  // namespace tovik

#pragma once

#include <memory>
#include <string>
#include <vector>

#include "games/frame/game_frame.h"

namespace tovik {

class AudioClip;
class Sprite;

// The memory game: eight cards, four pictures twice; two open cards with one picture stay open.
// Each card's TapDetector turns it and asks this controller whether the two open cards match.
class PelmanismScript : public GameFrame {
 public:
  static const GameKind& Kind() { return kMemoryGame; }
  static void Describe(TypeBuilder<PelmanismScript>& t);
  PelmanismScript() : GameFrame(Kind()) {}

  int CurrentUnit = 0;
  int CurrentCardCount = 8;
  float timeforTween1 = 0.5f;
  std::string CardTemplate = "MemoryCard";
  Ref<SceneObject> CardParent;
  std::vector<std::shared_ptr<const Sprite>> Level1Unit1SpriteImages;
  std::vector<std::shared_ptr<const Sprite>> spriterandomimages;
  std::vector<Ref<SceneObject>> ImageListOriginal;
  Ref<SceneObject> firstselectedGO;
  Ref<SceneObject> secondselectedGO;
  bool isFirstSelected = false;
  bool isTweening = false;  // a card turns: taps wait
  int foundObjects = 0;

  // One spoken word per picture; a card takes the clip of its word when its unit has that word.
  std::shared_ptr<const AudioClip> Cutting, Painting, Pasting, Scissors;
  std::shared_ptr<const AudioClip> Climb, Hop, Ride, Skate;
  std::shared_ptr<const AudioClip> Acrobat, Clown, Juggler, Ringmaster;
  std::shared_ptr<const AudioClip> Eating, Playing, Reading, Sleeping;
  std::shared_ptr<const AudioClip> Giraffe, Monkey, Rhino, Tiger;
  std::shared_ptr<const AudioClip> Chicken, Lunch, Hotdog, Sandwich;
  std::shared_ptr<const AudioClip> Lake, Beach, Jungle, Mountains;

  // Sattolo's shuffle, so no entry keeps its place, then deals entry a to card a.
  void RandomizeArray(std::vector<std::shared_ptr<const Sprite>>& list);
  void PlayCorrectSound() { PlayYes(); }
  void PlayInCorrectSound() { PlayNo(); }
  void PlaySound(SceneObject* sound) { PlayAnswer(sound); }

  // The words of a unit's cards, in the order of the table that gives each its clip.
  static std::vector<std::string> UnitWords(int unit);
  // A sprite's name as the cards compare it: its file name ("Cutting" for "Words/Cutting").
  static std::string SpriteName(const Sprite& sprite);

 protected:
  void StartGame() override;
  std::optional<PlayMove> AskedMove() override;
  void TickGame() override;
  void OnPauseChanged() override;
  void WaitForAWhileGame() override;
  HintMove HintNow() const override;
};

}  // namespace tovik

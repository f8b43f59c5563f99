#include "games/memory/pelmanism_script.h"

#include "games/memory/tap_detector.h"
#include "platform/audio/audio_clip.h"
#include "platform/playback/audio_source.h"
#include "platform/input/collider.h"
#include "platform/log/log.h"
#include "platform/random/random.h"
#include "platform/render/sprite_renderer.h"
#include "platform/pictures/sprite.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/world.h"
#include "progress/data_manager.h"

namespace tovik {

namespace {
using Clip = std::shared_ptr<const AudioClip> PelmanismScript::*;
struct WordSound {
  int unit;
  const char* word;
  Clip clip;
};
// Unit 3 has no memory game, so no words.
constexpr WordSound kWordSounds[] = {
    {1, "Cutting", &PelmanismScript::Cutting},
    {1, "Painting", &PelmanismScript::Painting},
    {1, "Pasting", &PelmanismScript::Pasting},
    {1, "Scissors", &PelmanismScript::Scissors},
    {2, "Climb", &PelmanismScript::Climb},
    {2, "Hop", &PelmanismScript::Hop},
    {2, "Ride", &PelmanismScript::Ride},
    {2, "Skate", &PelmanismScript::Skate},
    {4, "Acrobat", &PelmanismScript::Acrobat},
    {4, "Clown", &PelmanismScript::Clown},
    {4, "Juggler", &PelmanismScript::Juggler},
    {4, "Ringmaster", &PelmanismScript::Ringmaster},
    {5, "Eating", &PelmanismScript::Eating},
    {5, "Playing", &PelmanismScript::Playing},
    {5, "Reading", &PelmanismScript::Reading},
    {5, "Sleeping", &PelmanismScript::Sleeping},
    {6, "Giraffe", &PelmanismScript::Giraffe},
    {6, "Monkey", &PelmanismScript::Monkey},
    {6, "Rhino", &PelmanismScript::Rhino},
    {6, "Tiger", &PelmanismScript::Tiger},
    {7, "Chicken", &PelmanismScript::Chicken},
    {7, "Lunch", &PelmanismScript::Lunch},
    {7, "Hotdog", &PelmanismScript::Hotdog},
    {7, "Sandwich", &PelmanismScript::Sandwich},
    {8, "Lake", &PelmanismScript::Lake},
    {8, "Beach", &PelmanismScript::Beach},
    {8, "Jungle", &PelmanismScript::Jungle},
    {8, "Mountains", &PelmanismScript::Mountains},
};
// Goes with CurrentCardCount: 8 cards holding 4 pictures twice give 4 matches, while 6 cards could
// not reach this count.
constexpr int kPairs = 4;
}  // namespace

void PelmanismScript::Describe(TypeBuilder<PelmanismScript>& t) {
  DescribeGameFrame(t);
  t.Field("CurrentUnit", &PelmanismScript::CurrentUnit)
      .Field("CurrentCardCount", &PelmanismScript::CurrentCardCount)
      .Field("timeforTween1", &PelmanismScript::timeforTween1)
      .Field("CardTemplate", &PelmanismScript::CardTemplate)
      .Field("CardParent", &PelmanismScript::CardParent)
      .Field("Level1Unit1SpriteImages", &PelmanismScript::Level1Unit1SpriteImages)
      .Field("spriterandomimages", &PelmanismScript::spriterandomimages)
      .Field("ImageListOriginal", &PelmanismScript::ImageListOriginal)
      .Field("firstselectedGO", &PelmanismScript::firstselectedGO)
      .Field("secondselectedGO", &PelmanismScript::secondselectedGO)
      .Field("isFirstSelected", &PelmanismScript::isFirstSelected)
      .Field("isTweening", &PelmanismScript::isTweening)
      .Field("foundObjects", &PelmanismScript::foundObjects)
      .Op("PlayCorrectSound", &PelmanismScript::PlayCorrectSound)
      .Op("PlayInCorrectSound", &PelmanismScript::PlayInCorrectSound)
      .Op("PlaySound", &PelmanismScript::PlaySound);
  // Each clip field takes its word as its name, so a word in the table is at once the field name
  // and the text that itemname must equal.
  for (const WordSound& w : kWordSounds) t.Field(w.word, w.clip);
}
TOVIK_COMPONENT(PelmanismScript);

GameFrame::HintMove PelmanismScript::HintNow() const {
  // A card still face down: tap it.
  for (const Ref<SceneObject>& card : ImageListOriginal)
    if (const TapDetector* t = card ? card->Get<TapDetector>() : nullptr; t && !t->isopened && !t->ismatchfound)
      return {card.Get(), nullptr, false, nullptr};
  return {};
}

// Takes the part after the last slash, or the whole name if there is none. Both the dealt itemname
// and the comparison in CheckResult go through here, so the two sides stay alike.
std::string PelmanismScript::SpriteName(const Sprite& sprite) {
  const std::string& path = sprite.Name();
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void PelmanismScript::StartGame() {
  ImageListOriginal.clear();
  ImageListOriginal.reserve(CurrentCardCount);
  if (DataManager* dm = DataManager::DM.Get()) CurrentUnit = dm->currentGameUnit;
  else
    Log("No DataManager: the memory game knows no unit");
  if (!CardParent) Log("PelmanismScript has no CardParent: the cards go to the scene root");
  for (int i = 0; i < CurrentCardCount; ++i)
    if (SceneObject* card = rt().GetWorld().Instantiate(CardTemplate, CardParent.Get())) ImageListOriginal.emplace_back(card);
  for (const auto& sprite : Level1Unit1SpriteImages) spriterandomimages.insert(spriterandomimages.end(), {sprite, sprite});
  RandomizeArray(spriterandomimages);
  for (const Ref<SceneObject>& card : ImageListOriginal) {
    TapDetector* detector = card->Get<TapDetector>();
    AudioSource* source = card->Get<AudioSource>();
    if (!detector || !source) continue;
    for (const WordSound& w : kWordSounds)
      if (w.unit == CurrentUnit && detector->itemname == w.word) source->clip = this->*w.clip;
  }
}

std::vector<std::string> PelmanismScript::UnitWords(int unit) {
  std::vector<std::string> words;
  for (const WordSound& w : kWordSounds)
    if (w.unit == unit) words.emplace_back(w.word);
  return words;
}

void PelmanismScript::RandomizeArray(std::vector<std::shared_ptr<const Sprite>>& list) {
  Random& random = rt().GetRandom();
  // A picture can still show up at its old index through its twin: in A, A, B, B the first place
  // may get the other A.
  for (int i = static_cast<int>(list.size()) - 1; i >= 1; --i) std::swap(list[i], list[random.Range(0, i)]);
  if (list.size() != ImageListOriginal.size())
    Log("The memory game deals " + std::to_string(list.size()) + " pictures to " + std::to_string(ImageListOriginal.size()) +
        " cards");
  for (size_t a = 0; a < ImageListOriginal.size() && a < list.size(); ++a) {
    SceneObject* card = ImageListOriginal[a].Get();
    SceneObject* picture = card ? card->Child(1) : nullptr;
    SpriteRenderer* image = picture ? picture->Get<SpriteRenderer>() : nullptr;
    TapDetector* detector = card ? card->Get<TapDetector>() : nullptr;
    if (!image || !detector || !list[a]) {
      Log("Memory card " + std::to_string(a) + " needs a picture (child 1), a TapDetector and a sprite to show");
      continue;
    }
    image->sprite = list[a];
    // Name and sprite come from one entry: CheckResult compares the first card's sprite with the
    // second card's itemname, so setting only one would break matching.
    detector->itemname = SpriteName(*list[a]);
  }
}

// Against four pairs, not half the cards; the fourth match wins while its picture still opens.
void PelmanismScript::TickGame() {
  if (foundObjects == kPairs && !won) Win();
}

// Disabled colliders keep taps off the cards during a pause. A resume enables them on matched
// cards too, and those refuse taps through ismatchfound.
void PelmanismScript::OnPauseChanged() {
  for (const Ref<SceneObject>& card : ImageListOriginal)
    if (card)
      for (Collider2D* area : card->GetAll<Collider2D>()) area->SetEnabled(!isPaused);
}

// Forgets the two pictures but leaves isFirstSelected and isTweening alone; if a first card was
// open, the next CheckResult finds none and clears both flags.
void PelmanismScript::WaitForAWhileGame() {
  firstselectedGO = nullptr;
  secondselectedGO = nullptr;
}

// The first card still face down, or with one card open, the card that matches it.
std::optional<PlayMove> PelmanismScript::AskedMove() {
  if (isTweening) return PlayMove::Waiting();
  auto card = [](const Ref<SceneObject>& o) { return o ? o->Get<TapDetector>() : nullptr; };
  const TapDetector* open = nullptr;
  for (const Ref<SceneObject>& o : ImageListOriginal)
    if (const TapDetector* c = card(o); c && c->isopened && !c->ismatchfound) open = c;
  for (const Ref<SceneObject>& o : ImageListOriginal)
    if (const TapDetector* c = card(o); c && !c->isopened && !c->ismatchfound && (!open || c->itemname == open->itemname))
      return PlayMove::TapAt(o->WorldPosition());
  return PlayMove::Waiting();
}

}  // namespace tovik

#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/lifetime.h"

namespace tovik {

class RectTransform;
class Sprite;
class SubFlashCardScript;
class VideoClip;
template <class T>
class TypeBuilder;

// The flash cards: a grid of the eight units, and for an open unit a scrolling strip of its
// picture cards with a page number under each.
class FlashCardScript : public Component {
 public:
  static void Describe(TypeBuilder<FlashCardScript>& t);

  using Sprites = std::vector<std::shared_ptr<const Sprite>>;
  using Clips = std::vector<std::shared_ptr<const VideoClip>>;

  Sprites FlashcardsMainList;
  // Each unit's pictures and videos, loaded when the unit is opened.
  Sprites FlashcardSubList1Sprites, FlashcardSubList2Sprites, FlashcardSubList3Sprites, FlashcardSubList4Sprites,
      FlashcardSubList5Sprites, FlashcardSubList6Sprites, FlashcardSubList7Sprites, FlashcardSubList8Sprites;
  Clips FlashcardSubList1Videos, FlashcardSubList2Videos, FlashcardSubList3Videos, FlashcardSubList4Videos,
      FlashcardSubList5Videos, FlashcardSubList6Videos, FlashcardSubList7Videos, FlashcardSubList8Videos;
  Ref<SubFlashCardScript> currentplayingGO;
  int CurrentSelectedMainFlashcardIndex = 0;
  int noofsubflashcards = 0;
  std::vector<Ref<SceneObject>> MainFlashCards;
  std::vector<Ref<SceneObject>> titles;
  // A unit's theme ("Arts and crafts"), shown under the title beside its number while it is open.
  std::vector<std::string> unitNames;
  Ref<SceneObject> unitName;
  Sprites selectedsubflashcards;
  Clips selectedsubvideoclips;
  Ref<SceneObject> MainFlashCardScrollGO;
  Ref<SceneObject> SubFlashCardScrollGO;
  // Templates of one picture card and of one page number.
  std::string SubFlashCard;
  Ref<SceneObject> back;
  std::string PageNumber;
  Ref<SceneObject> paginationparent;
  Ref<RectTransform> childflashcardcontent;
  Ref<RectTransform> canvas;
  Ref<SceneObject> vpgo;

  void Initialise();
  void LoadFlashCard(int index);

  // The grid's unit pictures, in unit order by file name; a unit's card pictures and its videos,
  // card i playing video i.
  static constexpr const char* kGridFolder = "Flashcards/grid";
  static std::string UnitCards(int unit);
  static std::string UnitVideos(int unit);
  void Back();
  void ReplayVideo();
  void DisableSubScrollView();
  void EnableSubScrollView();

  // The strip's content: child 0 of child 0 of the sub-list view.
  SceneObject* CardContent() const;

 private:
  void SetTitles(const std::string& title);
  void SetUnitName(const std::string& name);
  void SetSubScrollOpacity(float alpha);
};

}  // namespace tovik

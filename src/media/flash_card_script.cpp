#include "media/flash_card_script.h"

#include "media/action_song_script.h"
#include "media/pagination_child.h"
#include "media/parse_subtitle.h"
#include "media/sub_flash_card_script.h"
#include "progress/data_manager.h"
#include "platform/log/log.h"
#include "platform/resources/resources.h"
#include "platform/pictures/sprite.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/world.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/video/video_clip.h"

namespace tovik {

namespace {
// Unit u's pair of lists (u from 0) and the resource folders they are loaded from.
struct UnitFolders {
  // The name under which Describe registers the list; the folder is built separately in
  // LoadFlashCard.
  const char* spritesField;
  // A pointer to a member, so one constant table serves any instance through this->*.
  FlashCardScript::Sprites FlashCardScript::*sprites;
  const char* videosField;
  FlashCardScript::Clips FlashCardScript::*videos;
};
constexpr UnitFolders kUnitLists[DataManager::kUnits] = {
    {"FlashcardSubList1Sprites", &FlashCardScript::FlashcardSubList1Sprites, "FlashcardSubList1Videos", &FlashCardScript::FlashcardSubList1Videos},
    {"FlashcardSubList2Sprites", &FlashCardScript::FlashcardSubList2Sprites, "FlashcardSubList2Videos", &FlashCardScript::FlashcardSubList2Videos},
    {"FlashcardSubList3Sprites", &FlashCardScript::FlashcardSubList3Sprites, "FlashcardSubList3Videos", &FlashCardScript::FlashcardSubList3Videos},
    {"FlashcardSubList4Sprites", &FlashCardScript::FlashcardSubList4Sprites, "FlashcardSubList4Videos", &FlashCardScript::FlashcardSubList4Videos},
    {"FlashcardSubList5Sprites", &FlashCardScript::FlashcardSubList5Sprites, "FlashcardSubList5Videos", &FlashCardScript::FlashcardSubList5Videos},
    {"FlashcardSubList6Sprites", &FlashCardScript::FlashcardSubList6Sprites, "FlashcardSubList6Videos", &FlashCardScript::FlashcardSubList6Videos},
    {"FlashcardSubList7Sprites", &FlashCardScript::FlashcardSubList7Sprites, "FlashcardSubList7Videos", &FlashCardScript::FlashcardSubList7Videos},
    {"FlashcardSubList8Sprites", &FlashCardScript::FlashcardSubList8Sprites, "FlashcardSubList8Videos", &FlashCardScript::FlashcardSubList8Videos},
};

// The grid shows as the screen starts; a unit's cards and clips only once the child opens it.
std::vector<std::string> Grid(const Json&, const Resources&) { return {FlashCardScript::kGridFolder}; }
std::vector<std::string> OpenedUnits(const Json&, const Resources&) {
  std::vector<std::string> paths;
  for (int unit = 1; unit <= DataManager::kUnits; ++unit) {
    paths.push_back(FlashCardScript::UnitCards(unit));
    paths.push_back(FlashCardScript::UnitVideos(unit));
  }
  return paths;
}

void Show(const Ref<SceneObject>& o, bool shown) {
  if (SceneObject* p = o.Get()) p->SetActive(shown);
}

// The image on child 1 of a card, where its picture goes.
Image* CardPicture(SceneObject* card) {
  // The card template needs at least two children; with fewer there is no picture slot and the
  // result is null.
  SceneObject* holder = card && card->ChildCount() > 1 ? card->Child(1) : nullptr;
  return holder ? holder->Get<Image>() : nullptr;
}

void DestroyChildren(SceneObject* parent) {
  if (!parent) return;
  // Walks the parent's own child list, so it relies on Destroy not taking a child out of that list
  // during the loop.
  for (auto& child : parent->Children()) parent->GetWorld().Destroy(child.get());
}
}  // namespace

void FlashCardScript::Describe(TypeBuilder<FlashCardScript>& t) {
  t.Loads(Grid).LoadsLater(OpenedUnits).Field("FlashcardsMainList", &FlashCardScript::FlashcardsMainList);
  for (const UnitFolders& u : kUnitLists) t.Field(u.spritesField, u.sprites).Field(u.videosField, u.videos);
  t.Field("currentplayingGO", &FlashCardScript::currentplayingGO)
      .Field("CurrentSelectedMainFlashcardIndex", &FlashCardScript::CurrentSelectedMainFlashcardIndex)
      .Field("noofsubflashcards", &FlashCardScript::noofsubflashcards)
      .Field("MainFlashCards", &FlashCardScript::MainFlashCards)
      .Field("titles", &FlashCardScript::titles)
      .Field("unitNames", &FlashCardScript::unitNames)
      .Field("unitName", &FlashCardScript::unitName)
      .Field("selectedsubflashcards", &FlashCardScript::selectedsubflashcards)
      .Field("selectedsubvideoclips", &FlashCardScript::selectedsubvideoclips)
      .Field("MainFlashCardScrollGO", &FlashCardScript::MainFlashCardScrollGO)
      .Field("SubFlashCardScrollGO", &FlashCardScript::SubFlashCardScrollGO)
      .Field("SubFlashCard", &FlashCardScript::SubFlashCard)
      .Field("back", &FlashCardScript::back)
      .Field("PageNumber", &FlashCardScript::PageNumber)
      .Field("paginationparent", &FlashCardScript::paginationparent)
      .Field("childflashcardcontent", &FlashCardScript::childflashcardcontent)
      .Field("canvas", &FlashCardScript::canvas)
      .Field("vpgo", &FlashCardScript::vpgo)
      .Op("Initialise", &FlashCardScript::Initialise)
      .Op("LoadFlashCard", &FlashCardScript::LoadFlashCard)
      .Op("Back", &FlashCardScript::Back)
      .Op("ReplayVideo", &FlashCardScript::ReplayVideo)
      .Op("DisableSubScrollView", &FlashCardScript::DisableSubScrollView)
      .Op("EnableSubScrollView", &FlashCardScript::EnableSubScrollView);
}
TOVIK_COMPONENT(FlashCardScript);

SceneObject* FlashCardScript::CardContent() const {
  SceneObject* view = SubFlashCardScrollGO.Get();
  // Null if either level is missing: LoadFlashCard then logs and stops, and Back simply has
  // nothing to destroy.
  SceneObject* viewport = view && view->ChildCount() > 0 ? view->Child(0) : nullptr;
  return viewport && viewport->ChildCount() > 0 ? viewport->Child(0) : nullptr;
}

void FlashCardScript::SetTitles(const std::string& title) {
  for (const Ref<SceneObject>& o : titles)
    if (Text* t = o ? o->Get<Text>() : nullptr) t->text = title;
}

void FlashCardScript::SetUnitName(const std::string& name) {
  if (SceneObject* o = unitName.Get())
    if (Text* t = o->Get<Text>()) t->text = name;
}

std::string FlashCardScript::UnitCards(int unit) { return "Flashcards/" + std::to_string(unit) + "/images"; }

std::string FlashCardScript::UnitVideos(int unit) { return "Flashcards/" + std::to_string(unit) + "/videos"; }

void FlashCardScript::Initialise() {
  if (auto* screen = Object()->Get<ActionSongScript>()) vpgo = screen->videoPlayer;
  FlashcardsMainList = rt().GetResources().LoadSprites(kGridFolder);
  for (size_t i = 0; i < MainFlashCards.size(); ++i) {
    SceneObject* card = MainFlashCards[i].Get();
    if (!card) continue;
    if (Image* picture = CardPicture(card); picture && i < FlashcardsMainList.size()) picture->sprite = FlashcardsMainList[i];
    else
      Log("Flash-card grid card " + std::to_string(i + 1) + " gets no picture");
    card->SetName("MainFlashcards" + std::to_string(i + 1));
  }
}

void FlashCardScript::LoadFlashCard(int index) {
  CurrentSelectedMainFlashcardIndex = index;
  Show(MainFlashCardScrollGO, false);
  Show(SubFlashCardScrollGO, true);
  SetTitles("Flashcards " + std::to_string(index + 1));
  SetUnitName(index >= 0 && static_cast<size_t>(index) < unitNames.size() ? unitNames[static_cast<size_t>(index)] : "");
  if (index >= 0 && index < DataManager::kUnits) {
    const UnitFolders& u = kUnitLists[index];
    this->*u.sprites = rt().GetResources().LoadSprites(UnitCards(index + 1));
    this->*u.videos = rt().GetResources().LoadVideoClips(UnitVideos(index + 1));
    selectedsubflashcards = this->*u.sprites;
    selectedsubvideoclips = this->*u.videos;
    noofsubflashcards = static_cast<int>(selectedsubflashcards.size());
  } else {
    Log("No flash-card unit " + std::to_string(index + 1) + ": the previous unit's cards are shown");
  }
  if (selectedsubvideoclips.size() < selectedsubflashcards.size())
    Log("Flash-card unit " + std::to_string(index + 1) + " has " + std::to_string(selectedsubflashcards.size()) +
        " pictures but " + std::to_string(selectedsubvideoclips.size()) + " videos: the cards without one play nothing");
  SceneObject* content = CardContent();
  if (!content) return Log("FlashCardScript has no card strip (child 0 of child 0 of SubFlashCardScrollGO)");
  World& world = rt().GetWorld();
  for (int j = 0; j < noofsubflashcards && static_cast<size_t>(j) < selectedsubflashcards.size(); ++j) {
    SceneObject* card = world.Instantiate(SubFlashCard, content);
    if (!card) return;
    if (Image* picture = CardPicture(card)) picture->sprite = selectedsubflashcards[static_cast<size_t>(j)];
    if (auto* sub = card->Get<SubFlashCardScript>()) {
      sub->flashvideoindex = j;
      sub->currentselectedflashcard = CurrentSelectedMainFlashcardIndex;
      sub->videocliptoplay = static_cast<size_t>(j) < selectedsubvideoclips.size() ? selectedsubvideoclips[static_cast<size_t>(j)] : nullptr;
      sub->fscript = this;
      sub->Initialise();
    } else {
      Log("Flash-card template \"" + SubFlashCard + "\" has no SubFlashCardScript");
    }
    card->SetLocalPosition({card->LocalPosition().x, card->LocalPosition().y, 1});
    card->SetLocalScale({1, 1, 1});

    SceneObject* number = world.Instantiate(PageNumber, paginationparent.Get());
    if (!number) continue;
    number->SetLocalScale({1, 1, 1});
    number->SetLocalPosition({number->LocalPosition().x, number->LocalPosition().y, 1});
    if (Text* label = number->ChildCount() > 1 ? number->Child(1)->Get<Text>() : nullptr) label->text = std::to_string(j + 1);
    auto* page = number->Add<PaginationChildNew>();
    page->contentPosition = childflashcardcontent;
    page->button = card->Rect();
    page->canvas = canvas;
    page->Initialise();
  }
  Show(back, true);
}

void FlashCardScript::Back() {
  if (!SubFlashCardScrollGO || !SubFlashCardScrollGO->ActiveInHierarchy()) return;
  Show(back, false);
  DestroyChildren(CardContent());
  DestroyChildren(paginationparent.Get());
  SetTitles("Flashcards");
  SetUnitName("");
  Show(SubFlashCardScrollGO, false);
  Show(MainFlashCardScrollGO, true);
  if (RectTransform* strip = childflashcardcontent.Get()) strip->anchoredPosition = {0, 0};
}

void FlashCardScript::ReplayVideo() {
  if (auto* screen = Object()->Get<ActionSongScript>()) {
    Show(screen->pausebase, false);
    if (ParseSubtitle* player = screen->Player("replay a card video")) player->ReplayVideo();
  }
  if (SubFlashCardScript* card = currentplayingGO.Get()) card->LoadVideo();
  else
    Log("FlashCardScript has no card video to replay");
}

void FlashCardScript::SetSubScrollOpacity(float alpha) {
  CanvasGroup* group = SubFlashCardScrollGO ? SubFlashCardScrollGO->Get<CanvasGroup>() : nullptr;
  if (group) group->alpha = alpha;
  else
    Log("FlashCardScript's sub-list view has no CanvasGroup");
}

void FlashCardScript::DisableSubScrollView() { SetSubScrollOpacity(0); }
void FlashCardScript::EnableSubScrollView() { SetSubScrollOpacity(1); }

}  // namespace tovik

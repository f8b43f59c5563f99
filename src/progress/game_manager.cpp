#include "progress/game_manager.h"

#include "platform/input/input.h"
#include "platform/log/log.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/single_instance.h"
#include "platform/scene/world.h"
#include "progress/data_manager.h"
#include "progress/main_game_script.h"
#include "music/audio_manager.h"

namespace tovik {

namespace {

// [unit - 1][Zebra, Flamingo, Lion, Elephant]
constexpr const char* kGameScenes[DataManager::kUnits][4] = {
    {"Unit1Game1ZebraPelmanism", "Unit1Game2FlamingoHideAndSeek", "Unit1Game3LionSingleTap", "Unit1Game4ElephantSingleTap"},
    {"Unit2Game1ZebraPelmanism", "Unit2Game2FlamingoDragAndDrop", "Unit2Game3LionMultipleTap", "Unit2Game4ElephantSingleTap"},
    {"Unit3Game1ZebraDragAndDrop", "Unit3Game2FlamingoMultipleTap", "Unit3Game3LionHideAndSeek", "Unit3Game4ElephantSingleTap"},
    {"Unit4Game1ZebraMultipleTap", "Unit4Game2FlamingoPelmanism", "Unit4Game3LionHideAndSeek", "Unit4Game4ElephantSingleTap"},
    {"Unit5Game1ZebraPelmanism", "Unit5Game2FlamingoMultipleTap", "Unit5Game3LionDragAndDrop", "Unit5Game4ElephantSingleTap"},
    {"Unit6Game1ZebraHideAndSeek", "Unit6Game2FlamingoSingleTap", "Unit6Game3LionPelmanism", "Unit6Game4ElephantDragAndDrop"},
    {"Unit7Game1ZebraPelmanism", "Unit7Game2FlamingoDragAndDrop", "Unit7Game3LionMultipleTap", "Unit7Game4ElephantSingleTap"},
    {"Unit8Game1ZebraHideAndSeek", "Unit8Game2FlamingoMultipleTap", "Unit8Game3LionDragAndDrop", "Unit8Game4ElephantPelmanism"}};

// [Zebra, Flamingo, Lion, Elephant]
constexpr Vec2 kPauseSizes[4] = {{226, 473}, {255, 399}, {259, 450}, {294, 417}};

}  // namespace

void GameManager::Describe(TypeBuilder<GameManager>& t) {
  t.Field("ZebraCharacterPositioninPauseScreen", &GameManager::ZebraCharacterPositioninPauseScreen)
      .Field("FlamingoCharacterPositioninPauseScreen", &GameManager::FlamingoCharacterPositioninPauseScreen)
      .Field("LionCharacterPositioninPauseScreen", &GameManager::LionCharacterPositioninPauseScreen)
      .Field("ElephantCharacterPositioninPauseScreen", &GameManager::ElephantCharacterPositioninPauseScreen)
      .Field("ZebraWidthHeight", &GameManager::ZebraWidthHeight)
      .Field("FlamingoWidthHeight", &GameManager::FlamingoWidthHeight)
      .Field("LionWidthHeight", &GameManager::LionWidthHeight)
      .Field("ElephantWidthHeight", &GameManager::ElephantWidthHeight)
      .Op("LoadGame", &GameManager::LoadGame);
}
TOVIK_COMPONENT(GameManager);

void GameManager::Awake() {
  if (!ClaimSingleInstance(GM, this)) return;
  // Filled before any start step, so a pause screen starting in the same frame already sees it.
  ZebraCharacterPositioninPauseScreen = {0, 12, 0};
  FlamingoCharacterPositioninPauseScreen = {18.63f, 0, 0};
  LionCharacterPositioninPauseScreen = {0, 12, 0};
  ElephantCharacterPositioninPauseScreen = {0, 12, 0};
  ZebraWidthHeight = kPauseSizes[0];
  FlamingoWidthHeight = kPauseSizes[1];
  LionWidthHeight = kPauseSizes[2];
  ElephantWidthHeight = kPauseSizes[3];
}

namespace {
// An empty reference counts as not shown, so the back key simply moves on to its next case.
bool Shown(const Ref<SceneObject>& object) {
  const SceneObject* o = object.Get();
  return o && o->ActiveInHierarchy();
}
}  // namespace

// The hub has no frame work of its own; this service outlives it, so its back key lives here.
void GameManager::Update() {
  if (!rt().GetInput().BackPressedThisFrame() || rt().ActiveSceneName() != "Games") return;
  const auto cameras = rt().GetWorld().FindByTag("MainCamera");
  MainGameScript* hub = cameras.empty() ? nullptr : cameras.front()->Get<MainGameScript>();
  if (!hub) return Log("Games has no MainGameScript on its main camera");
  // One press undoes one layer, and the order decides which: open settings close first even when
  // the character screen is up behind them, and the hub is left only when none of the three panels
  // is showing.
  if (Shown(hub->SettingsBG)) {
    hub->SettingsBG->SetActive(false);
  } else if (Shown(hub->SubGameBG)) {
    // SubGameBG stays active until its fade has ended, so a second press during the fade lands
    // here again and LoadMainGameList ignores it.
    hub->LoadMainGameList();
  } else if (Shown(hub->LetterBox)) {
    hub->CloseVideo();
  } else {
    Log("Load Menu");
    rt().LoadScene("GameScene");
  }
}

std::string GameManager::GameSceneName(int unit, const std::string& character) {
  // The check has to come first, since unit - 1 is the row index and unit 0 would read in front of
  // the table.
  if (unit < 1 || unit > DataManager::kUnits) return {};
  // The index found in kCharacters is also the table column, so both must keep the same order.
  // Unit 3 with "Lion" reads row 2, column 2 and gives "Unit3Game3LionHideAndSeek". The match is
  // case-sensitive, and an unknown name ends in the empty string.
  for (int c = 0; c < 4; ++c)
    if (character == DataManager::kCharacters[c]) return kGameScenes[unit - 1][c];
  return {};
}

Vec2 GameManager::PauseSize(const std::string& character) {
  for (int c = 0; c < 4; ++c)
    if (character == DataManager::kCharacters[c]) return kPauseSizes[c];
  return {};
}

void GameManager::LoadGame(int unit, std::string character) {
  if (AudioManager* am = AudioManager::AM.Get()) am->StopAudio();
  else
    Log("No AudioManager: the music is not stopped");
  if (DataManager* dm = DataManager::DM.Get()) dm->isSubGameBGLastShown = true;
  else
    Log("No DataManager: the navigation flag is not set");
  const std::string scene = GameSceneName(unit, character);
  if (!scene.empty()) rt().LoadScene(scene);
}

}  // namespace tovik

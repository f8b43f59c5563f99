#include "progress/main_game_script.h"

#include "platform/core/numbers.h"
#include "platform/playback/audio_source.h"
#include "platform/input/collider.h"
#include "platform/log/log.h"
#include "platform/pictures/material.h"
#include "platform/resources/resources.h"
#include "platform/pictures/sprite.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/registry.h"
#include "platform/scene/world.h"
#include "platform/scene/scene_object.h"
#include "platform/time/tweens.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "platform/video/fit_factor.h"
#include "platform/playback/full_screen_video.h"
#include "platform/playback/video_player.h"
#include "progress/data_manager.h"
#include "progress/hub_guide.h"
#include "progress/game_button_script.h"
#include "progress/game_manager.h"
#include "progress/spot_light_script.h"
#include "music/audio_manager.h"
#include "progress/character_animation.h"

namespace tovik {

// The fade steps are registered under the same strings that the CallBindings further down use, so
// a renamed method needs both places changed.
void MainGameScript::Describe(TypeBuilder<MainGameScript>& t) {
  t.Field("selectedGameUnit", &MainGameScript::selectedGameUnit)
      .Field("selectedCharacter", &MainGameScript::selectedCharacter)
      .Field("LetterBox", &MainGameScript::LetterBox)
      .Field("pause", &MainGameScript::pause)
      .Field("pausebase", &MainGameScript::pausebase)
      .Field("BG", &MainGameScript::BG)
      .Field("SubGameBG", &MainGameScript::SubGameBG)
      .Field("GameIndex", &MainGameScript::GameIndex)
      .Field("Settings", &MainGameScript::Settings)
      .Field("SettingsBG", &MainGameScript::SettingsBG)
      .Field("videoPlayer", &MainGameScript::videoPlayer)
      .Field("vpaudiosource", &MainGameScript::vpaudiosource)
      .Field("timeforTween1", &MainGameScript::timeforTween1)
      .Field("buttons", &MainGameScript::buttons)
      .Field("Spotlights", &MainGameScript::Spotlights)
      .Field("EnabledSprites", &MainGameScript::EnabledSprites)
      .Field("colliders", &MainGameScript::colliders)
      .Field("LionMaterial", &MainGameScript::LionMaterial)
      .Field("FlamingoMaterial", &MainGameScript::FlamingoMaterial)
      .Field("ZebraMaterial", &MainGameScript::ZebraMaterial)
      .Field("ElephantMaterial", &MainGameScript::ElephantMaterial)
      .Field("col1", &MainGameScript::col1)
      .Field("col2", &MainGameScript::col2)
      .Field("col3", &MainGameScript::col3)
      .Field("col4", &MainGameScript::col4)
      .Field("isTweening", &MainGameScript::isTweening)
      .Field("isElephantEnabled", &MainGameScript::isElephantEnabled)
      .Field("isLionEnabled", &MainGameScript::isLionEnabled)
      .Field("isFlamingoEnabled", &MainGameScript::isFlamingoEnabled)
      .Field("isZebraEnabled", &MainGameScript::isZebraEnabled)
      .Field("videoScale", &MainGameScript::videoScale)
      .Op("SelectGameUnit", &MainGameScript::SelectGameUnit)
      .Op("SelectCharacter", &MainGameScript::SelectCharacter)
      .Op("LoadMainGameList", &MainGameScript::LoadMainGameList)
      .Op("CheckCharacters", &MainGameScript::CheckCharacters)
      .Op("LoadLastScene", &MainGameScript::LoadLastScene)
      .Op("FadeOut1", &MainGameScript::FadeOut1)
      .Op("FadeOut2", &MainGameScript::FadeOut2)
      .Op("FadeOut3", &MainGameScript::FadeOut3)
      .Op("FadeOutComplete", &MainGameScript::FadeOutComplete)
      .Op("FadeOutComplete1", &MainGameScript::FadeOutComplete1)
      .Op("EnableColliders", &MainGameScript::EnableColliders)
      .Op("DisableColliders", &MainGameScript::DisableColliders)
      .Op("EnableButtons", &MainGameScript::EnableButtons)
      .Op("DisableButtons", &MainGameScript::DisableButtons)
      .Op("OpenSettings", &MainGameScript::OpenSettings)
      .Op("LoadHome", &MainGameScript::LoadHome)
      .Op("PlayEndRewardVideo", &MainGameScript::PlayEndRewardVideo)
      .Op("CheckOver", &MainGameScript::CheckOver)
      .Op("CloseVideo", &MainGameScript::CloseVideo)
      .Op("PauseVideo", &MainGameScript::PauseVideo)
      .Op("ResumeVideo", &MainGameScript::ResumeVideo)
      .Op("ReplayVideo", &MainGameScript::ReplayVideo);
}
TOVIK_COMPONENT(MainGameScript);

// Member pointers let one loop handle all four characters: this->*c.lit reads isLionEnabled for
// the first row, isFlamingoEnabled for the second, and so on.
const MainGameScript::Character MainGameScript::kOrder[4] = {
    {"Lion", &MainGameScript::LionMaterial, &MainGameScript::col1, &MainGameScript::isLionEnabled},
    {"Flamingo", &MainGameScript::FlamingoMaterial, &MainGameScript::col2, &MainGameScript::isFlamingoEnabled},
    {"Zebra", &MainGameScript::ZebraMaterial, &MainGameScript::col3, &MainGameScript::isZebraEnabled},
    {"Elephant", &MainGameScript::ElephantMaterial, &MainGameScript::col4, &MainGameScript::isElephantEnabled}};

namespace {

constexpr Color kHidden{1, 1, 1, 0};
constexpr Color kLit{1, 1, 1, 1};
// Only the colour channels are lowered. Alpha stays 1, so a dimmed character is darker but not
// see-through.
constexpr Color kDimmed{MainGameScript::kDim, MainGameScript::kDim, MainGameScript::kDim, 1};

void Show(const Ref<SceneObject>& object, bool shown, const char* what) {
  if (SceneObject* o = object.Get()) o->SetActive(shown);
  else
    Log(std::string("MainGameScript has no ") + what);
}

void ShowChild(SceneObject* parent, size_t index, bool shown) {
  if (!parent) return;
  if (SceneObject* child = parent->Child(index)) child->SetActive(shown);
}

// Returns null after logging which step was dropped, so callers only need to test the result and
// leave.
DataManager* Progress(const char* step) {
  DataManager* dm = DataManager::DM.Get();
  if (!dm) Log(std::string("No DataManager: ") + step + " skipped");
  return dm;
}

}  // namespace

void MainGameScript::Start() {
  if (AudioManager* am = AudioManager::AM.Get()) {
    if (am->BGMusicEnabled && !am->IsMusicPlaying()) am->PlayAudio();
  } else {
    Log("No AudioManager: the music is not resumed");
  }
  if (EnabledSprites.size() < DataManager::kUnits) EnabledSprites.resize(DataManager::kUnits);
  for (size_t i = 0; i < DataManager::kUnits && i < buttons.size(); ++i) {
    const SceneObject* button = buttons[i].Get();
    const GameButtonScript* script = button ? button->Get<GameButtonScript>() : nullptr;
    if (script) EnabledSprites[i] = script->EnabledSprite;
    else
      Log("MainGameScript: unit button " + std::to_string(i + 1) + " has no GameButtonScript");
  }
  DataManager* dm = Progress("the hub's start");
  const int unit = dm ? dm->currentGameUnit : 0;
  const bool backFromGame = dm && dm->isSubGameBGLastShown;
  if (dm && unit >= 1 && unit <= DataManager::kUnits) CheckCharacters(unit);
  if (backFromGame) {
    SelectGameUnit(unit);
    return;
  }
  DisableColliders();
  SetAllMultipliers(kHidden);
  Show(SubGameBG, false, "SubGameBG");
}

void MainGameScript::SelectGameUnit(int unit) {
  DataManager* dm = Progress("SelectGameUnit");
  if (!dm) return;
  if (unit == DataManager::kRewardButton && dm->IsUnitCompleted(DataManager::kUnits)) {
    Log("Play video");
    PlayEndRewardVideo();
    return;
  }
  if (dm->nextallowedUnit < unit) {
    Log("Not allowed to play this level");
    if (HubGuide* guide = rt().GetWorld().FindFirst<HubGuide>()) guide->Refused(unit);
    return;
  }
  CheckCharacters(unit);
  dm->currentGameUnit = unit;
  DisableButtons();
  SetAllMultipliers(kHidden);
  Show(SubGameBG, true, "SubGameBG");
  for (const Ref<SceneObject>& spot : Spotlights) {
    SpotLightScript* s = spot ? spot->Get<SpotLightScript>() : nullptr;
    if (s) s->SetEnabled(true);
    else
      Log("MainGameScript: a spotlight has no SpotLightScript");
  }
  selectedGameUnit = unit;
  // The child picks one of the unit's four games from here: what they all show (the unit's
  // background above all) is decoded while the character screen is up.
  std::vector<std::string> games;
  for (const char* c : DataManager::kCharacters) games.push_back(GameManager::GameSceneName(unit, c));
  rt().GetResources().PrepareScenes(games);
  if (dm->isSubGameBGLastShown) {
    SetOpacity(BG, 0, "BG");
    LoadLastScene();
    return;
  }
  Tweens& tweens = rt().GetTweens();
  if (SceneObject* bg = BG.Get())
    tweens.ValueTo(bg, 1, 0, timeforTween1, {.delay = 0, .onUpdate = CallBinding{Object(), "FadeOut1"}, .onComplete = {}});
  if (SceneObject* sub = SubGameBG.Get())
    tweens.ValueTo(sub, 0, 1, timeforTween1,
                   {.delay = 0, .onUpdate = CallBinding{Object(), "FadeOut2"}, .onComplete = CallBinding{Object(), "FadeOutComplete"}});
}

void MainGameScript::CheckCharacters(int unit) {
  // The reward button's 9 or an unset 0 has no characters, so the flags keep their earlier values.
  if (unit < 1 || unit > DataManager::kUnits) return;
  const DataManager* dm = Progress("CheckCharacters");
  if (!dm) return;
  for (const Character& c : kOrder) this->*c.lit = dm->IsCharacterCompleted(unit, c.name);
}

void MainGameScript::BadgeStep() {
  SceneObject* badge = GameIndex.Get();
  if (!badge) return Log("MainGameScript has no GameIndex");
  // Units count from 1 and pictures from 0: unit 1 takes entry 0. The range test also covers a
  // selectedGameUnit of 0, when no unit has been picked yet.
  const int i = selectedGameUnit - 1;
  if (i >= 0 && i < static_cast<int>(EnabledSprites.size())) {
    if (Image* image = badge->Get<Image>()) image->sprite = EnabledSprites[i];
  } else {
    Log("MainGameScript: no badge picture for unit " + std::to_string(selectedGameUnit));
  }
  SceneObject* label = badge->Child(0);
  if (Text* text = label ? label->Get<Text>() : nullptr) text->text = std::to_string(selectedGameUnit);
}

void MainGameScript::FadeOut1(float value) { SetOpacity(BG, value, "BG"); }

void MainGameScript::FadeOut2(float value) {
  BadgeStep();
  // A character not yet completed brightens with the fade only up to kDim, then just its alpha
  // goes on. At 0.2 it is (0.2, 0.2, 0.2, 0.2), at 0.7 it is (0.4, 0.4, 0.4, 0.7), and at 1 it
  // equals kDimmed.
  const float grey = value >= kDim ? kDim : value;
  for (const Character& c : kOrder) SetMultiplier(c, this->*c.lit ? Color{1, 1, 1, value} : Color{grey, grey, grey, value});
  SetOpacity(SubGameBG, value, "SubGameBG");
}

void MainGameScript::FadeOut3(float value) {
  for (const Character& c : kOrder) {
    const Color was = this->*c.col;
    if (this->*c.lit) SetMultiplier(c, {1, 1, 1, value});
    else if (value <= kDim)
      SetMultiplier(c, {value, value, value, value});
    else
      SetMultiplier(c, {was.r, was.g, was.b, value});
  }
  SetOpacity(SubGameBG, value, "SubGameBG");
}

void MainGameScript::FadeOutComplete() {
  EnableColliders();
  if (HubGuide* guide = rt().GetWorld().FindFirst<HubGuide>()) guide->CharactersShown(selectedGameUnit);
}

// The panel may be deactivated only at the end of the fade, or it would vanish at once. Clearing
// isTweening lets LoadMainGameList run again.
void MainGameScript::FadeOutComplete1() {
  DisableColliders();
  EnableButtons();
  Show(SubGameBG, false, "SubGameBG");
  isTweening = false;
}

void MainGameScript::LoadLastScene() {
  BadgeStep();
  for (const Character& c : kOrder) SetMultiplier(c, this->*c.lit ? kLit : kDimmed);
  if (DataManager* dm = Progress("LoadLastScene")) dm->isSubGameBGLastShown = false;
  SetOpacity(SubGameBG, 1, "SubGameBG");
  if (HubGuide* guide = rt().GetWorld().FindFirst<HubGuide>()) guide->CharactersShown(selectedGameUnit);
}

void MainGameScript::LoadMainGameList() {
  // A second call during the fade would start a competing pair of tweens on the same panels.
  // FadeOutComplete1 lifts the guard.
  if (isTweening) return;
  isTweening = true;
  Tweens& tweens = rt().GetTweens();
  if (SceneObject* bg = BG.Get())
    tweens.ValueTo(bg, 0, 1, timeforTween1, {.delay = 0, .onUpdate = CallBinding{Object(), "FadeOut1"}, .onComplete = {}});
  if (SceneObject* sub = SubGameBG.Get())
    tweens.ValueTo(sub, 1, 0, timeforTween1,
                   {.delay = 0, .onUpdate = CallBinding{Object(), "FadeOut3"}, .onComplete = CallBinding{Object(), "FadeOutComplete1"}});
}

void MainGameScript::SelectCharacter(std::string name) {
  selectedCharacter = name;
  DataManager* dm = Progress("SelectCharacter");
  // The choice is stored before LoadGame is called, because the scene change takes this hub away
  // while the DataManager's values are still wanted.
  if (dm) {
    dm->currentCharacter = name;
    // A name that matches none of the four leaves currentMat as it was.
    for (const Character& c : kOrder)
      if (name == c.name) dm->currentMat = this->*c.material;
    dm->currentGameUnit = selectedGameUnit;
  }
  GameManager* gm = GameManager::GM.Get();
  if (!gm) return Log("No GameManager: no game is loaded");
  gm->LoadGame(selectedGameUnit, name);
}

void MainGameScript::SetMultiplier(const Character& c, Color value) {
  this->*c.col = value;
  if (Material* m = (this->*c.material).get()) m->SetColor(CharacterAnimation::kColorProperty, value);
  else
    Log(std::string("MainGameScript has no ") + c.name + "Material");
}

void MainGameScript::SetAllMultipliers(Color value) {
  for (const Character& c : kOrder) SetMultiplier(c, value);
}

void MainGameScript::SetOpacity(const Ref<SceneObject>& panel, float value, const char* what) {
  SceneObject* o = panel.Get();
  CanvasGroup* group = o ? o->Get<CanvasGroup>() : nullptr;
  if (!group) return Log(std::string("MainGameScript: ") + what + " has no opacity group");
  group->alpha = value;
  // A panel faded out completely takes no presses: what shows through it takes them.
  group->blocksRaycasts = value > 0;
}

// Empty entries in the list are passed over without a log.
void MainGameScript::SwitchColliders(bool on) {
  for (const Ref<BoxCollider2D>& c : colliders)
    if (BoxCollider2D* collider = c.Get()) collider->SetEnabled(on);
}

void MainGameScript::SwitchButtons(bool on) {
  for (const Ref<SceneObject>& b : buttons)
    if (Button* button = b ? b->Get<Button>() : nullptr) button->SetEnabled(on);
}

void MainGameScript::EnableColliders() { SwitchColliders(true); }
void MainGameScript::DisableColliders() { SwitchColliders(false); }
void MainGameScript::EnableButtons() { SwitchButtons(true); }
void MainGameScript::DisableButtons() { SwitchButtons(false); }

void MainGameScript::OpenSettings() { Show(SettingsBG, true, "SettingsBG"); }
void MainGameScript::LoadHome() { rt().LoadScene("GameScene"); }

// The end reward video.

VideoPlayer* MainGameScript::Player(const char* step) {
  // The reference points at an object, not at the component, so either of the two can be missing.
  // The step name serves only the log.
  SceneObject* o = videoPlayer.Get();
  VideoPlayer* player = o ? o->Get<VideoPlayer>() : nullptr;
  if (!player) Log(std::string("MainGameScript has no video player: ") + step + " skipped");
  return player;
}

void MainGameScript::PlayEndRewardVideo() {
  if (AudioManager* am = AudioManager::AM.Get()) am->StopAudio();
  DisableButtons();
  DisableColliders();
  VideoPlayer* player = Player("PlayEndRewardVideo");
  if (!player) return;
  SceneObject* object = player->Object();
  Vec2 canvas{Canvas::kReferenceWidth, Canvas::kReferenceHeight};
  const Canvas* root = nullptr;
  for (const SceneObject* o = object; o; o = o->Parent())
    if (const Canvas* c = o->Get<Canvas>()) root = c;
  if (root) canvas = root->ReferenceSize();
  const int clipW = player->ClipWidth(), clipH = player->ClipHeight();
  Log("Screen Width: " + ShortestText(canvas.x) + " Screen Height: " + ShortestText(canvas.y));
  Log("Clip Width: " + std::to_string(clipW) + " Clip Height: " + std::to_string(clipH));
  videoScale = FitFactor(canvas.x, canvas.y, clipW, clipH);
  Log("Scale: " + ShortestText(videoScale));

  Show(LetterBox, true, "LetterBox");
  full_screen_video::Show(*player);
  object->SetLocalScale({videoScale, videoScale, 1});
  if (SceneObject* frame = LetterBox.Get()) {
    ShowChild(frame, 1, false);
    ShowChild(frame, 2, true);
  }
  // Once per player: the clip's end then tidies up once, however often it was started.
  player->RemoveEndHandlers(*this);
  player->AddEndHandler(*this, [this](VideoPlayer& p) { CheckOver(p.Object()); });
  player->SetTargetAudioSource(0, vpaudiosource.Get());
  StartRoutine(full_screen_video::PrepareThenPlay(player, full_screen_video::PrepareLog::EachFrame));
}

void MainGameScript::StopVideo(VideoPlayer& player) {
  full_screen_video::StopAndHide(player);
  ShowChild(player.Object(), 0, false);
}

void MainGameScript::RestoreMusic() { ReturnMusicAfterVideo("No AudioManager: the music is left as it is"); }

void MainGameScript::CheckOver(SceneObject* playerObject) {
  Log("Video Is Over");
  // As a registered operation this can be called with any object, so a null one or one without a
  // player is logged and ignored.
  VideoPlayer* player = playerObject ? playerObject->Get<VideoPlayer>() : nullptr;
  if (!player) return Log("CheckOver has no video player");
  StopVideo(*player);
  Show(LetterBox, false, "LetterBox");
  EnableButtons();
  EnableColliders();
  RestoreMusic();
}

void MainGameScript::CloseVideo() {
  VideoPlayer* player = Player("CloseVideo");
  if (!player) return;
  // The video may be closed while PlayVideos is still waiting for the clip. Left running, that
  // routine would call Play on a player that has just been stopped.
  StopAllRoutines();
  StopVideo(*player);
  Show(LetterBox, false, "LetterBox");
  EnableButtons();
  EnableColliders();
  RestoreMusic();
}

// The two objects swap places, and ResumeVideo swaps them back. This happens even without a
// player, so the controls stay consistent with each other.
void MainGameScript::PauseVideo() {
  if (VideoPlayer* player = Player("PauseVideo")) player->Pause();
  Show(pause, false, "pause");
  Show(pausebase, true, "pausebase");
}

void MainGameScript::ResumeVideo() {
  if (VideoPlayer* player = Player("ResumeVideo")) player->Play();
  Show(pause, true, "pause");
  Show(pausebase, false, "pausebase");
}

// Ends the current run completely and starts a new one. The old routine must go first, or two
// could wait on the same player. PlayEndRewardVideo has to come last, since it enables the player
// and surface that StopVideo disabled and stops the music that RestoreMusic may have started.
void MainGameScript::ReplayVideo() {
  VideoPlayer* player = Player("ReplayVideo");
  if (!player) return;
  StopAllRoutines();
  StopVideo(*player);
  Show(pausebase, false, "pausebase");
  DisableButtons();
  DisableColliders();
  RestoreMusic();
  PlayEndRewardVideo();
}

std::optional<PlayMove> MainGameScript::NextMove(unsigned pick) {
  auto shown = [](const Ref<SceneObject>& o) { return o && o->ActiveInHierarchy(); };
  if (isTweening || shown(LetterBox)) return PlayMove::Waiting();
  const DataManager* dm = DataManager::DM.Get();
  if (!dm || shown(SettingsBG)) return std::nullopt;
  if (shown(SubGameBG)) {
    for (const Ref<BoxCollider2D>& c : colliders)
      if (!c || !c->Enabled()) return PlayMove::Waiting();
    std::vector<const SceneObject*> open;
    for (const Ref<BoxCollider2D>& c : colliders) {
      const std::string& name = c->Object()->Name();
      const bool lit = name == "Zebra"      ? isZebraEnabled
                       : name == "Flamingo" ? isFlamingoEnabled
                       : name == "Lion"     ? isLionEnabled
                                            : isElephantEnabled;
      if (!lit) open.push_back(c->Object());
    }
    if (!open.empty()) return PlayMove::TapAt(open[pick % open.size()]->WorldPosition());
    // With every unit won, a game is played again rather than none.
    if (dm->nextallowedUnit > DataManager::kUnits && !colliders.empty())
      return PlayMove::TapAt(colliders[pick % colliders.size()]->Object()->WorldPosition());
    const SceneObject* back = SubGameBG->Find("BackButton");
    return back ? std::optional(PlayMove::Press(back)) : std::nullopt;
  }
  // Once every unit is won: the reward video, or a unit to play again.
  int next = dm->nextallowedUnit;
  if (next > DataManager::kUnits && pick % 2) next = 1 + static_cast<int>(pick / 2 % DataManager::kUnits);
  if (next < 1 || next > static_cast<int>(buttons.size()) || !shown(buttons[next - 1])) return std::nullopt;
  return PlayMove::Press(buttons[next - 1].Get());
}

const char* MainGameScript::Showing() const { return LetterBox && LetterBox->ActiveInHierarchy() ? "reward video" : nullptr; }

}  // namespace tovik

#include "games/frame/game_frame.h"

#include "games/frame/game_guide.h"

#include "platform/playback/audio_source.h"
#include "platform/input/input.h"
#include "platform/log/log.h"
#include "platform/pictures/material.h"
#include "platform/resources/resources.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/world.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/world.h"
#include "progress/data_manager.h"
#include "progress/game_manager.h"

namespace tovik {

namespace {
constexpr const char* kRefused = "Tweening now";

void SetShown(const Ref<SceneObject>& object, bool shown) {
  if (SceneObject* o = object.Get()) o->SetActive(shown);
}
bool IsShown(const Ref<SceneObject>& object) {
  const SceneObject* o = object.Get();
  return o && o->ActiveInHierarchy();
}
}  // namespace

std::optional<PlayMove> GameFrame::NextMove(unsigned) {
  // A panel's button by name; a wait while the panel shows without it.
  auto leave = [this](const Ref<SceneObject>& panel, const char* button) -> std::optional<PlayMove> {
    if (!IsShown(panel)) return std::nullopt;
    const SceneObject* b = panel->Find(button);
    if (!b) b = rt().GetWorld().FindByName(button);
    return b && b->ActiveInHierarchy() ? PlayMove::Press(b) : PlayMove::Waiting();
  };
  if (auto m = leave(SettingsBG, "SettingsCloseButton")) return m;
  if (auto m = leave(LevelUp, "BackButton")) return m;
  if (isPaused)
    if (auto m = leave(PauseScreen, "ResumeButton")) return m;
  if (won) return PlayMove::Waiting();
  return AskedMove();
}

const char* GameFrame::Showing() const { return IsShown(LevelUp) ? "level-up" : nullptr; }

AudioSource* GameFrame::SourceOn(SceneObject* object) { return object ? object->Get<AudioSource>() : nullptr; }

void GameFrame::Start() {
  scene = rt().ActiveSceneName();
  // Missing objects are named once here; later steps skip them quietly.
  std::string missing;
  const std::pair<const char*, bool> refs[] = {
      {"LevelUp", !LevelUp}, {"CharacterAnim", !CharacterAnim}, {"PauseScreen", !PauseScreen}, {"HomeBackPauseParent", !HomeBackPauseParent}, {"SettingsBG", !SettingsBG}, {"Yes", !SourceOn(Yes.Get())}, {"No", !SourceOn(No.Get())}, {"Applause", !Applause}};
  for (const auto& [name, absent] : refs)
    if (absent) missing += std::string(missing.empty() ? "" : ", ") + name;
  if (!missing.empty()) Log(TypeName() + " on " + Object()->Path() + " lacks " + missing);

  if (ResetsMaterial()) {
    DataManager* dm = DataManager::DM.Get();
    if (dm && dm->currentMat) dm->currentMat->SetColor(kMultiplierProperty, {1, 1, 1, 1});
    else
      Log("No character material to reset: the game was not opened from the hub");
  }
  StartGame();
}

void GameFrame::Update() {
  if (rt().GetInput().BackPressedThisFrame()) Back();
  TickGame();
  TickPrompt();
  const float dt = rt().DeltaTime();
  if (won) wonTimer += dt;
  if (IsShown(SettingsBG)) SetShown(CharacterAnim, false);
  else if (won && wonTimer >= kLevelUpDelay)
    SetShown(CharacterAnim, true);
}

void GameFrame::SayPrompt(AudioSource* prompt) {
  if (!prompt) return;
  const GameGuide* guide = rt().GetWorld().FindFirst<GameGuide>();
  const float wait = guide ? guide->InstructionLeft() : 0;
  if (wait > 0) prompt->PlayDelayed(wait);
  else
    prompt->Play();
}

void GameFrame::TickPrompt() {
  if (!*kind_.promptTimer || won || isPaused) return;
  // With a delay of 3 the first tick speaks and refills the timer, so the next prompt comes after
  // about 3 s of unpaused play. The refill precedes the call, so a PlayPrompt that sets
  // promptTimer has the last word.
  if (promptTimer <= 0) {
    promptTimer = promptDelay;
    PlayPrompt();
  }
  promptTimer -= rt().DeltaTime();
}

bool GameFrame::Refuses(bool pausing) const {
  // A LevelUp that is not set counts as not shown.
  if (won && !(LevelUp && LevelUp->ActiveSelf())) return true;
  if (kind_.tweeningInGuard && tweening) return true;
  return pausing && kind_.pauseRefusedWheneverWon && won;
}

void GameFrame::PauseGame() {
  if (Refuses(true)) return Log(kRefused);
  SetShown(PauseScreen, true);
  if (kind_.pauseSwitchesButtons) SetShown(HomeBackPauseParent, false);
  isPaused = true;
  OnPauseChanged();
}

void GameFrame::ResumeGame() {
  SetShown(PauseScreen, false);
  if (kind_.pauseSwitchesButtons) SetShown(HomeBackPauseParent, true);
  isPaused = false;
  OnPauseChanged();
}

// The panel closes itself, and leaves the game as it was behind it.
void GameFrame::OpenSettings() { SetShown(SettingsBG, true); }

void GameFrame::LoadHome() {
  if (Refuses(false)) return Log(kRefused);
  if (DataManager* dm = DataManager::DM.Get()) {
    if (kind_.homeClearsChoice) {
      dm->currentCharacter.clear();
      dm->currentGameUnit = 0;
    }
    dm->isSubGameBGLastShown = false;  // the hub opens on its unit list next time
  } else {
    Log("No DataManager: the navigation flag is not cleared");
  }
  rt().LoadScene("GameScene");
}

// The navigation flag stays set, so the hub reopens this unit's characters.
void GameFrame::Back() {
  if (Refuses(false)) return Log(kRefused);
  rt().LoadScene("Games");
}

void GameFrame::Reload() {
  GameSceneRow row;
  if (!FindSceneOfKind(kind_, rt().ActiveSceneName(), row)) return;
  if (GameManager* gm = GameManager::GM.Get()) gm->LoadGame(row.unit, row.character);
  else
    Log("No GameManager: the game is not reloaded");
}

void GameFrame::Win() {
  won = true;
  if (kind_.winClearsTweening) tweening = false;
  DataManager* dm = DataManager::DM.Get();
  const std::string code = CompletionCode(kind_, scene, dm ? dm->currentGameUnit : 0);
  if (!code.empty()) {
    if (dm) dm->SetGameData(code);
    else
      Log("No DataManager: " + code + " is not recorded");
  }
  if (AudioSource* a = Applause.Get()) a->Play();
  Invoke("WaitForAWhile", kLevelUpDelay);
  // A won game is left for the hub, by Back, after the applause and the level-up screen.
  rt().GetResources().PrepareScenes({"Games"});
}

void GameFrame::WaitForAWhile() {
  for (WinStep step : kind_.waitForAWhile) switch (step) {
      case WinStep::None: return;
      case WinStep::HideButtons: SetShown(HomeBackPauseParent, false); break;
      case WinStep::HidePauseIfShown:
        if (PauseScreen && PauseScreen->ActiveSelf()) SetShown(PauseScreen, false);
        break;
      case WinStep::Log: Log("You won the game"); break;
      case WinStep::ShowLevelUp: SetShown(LevelUp, true); break;
      case WinStep::ShowCharacter: SetShown(CharacterAnim, true); break;
      case WinStep::GameStep: WaitForAWhileGame(); break;
    }
}

void GameFrame::PlayAnswer(SceneObject* sound) {
  // Seen as well as heard: a soft cross where the wrong answer was given.
  if (sound && sound == No.Get())
    if (GameGuide* guide = rt().GetWorld().FindFirst<GameGuide>()) guide->ShowWrong();
  AudioSource* source = SourceOn(sound);
  if (!source) return;
  if (kind_.answerSoundDelay > 0) StartRoutine(PlayLater(sound, kind_.answerSoundDelay));
  else
    source->Play();
}

// Takes a Ref and looks the source up again after the wait, because the object may be gone by
// then.
Routine GameFrame::PlayLater(Ref<SceneObject> sound, float delay) {
  co_await WaitSeconds{delay};
  if (AudioSource* source = SourceOn(sound.Get())) source->Play();
}

}  // namespace tovik

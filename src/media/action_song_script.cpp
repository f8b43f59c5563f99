#include "media/action_song_script.h"

#include "media/flash_card_script.h"
#include "media/parse_subtitle.h"
#include "platform/input/input.h"
#include "platform/log/log.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_object.h"
#include "platform/playback/video_player.h"
#include "platform/playback/video_surface.h"
#include "music/audio_manager.h"

namespace tovik {

void ActionSongScript::Describe(TypeBuilder<ActionSongScript>& t) {
  t.Field("videoPlayer", &ActionSongScript::videoPlayer)
      .Field("subtitleparent", &ActionSongScript::subtitleparent)
      .Field("pausebase", &ActionSongScript::pausebase)
      .Field("Settings", &ActionSongScript::Settings)
      .Field("Home", &ActionSongScript::Home)
      .Field("pause", &ActionSongScript::pause)
      .Field("settingsBG", &ActionSongScript::settingsBG)
      .Field("scene", &ActionSongScript::scene)
      .Field("currentselectedsongid", &ActionSongScript::currentselectedsongid)
      .Op("PlaySong", &ActionSongScript::PlaySong)
      .Op("PauseVideo", &ActionSongScript::PauseVideo)
      .Op("ResumeVideo", &ActionSongScript::ResumeVideo)
      .Op("ReplayVideo", &ActionSongScript::ReplayVideo)
      .Op("OpenSettings", &ActionSongScript::OpenSettings)
      .Op("LoadHome", &ActionSongScript::LoadHome);
}
TOVIK_COMPONENT(ActionSongScript);

namespace {
// An unset or destroyed reference is passed over, so a screen may lack some of these panels.
void Show(const Ref<SceneObject>& o, bool shown) {
  if (SceneObject* p = o.Get()) p->SetActive(shown);
}
bool Shown(const Ref<SceneObject>& o) { return o && o->ActiveInHierarchy(); }
}  // namespace

ParseSubtitle* ActionSongScript::Player(const char* forWhat) const {
  SceneObject* video = videoPlayer.Get();
  ParseSubtitle* player = video ? video->Get<ParseSubtitle>() : nullptr;
  if (!player) Log(std::string("ActionSongScript has no video controller to ") + forWhat);
  return player;
}

void ActionSongScript::Start() {
  scene = rt().ActiveSceneName();
  if (scene != "FlashCards") return;
  if (auto* cards = Object()->Get<FlashCardScript>()) cards->Initialise();
  else
    Log("ActionSongScript finds no FlashCardScript on " + Object()->Path());
}

void ActionSongScript::Update() {
  if (!rt().GetInput().BackPressedThisFrame()) return;
  // One press undoes one layer: open settings first, then the video, then an open sub-list of
  // cards, and only when none of these applies does it leave for GameScene.
  if (Shown(settingsBG)) return Show(settingsBG, false);
  // A playing video is closed by the video controller; a paused one stays.
  const SceneObject* video = videoPlayer.Get();
  if (video && video->Parent() && video->Parent()->ActiveInHierarchy()) return;
  // The same press must not also leave the screen when the video controller, ticking first,
  // has just closed the video.
  if (const auto* player = video ? video->Get<ParseSubtitle>() : nullptr; player && player->ClosedByBackThisFrame()) return;
  if (scene == "FlashCards") {
    auto* cards = Object()->Get<FlashCardScript>();
    // Returns from a unit's cards to the grid and stays in the scene.
    if (cards && Shown(cards->SubFlashCardScrollGO)) return cards->Back();
  }
  rt().LoadScene("GameScene");
}

void ActionSongScript::PlaySong(int index) {
  ParseSubtitle* player = Player("play a song");
  if (!player) return;
  // Checked before anything on screen changes, so a bad index leaves the panels and the audio as
  // they were. With three songs, 0 to 2 are accepted.
  if (index < 0 || static_cast<size_t>(index) >= player->Songs.size()) {
    Log("No song " + std::to_string(index) + ": this screen has " + std::to_string(player->Songs.size()));
    return;
  }
  // ReplayVideo starts the song again from this index.
  currentselectedsongid = index;
  Show(Settings, false);
  if (AudioManager* am = AudioManager::AM.Get()) am->StopAudio();
  Show(Home, false);
  // The surface is switched on before playback is requested from the controller.
  if (auto* surface = player->Object()->Get<VideoSurface>()) surface->SetEnabled(true);
  player->PlayVideo(index);
}

void ActionSongScript::PauseVideo() {
  if (scene != "FlashCards") Show(subtitleparent, false);
  // Without a player the panels below still switch, so the resume panel appears even though
  // nothing was paused.
  if (ParseSubtitle* player = Player("pause"); player && player->vp) player->vp->Pause();
  Show(pause, false);
  Show(pausebase, true);
}

void ActionSongScript::ResumeVideo() {
  // Mirrors PauseVideo: every panel switched there has to be switched back here.
  if (scene != "FlashCards") Show(subtitleparent, true);
  if (ParseSubtitle* player = Player("resume"); player && player->vp) player->vp->Play();
  Show(pause, true);
  Show(pausebase, false);
}

void ActionSongScript::ReplayVideo() {
  Show(pausebase, false);
  if (ParseSubtitle* player = Player("replay")) player->ReplayVideo();
  // Runs the full start again after the controller's own replay step, so the panels and the
  // surface are set as for a fresh song. If no song has been chosen, the index is its default 0.
  PlaySong(currentselectedsongid);
}

void ActionSongScript::OpenSettings() { Show(settingsBG, true); }

void ActionSongScript::LoadHome() { rt().LoadScene("GameScene"); }

}  // namespace tovik

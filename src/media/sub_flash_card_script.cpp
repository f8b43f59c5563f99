#include "media/sub_flash_card_script.h"

#include "media/flash_card_script.h"
#include "media/parse_subtitle.h"
#include "platform/log/log.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/world.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/video/fit_factor.h"
#include "platform/video/video_clip.h"
#include "platform/playback/full_screen_video.h"
#include "platform/playback/video_player.h"
#include "music/audio_manager.h"

namespace tovik {

void SubFlashCardScript::Describe(TypeBuilder<SubFlashCardScript>& t) {
  t.Field("flashvideoindex", &SubFlashCardScript::flashvideoindex)
      .Field("currentselectedflashcard", &SubFlashCardScript::currentselectedflashcard)
      .Field("videocliptoplay", &SubFlashCardScript::videocliptoplay)
      .Field("fscript", &SubFlashCardScript::fscript)
      .Field("vp", &SubFlashCardScript::vp)
      .Op("Initialise", &SubFlashCardScript::Initialise)
      .Op("LoadVideo", &SubFlashCardScript::LoadVideo);
}
TOVIK_COMPONENT(SubFlashCardScript);

namespace {
void Show(SceneObject* o, bool shown) {
  if (o) o->SetActive(shown);
}
}  // namespace

// May be called repeatedly: listening_ prevents a second listener, which would start the video
// twice per tap. Without a Button the flag stays false, so a later call can try again.
void SubFlashCardScript::Initialise() {
  if (listening_) return;
  auto* button = Object()->Get<Button>();
  if (!button) return Log("Flash card " + Object()->Path() + " has no Button: a tap plays nothing");
  listening_ = true;
  button->AddClickListener([this] { LoadVideo(); });
}

void SubFlashCardScript::LoadVideo() {
  FlashCardScript* cards = fscript.Get();
  SceneObject* video = cards ? cards->vpgo.Get() : nullptr;
  ParseSubtitle* parse = video ? video->Get<ParseSubtitle>() : nullptr;
  VideoPlayer* player = video ? video->Get<VideoPlayer>() : nullptr;
  if (!parse || !player) return Log("Flash card " + std::to_string(flashvideoindex + 1) + " finds no video object to play in");
  if (!videocliptoplay) return Log("Flash card " + std::to_string(flashvideoindex + 1) + " has no video");
  cards->currentplayingGO = this;
  if (AudioManager* am = AudioManager::AM.Get()) am->StopAudio();
  Show(parse->LetterBox.Get(), true);
  vp = player;
  const Canvas* canvas = rt().GetWorld().FindFirst<Canvas>();
  const RectTransform* area = canvas ? canvas->Object()->Rect() : nullptr;
  const Vec2 size = area ? area->Size() : Vec2{1920, 1080};
  const int w = videocliptoplay->Width(), h = videocliptoplay->Height();
  if (RectTransform* r = video->Rect()) r->SetSize({static_cast<float>(w), static_cast<float>(h)});
  const float s = FitFactor(size.x, size.y, w, h);
  full_screen_video::Show(*player);
  video->SetLocalScale({s, s, 1});
  parse->ShowPauseButton();
  player->clip = videocliptoplay;
  // One end handler per player, owned by the screen, for whichever card played last.
  player->RemoveEndHandlers(*cards);
  player->AddEndHandler(*cards, [cards](VideoPlayer& ended) {
    if (SubFlashCardScript* card = cards->currentplayingGO.Get()) card->CheckOver(&ended);
  });
  cards->DisableSubScrollView();
  StopAllRoutines();
  StartRoutine(full_screen_video::PrepareThenPlay(vp));
}

void SubFlashCardScript::CheckOver(VideoPlayer* ended) {
  FlashCardScript* cards = fscript.Get();
  if (cards) cards->EnableSubScrollView();
  SceneObject* video = cards ? cards->vpgo.Get() : nullptr;
  if (ended) full_screen_video::StopAndHide(*ended);
  if (ParseSubtitle* parse = video ? video->Get<ParseSubtitle>() : nullptr) Show(parse->LetterBox.Get(), false);
  ReturnMusicAfterVideo(kNoMusicAfterVideo);
}

}  // namespace tovik

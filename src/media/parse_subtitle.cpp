#include "media/parse_subtitle.h"

#include "media/action_song_script.h"
#include "media/display_subtitle.h"
#include "media/flash_card_script.h"
#include "media/subtitle_file.h"
#include "platform/device/device.h"
#include "platform/input/input.h"
#include "platform/log/log.h"
#include "platform/resources/resources.h"
#include "platform/pictures/sprite.h"
#include "platform/resources/text_asset.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/world.h"
#include "platform/ui/rect_transform.h"
#include "platform/video/fit_factor.h"
#include "platform/playback/full_screen_video.h"
#include "platform/playback/video_player.h"
#include "music/audio_manager.h"

namespace tovik {

void ParseSubtitle::Describe(TypeBuilder<ParseSubtitle>& t) {
  t.Field("st", &ParseSubtitle::st)
      .Field("parts1", &ParseSubtitle::parts1)
      .Field("st1", &ParseSubtitle::st1)
      .Field("subtitle1", &ParseSubtitle::subtitle1)
      .Field("timelist1", &ParseSubtitle::timelist1)
      .Field("MainCanvas", &ParseSubtitle::MainCanvas)
      .Field("SubtitleLines", &ParseSubtitle::SubtitleLines)
      .Field("vp", &ParseSubtitle::vp)
      .Field("Songs", &ParseSubtitle::Songs)
      .Field("selectedvideoclip", &ParseSubtitle::selectedvideoclip)
      .Field("LetterBox", &ParseSubtitle::LetterBox)
      .Field("DisplaySub", &ParseSubtitle::DisplaySub)
      .Field("DisplaySubWord", &ParseSubtitle::DisplaySubWord)
      .Field("currenttime", &ParseSubtitle::currenttime)
      .Field("ASScript", &ParseSubtitle::ASScript)
      .Op("PlayVideo", &ParseSubtitle::PlayVideo)
      .Op("ReplayVideo", &ParseSubtitle::ReplayVideo)
      .Op("CloseVideo", &ParseSubtitle::CloseVideo)
      .Op("LoadSubtitleVideo", &ParseSubtitle::LoadSubtitleVideo);
}
TOVIK_COMPONENT(ParseSubtitle);

// How the three resets differ around their shared core.
struct ParseSubtitle::ResetSteps {
  bool showCardList;      // the flash cards' list comes back from behind the video
  bool everyLineInScene;  // destroy every line object of the scene, not only this song's list
  bool hidePausePanel;
  bool hideLetterBox;
  // Off for a replay, so the device stays awake between the reset and the next start.
  bool restoreSleep;
};

namespace {
constexpr float kLineWidth = 1920, kLineHeight = 150;

void Show(const Ref<SceneObject>& o, bool shown) {
  if (SceneObject* p = o.Get()) p->SetActive(shown);
}
}  // namespace

// Does nothing but log unless the letterbox has at least three children, so the panel and the
// button change together or not at all.
void ParseSubtitle::ShowPauseButton() {
  SceneObject* box = LetterBox.Get();
  if (!box || box->ChildCount() < 3) return Log("ParseSubtitle's LetterBox lacks its pause panel and pause button");
  box->Child(1)->SetActive(false);
  box->Child(2)->SetActive(true);
}

void ParseSubtitle::Awake() {
  // Set up here rather than at start: the video object is hidden until the first song, and a
  // song button reaches this controller before its object is ever shown.
  rt().GetDevice().SetRunInBackground(true);
  // A player assigned in the scene wins; the one on this object is only the fallback.
  if (!vp) vp = Object()->Get<VideoPlayer>();
  // If several tagged cameras carry the script, the last one found is kept.
  for (SceneObject* camera : rt().GetWorld().FindByTag("MainCamera"))
    if (auto* screen = camera->Get<ActionSongScript>()) ASScript = screen;
  if (!ASScript) Log("ParseSubtitle on " + Object()->Path() + " finds no ActionSongScript on the main camera");
}

void ParseSubtitle::Update() {
  VideoPlayer* player = vp.Get();
  // currenttime is written only during playback, so a pause holds the last position instead of
  // resetting it.
  if (player && player->IsPlaying()) currenttime = static_cast<float>(player->Time());
  // The key closes a video only while it is actually playing; a paused one is left for other code
  // to handle.
  if (rt().GetInput().BackPressedThisFrame() && player && player->IsPlaying()) {
    closedByBackFrame_ = rt().FrameCount();
    CloseVideo();
  }
}

// The field starts at UINT64_MAX, a frame number no run reaches, so the answer is false until a
// back press has closed a video.
bool ParseSubtitle::ClosedByBackThisFrame() const { return closedByBackFrame_ == rt().FrameCount(); }

SceneObject* ParseSubtitle::SubtitleContainer() const {
  return Object()->ChildCount() > 0 ? Object()->Child(0) : nullptr;
}

void ParseSubtitle::PlayVideo(int index) {
  VideoPlayer* player = vp.Get();
  if (index < 0 || static_cast<size_t>(index) >= Songs.size() || !player) {
    Log("ParseSubtitle cannot play song " + std::to_string(index) + ": it has " + std::to_string(Songs.size()) +
        " songs" + (player ? "" : " and no video player"));
    return;
  }
  rt().GetDevice().SetNeverSleep(true);
  const RectTransform* canvas = MainCanvas.Get();
  const Vec2 area = canvas ? canvas->Size() : Vec2{1920, 1080};
  selectedvideoclip = Songs[static_cast<size_t>(index)];
  // The layout sets the box, and its subtitle bar with it; the clip fills the box whatever its
  // pixel size, so a sharper clip shows no smaller.
  const RectTransform* rect = Object()->Rect();
  const Vec2 box = rect ? rect->Size() : Vec2{static_cast<float>(selectedvideoclip->Width()), static_cast<float>(selectedvideoclip->Height())};
  const float s = FitFactor(area.x, area.y, box.x, box.y);
  Show(LetterBox, true);
  full_screen_video::Show(*player);
  Object()->SetLocalScale({s, s, 1});
  ShowPauseButton();
  const std::string& scene = rt().ActiveSceneName();
  const AudioManager* am = AudioManager::AM.Get();
  const bool subtitles = am && am->SubtitleEnabled;
  if (std::string path = SubtitlePath(scene, index); subtitles && !path.empty()) LoadSubtitleVideo(std::move(path));
  player->clip = selectedvideoclip;
  // One handler per player: a replay registers it again without running the reset twice.
  player->RemoveEndHandlers(*this);
  player->AddEndHandler(*this, [this](VideoPlayer& ended) { CheckOver(&ended); });
  if (SceneObject* container = SubtitleContainer()) container->SetActive(true);
  StartRoutine(full_screen_video::PrepareThenPlay(vp));
}

void ParseSubtitle::Reset(const ResetSteps& steps, VideoPlayer* player) {
  ActionSongScript* screen = ASScript.Get();
  if (steps.showCardList && rt().ActiveSceneName() == "FlashCards") {
    FlashCardScript* cards = screen ? screen->Object()->Get<FlashCardScript>() : nullptr;
    if (cards) cards->EnableSubScrollView();
    else
      Log("ParseSubtitle finds no FlashCardScript: the card list stays hidden");
  }
  StopAllRoutines();
  if (player) full_screen_video::StopAndHide(*player);
  if (steps.everyLineInScene) {
    for (DisplaySubtitle* line : rt().GetWorld().FindAll<DisplaySubtitle>(true)) rt().GetWorld().Destroy(line->Object());
  } else {
    for (const Ref<SceneObject>& line : SubtitleLines)
      if (SceneObject* o = line.Get()) rt().GetWorld().Destroy(o);
  }
  currenttime = 0;
  selectedvideoclip = nullptr;
  subtitle1.clear();
  timelist1.clear();
  SubtitleLines.clear();
  if (SceneObject* container = SubtitleContainer()) container->SetActive(false);
  if (screen && steps.hidePausePanel) Show(screen->pausebase, false);
  if (steps.hideLetterBox) Show(LetterBox, false);
  if (screen) {
    Show(screen->Settings, true);
    Show(screen->Home, true);
  }
  ReturnMusicAfterVideo(kNoMusicAfterVideo);
  if (steps.restoreSleep) rt().GetDevice().SetNeverSleep(false);
}

// The natural end of a video. It works on the player that raised the event and leaves the pause
// panel alone.
void ParseSubtitle::CheckOver(VideoPlayer* ended) {
  Reset({.showCardList = true, .everyLineInScene = true, .hidePausePanel = false, .hideLetterBox = true, .restoreSleep = true},
        ended);
}

void ParseSubtitle::CloseVideo() {
  Reset({.showCardList = true, .everyLineInScene = false, .hidePausePanel = true, .hideLetterBox = true, .restoreSleep = true},
        vp.Get());
}

// Only clears the running video; playing it again takes a new PlayVideo call. The letterbox stays
// up and the card list stays hidden in between.
void ParseSubtitle::ReplayVideo() {
  Reset({.showCardList = false, .everyLineInScene = false, .hidePausePanel = true, .hideLetterBox = false, .restoreSleep = false},
        vp.Get());
}

std::string ParseSubtitle::SubtitlePath(std::string_view scene, int index) {
  if (scene == "ActionSongs") return "Subtitle/AS" + std::to_string(index);
  if (scene == "StorySongs") return "Subtitle/SS" + std::to_string(index);
  return {};
}

// st, parts1 and st1 are overwritten even when parsing fails, but subtitle1 and timelist1 are
// touched only on success, so a broken file builds no lines.
void ParseSubtitle::LoadSubtitleVideo(std::string subtitlepath) {
  auto asset = rt().GetResources().LoadText(subtitlepath);
  if (!asset) return;  // the loader has named the missing file; the song plays without subtitles
  st = asset->Text();
  SubtitleFile file;
  std::string error;
  const bool ok = ReadSubtitleFile(st, file, error);
  // Falls back to the raw pieces when the reader produced no entries.
  parts1 = file.entries.empty() ? file.pieces : file.entries;
  st1 = file.contents;
  if (!ok) {
    // Named once a run: the same song may be played again and again.
    LogOnce(subtitlepath + error, "Subtitle file " + subtitlepath + " not read (" + error + "): the song plays without subtitles");
    return;
  }
  subtitle1.insert(subtitle1.end(), file.texts.begin(), file.texts.end());
  timelist1.insert(timelist1.end(), file.times.begin(), file.times.end());
  BuildLines();
}

// Makes one line object per text and time pair, stopping at the shorter list: 12 texts with 11
// times give 11 lines, with ids 0 to 10.
void ParseSubtitle::BuildLines() {
  SceneObject* container = SubtitleContainer();
  if (!container) return Log("ParseSubtitle on " + Object()->Path() + " has no subtitle container (child 0)");
  for (size_t k = 0; k < subtitle1.size() && k < timelist1.size(); ++k) {
    SceneObject* line = rt().GetWorld().Instantiate(DisplaySub, container);
    DisplaySubtitle* ds = line ? line->Get<DisplaySubtitle>() : nullptr;
    if (!ds) {
      // This object is not in SubtitleLines yet, so it has to be destroyed here; CloseVideo and
      // ReplayVideo would not find it.
      if (line) rt().GetWorld().Destroy(line);
      return Log("Subtitle line template \"" + DisplaySub + "\" gives no DisplaySubtitle: no subtitles");
    }
    // The line gets its controller, word template, id, text and time before Initialise runs.
    ds->parseScript = this;
    ds->DisplaySubWord = DisplaySubWord;
    ds->id = static_cast<int>(k);
    ds->subtitlemaintext = subtitle1[k];
    ds->timemaintext = timelist1[k];
    if (RectTransform* r = line->Rect()) {
      r->anchoredPosition = {0, 0};
      r->SetSize({kLineWidth, kLineHeight});
    }
    line->SetLocalPosition({line->LocalPosition().x, line->LocalPosition().y, 1});
    line->SetLocalScale({1, 1, 1});
    SubtitleLines.emplace_back(line);
    ds->Initialise();
  }
  // Linking waits for a second pass because only now does SubtitleLines hold every line; during
  // the first loop a line's successor does not exist yet.
  for (const Ref<SceneObject>& line : SubtitleLines)
    if (SceneObject* o = line.Get())
      if (auto* ds = o->Get<DisplaySubtitle>()) ds->SetNextLine();
}

}  // namespace tovik

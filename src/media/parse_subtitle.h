#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/lifetime.h"

namespace tovik {

class ActionSongScript;
class RectTransform;
class VideoClip;
class VideoPlayer;
template <class T>
class TypeBuilder;

// The video controller on the video object: starts a song fitted to the screen, reads its
// subtitle file and builds the karaoke lines, and resets everything when the video ends, is
// closed or is replayed. In the flash cards it closes a playing card video on the back key.
class ParseSubtitle : public Component {
 public:
  static void Describe(TypeBuilder<ParseSubtitle>& t);

  // What the file reader fills.
  std::string st;
  std::vector<std::string> parts1;
  std::vector<std::string> st1;
  std::vector<std::string> subtitle1;
  std::vector<std::string> timelist1;

  Ref<RectTransform> MainCanvas;
  std::vector<Ref<SceneObject>> SubtitleLines;
  Ref<VideoPlayer> vp;
  std::vector<std::shared_ptr<const VideoClip>> Songs;
  std::shared_ptr<const VideoClip> selectedvideoclip;
  Ref<SceneObject> LetterBox;
  // Templates of one subtitle line and of one word of it.
  std::string DisplaySub;
  std::string DisplaySubWord;
  float currenttime = 0;
  Ref<ActionSongScript> ASScript;

  void Awake() override;
  void Update() override;

  void PlayVideo(int index);
  void CheckOver(VideoPlayer* ended);
  void ReplayVideo();
  void CloseVideo();
  void LoadSubtitleVideo(std::string subtitlepath);
  // The subtitle file of song `index` of a song screen ("Subtitle/AS3"); empty for a screen whose
  // songs have none.
  static std::string SubtitlePath(std::string_view scene, int index);

  // Whether this frame's back-key press closed the video, so the screen does not act on it too.
  bool ClosedByBackThisFrame() const;
  // The object the line objects are placed in: child 0 of the video object.
  SceneObject* SubtitleContainer() const;
  // What every video start does to the letterbox: the pause panel (child 1) goes, the pause
  // button (child 2) shows, so a video closed from the pause panel starts again with its button.
  void ShowPauseButton();

 private:
  struct ResetSteps;
  void Reset(const ResetSteps& steps, VideoPlayer* player);
  void BuildLines();

  uint64_t closedByBackFrame_ = UINT64_MAX;
};

// What the song and card screens log when a video ends with no music service to bring back.
inline constexpr const char* kNoMusicAfterVideo = "No AudioManager: the music is not restored after the video";

}  // namespace tovik

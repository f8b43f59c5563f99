#pragma once

#include <memory>

#include "platform/scene/component.h"
#include "platform/scene/lifetime.h"

namespace tovik {

class FlashCardScript;
class VideoClip;
class VideoPlayer;
template <class T>
class TypeBuilder;

// One picture card of an open unit: a tap plays its video in the letterbox.
class SubFlashCardScript : public Component {
 public:
  static void Describe(TypeBuilder<SubFlashCardScript>& t);

  int flashvideoindex = 0;
  int currentselectedflashcard = 0;
  std::shared_ptr<const VideoClip> videocliptoplay;
  Ref<FlashCardScript> fscript;
  Ref<VideoPlayer> vp;

  void Initialise();
  void LoadVideo();
  void CheckOver(VideoPlayer* ended);

 private:
  bool listening_ = false;
};

}  // namespace tovik

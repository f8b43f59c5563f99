#pragma once

#include <string>

#include "platform/scene/component.h"
#include "platform/scene/lifetime.h"

namespace tovik {

class ActionSongScript;
class ParseSubtitle;
template <class T>
class TypeBuilder;

// The song buttons of a song screen, one per song the content has: the clips `folder`/0,
// `folder`/1, ... up to the first number missing become the player's songs (unless the scene
// lists them itself), and each gets a button from `buttonTemplate` named "Song<i>", showing the
// picture `thumbnails`<i> and playing song i. The content build may change how many songs there
// are without touching the scene.
class SongList : public Component {
 public:
  static void Describe(TypeBuilder<SongList>& t);

  std::string folder;
  std::string thumbnails;
  std::string buttonTemplate;
  Ref<ParseSubtitle> player;
  Ref<ActionSongScript> screen;

  void Awake() override;

  // Song `index`'s clip in `folder`, and its picture under `thumbnails`.
  static std::string SongClip(const std::string& folder, int index);
  static std::string Thumbnail(const std::string& thumbnails, int index);
};

}  // namespace tovik

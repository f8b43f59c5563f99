#include "media/song_list.h"

#include "media/action_song_script.h"
#include "media/parse_subtitle.h"
#include "platform/log/log.h"
#include "platform/resources/resources.h"
#include "platform/pictures/sprite.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/world.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/video/video_clip.h"

namespace tovik {

namespace {
// The clips `folder`/0, `folder`/1, ... up to the first number missing.
std::vector<std::string> SongPaths(const Resources& resources, const std::string& folder) {
  std::vector<std::string> paths;
  for (int i = 0;; ++i) {
    std::string path = SongList::SongClip(folder, i);
    if (!resources.Resolve(path, {".webm", ".mkv"})) break;
    paths.push_back(std::move(path));
  }
  return paths;
}

// The thumbnails are named by number, so no scene file names them: they are found from the
// folder the way Awake finds them.
std::vector<std::string> Thumbnails(const Json& component, const Resources& resources) {
  auto text = [&](const char* key) {
    const auto it = component.find(key);
    return it != component.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  const std::string folder = text("folder"), thumbnails = text("thumbnails");
  std::vector<std::string> paths;
  if (folder.empty() || thumbnails.empty()) return paths;
  for (size_t i = 0; i < SongPaths(resources, folder).size(); ++i) paths.push_back(SongList::Thumbnail(thumbnails, static_cast<int>(i)));
  return paths;
}
}  // namespace

std::string SongList::SongClip(const std::string& folder, int index) { return folder + "/" + std::to_string(index); }

std::string SongList::Thumbnail(const std::string& thumbnails, int index) { return thumbnails + std::to_string(index); }

void SongList::Describe(TypeBuilder<SongList>& t) {
  t.Loads(Thumbnails)
      .Field("folder", &SongList::folder)
      .Field("thumbnails", &SongList::thumbnails)
      .Field("buttonTemplate", &SongList::buttonTemplate)
      .Field("player", &SongList::player)
      .Field("screen", &SongList::screen);
}
TOVIK_COMPONENT(SongList);

void SongList::Awake() {
  ParseSubtitle* songs = player.Get();
  if (!songs) return Log("SongList on " + Object()->Path() + " has no player: no song buttons");
  Resources& resources = rt().GetResources();
  if (songs->Songs.empty()) {
    // Numbered, not sorted by name: "10" must come after "9", as the subtitle files count.
    for (const std::string& path : SongPaths(resources, folder)) songs->Songs.push_back(resources.LoadVideoClip(path));
    if (songs->Songs.empty()) Log("No songs in " + folder);
  }
  for (size_t i = 0; i < songs->Songs.size(); ++i) {
    SceneObject* button = rt().GetWorld().Instantiate(buttonTemplate, Object());
    if (!button) return;
    const int index = static_cast<int>(i);
    button->SetName("Song" + std::to_string(index));
    if (auto* picture = button->Get<Image>()) picture->sprite = resources.LoadSprite(Thumbnail(thumbnails, index));
    auto* click = button->Get<Button>();
    if (!click) return Log("Song button template \"" + buttonTemplate + "\" has no Button");
    click->AddClickListener([list = Ref<SongList>(this), index] {
      if (ActionSongScript* s = list ? list->screen.Get() : nullptr) s->PlaySong(index);
    });
  }
}

}  // namespace tovik

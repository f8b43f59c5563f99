#pragma once

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tovik {

class Sprite;
class TextAsset;
class Material;
class AudioClip;
class VideoClip;

// An asset's own name: the last part of its resource path ("Games/Unit2/Run" -> "Run"), the name
// content compares pictures and sounds by.
inline std::string_view AssetName(std::string_view resourcePath) {
  const size_t slash = resourcePath.find_last_of('/');
  return slash == std::string_view::npos ? resourcePath : resourcePath.substr(slash + 1);
}

// What is read whole into memory, by kind, each far above the largest such file of the content: a
// file past its bound (a link to /dev/zero, say) is refused with one line instead of filling memory.
inline constexpr std::size_t kMaxSceneFileBytes = 4u << 20;      // scene and template files
inline constexpr std::size_t kMaxTextFileBytes = 1u << 20;       // subtitle files and other text assets
inline constexpr std::size_t kMaxSettingsFileBytes = 64u << 10;  // app.json
inline constexpr std::size_t kMaxSoundFileBytes = 64u << 20;
inline constexpr std::size_t kMaxListingFileBytes = 4u << 20;

// The site build's listing of the content's files, at its root (absent from the desktop's content).
inline constexpr const char* kListingFile = "files.json";

// Assets packed with the app, addressed by resource paths relative to the content root and
// without extension. A missing resource writes one log line naming its path and gives nothing.
class Resources {
 public:
  // What a scene names, for preparing and prefetching scenes: the scene layer knows scene files
  // (SceneAssetPaths); without it nothing is prepared, and each load decodes what it needs.
  using ScenePaths = std::set<std::string> (*)(const Resources&, std::string_view sceneName, bool shownOnly);
  explicit Resources(std::filesystem::path root, ScenePaths scenePaths = nullptr);
  ~Resources();

  const std::filesystem::path& Root() const { return root_; }
  // The content tree of this build, or of the installed app.
  static std::filesystem::path DefaultRoot();

  // The file for a resource path with one of these extensions (tried in order).
  std::optional<std::filesystem::path> Resolve(std::string_view path, std::initializer_list<const char*> extensions) const;
  // Files of a folder with one of these extensions, sorted by file name.
  std::vector<std::filesystem::path> ListFolder(std::string_view folder, std::initializer_list<const char*> extensions) const;
  // A file by its path under the root, extension included, read whole when it is a regular file of
  // at most `maxBytes` (one of the bounds below). Nothing when absent, and nothing, with why in
  // `problem`, when it is refused; neither logs.
  std::optional<std::string> ReadFile(std::string_view relative, std::size_t maxBytes,
                                      std::string* problem = nullptr) const;

  // Pictures come in sets by density: the ordinary one, and under kDenseFolder the same pictures
  // at twice as many pixels each way for screens that show the layout twice as large or more.
  // A scene loaded after a change of density loads the set for it; a picture the dense set
  // lacks loads from the ordinary one.
  static constexpr const char* kDenseFolder = "@2x";
  // The density whose set fits a screen this many pixels high: the one nearest, by ratio, to how
  // many times the layout's height the screen shows.
  static int PictureDensityFor(int screenHeight);
  void SetPictureDensity(int density);
  int PictureDensity() const { return density_; }
  struct PictureSource {
    std::filesystem::path file;
    int density = 1;
  };
  // The file a picture loads from at the current density, and that file's density.
  std::optional<PictureSource> ResolvePicture(std::string_view path) const;

  std::shared_ptr<const Sprite> LoadSprite(std::string_view path);
  std::vector<std::shared_ptr<const Sprite>> LoadSprites(std::string_view folder);
  std::shared_ptr<const TextAsset> LoadText(std::string_view path);
  std::shared_ptr<Material> GetMaterial(std::string_view name);
  // Decoded once and kept: prompts and music are played again and again.
  std::shared_ptr<const AudioClip> LoadAudioClip(std::string_view path);
  // Headers only; a missing file still gives a clip that reports itself when played.
  std::shared_ptr<const VideoClip> LoadVideoClip(std::string_view path);
  std::vector<std::shared_ptr<const VideoClip>> LoadVideoClips(std::string_view folder);

  // The resource path of a file under the root (no extension).
  std::string ResourcePathOf(const std::filesystem::path& file) const;

  // Decodes, several at a time, the pictures and sounds that a scene file and the templates it
  // places name, so that building the scene finds them decoded. What is returned holds them until
  // the scene's objects do. Anything that fails is left for the normal load to report.
  // Pictures prepared ahead for this scene are taken over rather than decoded again.
  using Held = std::vector<std::shared_ptr<const void>>;
  Held PrefetchScene(std::string_view sceneName);

  // Starts decoding, on low-priority workers, the pictures that every one of these scenes names
  // and the Ogg sounds that any of them names, while the current scene runs on (the intro, a menu
  // button held down, a character screen), so that loading one of them finds them decoded. One preparation at a time:
  // a new one replaces the last, and loading a scene it was not for drops it. Pictures that fail
  // are reported by the load, as if nothing had been prepared; a sound, when it is tried.
  void PrepareScenes(const std::vector<std::string>& sceneNames);
  // The same for the first scene, while the window opens: on workers as fast as the main loop,
  // and its load waits for them instead of decoding anything again.
  void PrepareFirstScene(const std::string& sceneName);
  // Pictures and sounds the current preparation holds or is decoding, and how many are decoded.
  size_t PreparingCount() const;
  size_t PreparedCount() const;

 private:
  struct Job;
  struct Preparation;
  bool SafeRelative(std::string_view path) const;
  std::set<std::string> PathsOf(std::string_view sceneName, bool shownOnly) const;
  void Prepare(const std::vector<std::string>& sceneNames, bool urgent);
  // Runs jobs until none is left; `done[i]`, when given, is set once job i is finished.
  static void RunJobs(std::vector<Job>& jobs, std::atomic<size_t>& next, std::atomic<bool>* done);
  // Takes the prepared pictures into the cache (and `held`) when the preparation covers this
  // scene; drops the preparation either way.
  void TakePrepared(std::string_view sceneName, Held& held);

  // A clip the content lists without holding its file here (the browser plays the site's clips
  // from their address): what its header says, as the site build read it.
  struct ListedClip {
    int width = 0;
    int height = 0;
    double duration = 0.0;
  };
  void ReadListing();
  const ListedClip* Listed(const std::filesystem::path& file) const;
  std::shared_ptr<const VideoClip> ClipOf(const std::filesystem::path& file, const std::string& name) const;

  std::filesystem::path root_;
  ScenePaths scenePaths_;
  // By path under the root, extension included; from the root's files.json, where there is one.
  std::map<std::string, ListedClip, std::less<>> listedClips_;
  int density_ = 1;
  // Weak: a picture or sound stays loaded while some scene holds it, and goes with the last holder,
  // so visiting every screen does not keep every screen's assets in memory.
  std::map<std::string, std::weak_ptr<const Sprite>, std::less<>> sprites_;
  std::map<std::string, std::shared_ptr<Material>, std::less<>> materials_;
  std::map<std::string, std::weak_ptr<const AudioClip>, std::less<>> audioClips_;
  std::set<std::string, std::less<>> unreadableAudio_;
  std::set<std::string, std::less<>> unreadablePictures_;
  std::unique_ptr<Preparation> prepared_;
  // Dropped preparations whose workers are finishing the picture they were on; never waited for.
  std::vector<std::unique_ptr<Preparation>> retired_;
};

}  // namespace tovik

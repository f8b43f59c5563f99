#include "platform/resources/resources.h"

#include <SDL.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "platform/audio/audio_clip.h"
#include "platform/log/log.h"
#include "platform/system/regular_file.h"
#include "platform/pictures/material.h"
#include "platform/resources/text_asset.h"
#include "platform/pictures/picture_file.h"
#include "platform/pictures/sprite.h"
#include "platform/resources/asset_loaders.h"
#include "platform/video/video_clip.h"
#include "platform/video/video_still.h"

namespace tovik {

namespace fs = std::filesystem;

fs::path Resources::DefaultRoot() {
  std::error_code ec;
  if (const char* env = std::getenv("TOVIK_CONTENT"); env && *env) return env;
  // An installed binary finds the content installed beside it (<prefix>/bin and
  // <prefix>/share/tovik/content), wherever the prefix was moved to; a binary in the build tree
  // finds the build's content.
  if (char* base = SDL_GetBasePath()) {
    fs::path candidate = fs::path(base) / ".." / "share" / "tovik" / "content";
    SDL_free(base);
    if (fs::is_directory(candidate, ec)) return fs::weakly_canonical(candidate, ec);
  }
  if (*TOVIK_BUILD_CONTENT_DIR && fs::is_directory(TOVIK_BUILD_CONTENT_DIR, ec)) return TOVIK_BUILD_CONTENT_DIR;
  return TOVIK_INSTALLED_CONTENT_DIR;
}

bool Resources::SafeRelative(std::string_view path) const {
  // Resource paths come from the content, but a path must never leave the content root.
  const fs::path p(path);
  if (p.is_absolute()) return false;
  // Whole components are compared, so "a/..b" passes while "a/../b" is refused, even though it
  // would end up inside the root.
  for (auto& part : p)
    if (part == "..") return false;
  return true;
}

void Resources::ReadListing() {
  std::string problem;
  const auto text = ReadFile(kListingFile, kMaxListingFileBytes, &problem);
  if (!text) {
    if (!problem.empty()) Log("The content's listing " + (root_ / kListingFile).string() + " is not read: it " + problem);
    return;
  }
  const auto json = nlohmann::json::parse(*text, nullptr, false);
  const auto clips = json.is_object() ? json.find("clips") : json.end();
  if (clips == json.end() || !clips->is_object()) {
    Log("The content's listing " + (root_ / kListingFile).string() + " lists no clips: the clips are looked for on disk");
    return;
  }
  for (const auto& [file, header] : clips->items()) {
    // [width, height, seconds], as the site build's probe read them; anything else is left out.
    if (!SafeRelative(file) || !header.is_array() || header.size() != 3 || !header[0].is_number_integer() ||
        !header[1].is_number_integer() || !header[2].is_number())
      continue;
    listedClips_.insert_or_assign(file, ListedClip{header[0].get<int>(), header[1].get<int>(), header[2].get<double>()});
  }
}

const Resources::ListedClip* Resources::Listed(const fs::path& file) const {
  const auto it = listedClips_.find(file.lexically_relative(root_).generic_string());
  return it == listedClips_.end() ? nullptr : &it->second;
}

std::optional<fs::path> Resources::Resolve(std::string_view path, std::initializer_list<const char*> extensions) const {
  if (!SafeRelative(path)) return std::nullopt;
  std::error_code ec;
  for (const char* ext : extensions) {
    fs::path p = root_ / (std::string(path) + ext);
    if (fs::is_regular_file(p, ec) || listedClips_.contains(std::string(path) + ext)) return p;
  }
  return std::nullopt;
}

std::vector<fs::path> Resources::ListFolder(std::string_view folder, std::initializer_list<const char*> extensions) const {
  std::vector<fs::path> out;
  if (!SafeRelative(folder)) return out;
  std::error_code ec;
  const fs::path dir = root_ / std::string(folder);
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const std::string ext = it->path().extension().string();
    if (std::any_of(extensions.begin(), extensions.end(), [&](const char* e) { return ext == e; }))
      out.push_back(it->path());
  }
  const std::string prefix = fs::path(std::string(folder)).generic_string() + "/";
  for (const auto& [file, clip] : listedClips_) {
    const fs::path p = root_ / file;
    if (file.starts_with(prefix) && file.find('/', prefix.size()) == std::string::npos &&
        std::any_of(extensions.begin(), extensions.end(), [&](const char* e) { return p.extension() == e; }) &&
        std::find(out.begin(), out.end(), p) == out.end())
      out.push_back(p);
  }
  std::sort(out.begin(), out.end(), [](const fs::path& a, const fs::path& b) { return a.filename().string() < b.filename().string(); });
  return out;
}

std::optional<std::string> Resources::ReadFile(std::string_view relative, std::size_t maxBytes,
                                               std::string* problem) const {
  if (!SafeRelative(relative)) return std::nullopt;
  system::FileRead r = system::ReadRegularFile(root_ / std::string(relative), maxBytes);
  if (r.status == system::FileRead::Status::Read) return std::move(r.bytes);
  if (problem) *problem = r.problem;
  return std::nullopt;
}

std::string Resources::ResourcePathOf(const fs::path& file) const {
  // Purely textual, without touching the disk, so `file` has to be spelled with the same root_
  // prefix, as the results of Resolve and ListFolder are. With root /c, "/c/Games/Run.png" becomes
  // "Games/Run".
  fs::path rel = file.lexically_relative(root_);
  rel.replace_extension();
  return rel.generic_string();
}

int Resources::PictureDensityFor(int screenHeight) {
  // Above the geometric middle of 1x and 2x the layout (1527 pixels for 1080): a 1440p screen
  // keeps the ordinary set and its memory, a 4K one takes the dense set.
  constexpr float kReferenceHeight = 1080, kMiddle = 1.41421356f;
  return static_cast<float>(screenHeight) > kReferenceHeight * kMiddle ? 2 : 1;
}

std::optional<Resources::PictureSource> Resources::ResolvePicture(std::string_view path) const {
  if (density_ > 1 && SafeRelative(path)) {
    std::error_code ec;
    fs::path dense = root_ / kDenseFolder / (std::string(path) + ".png");
    if (fs::is_regular_file(dense, ec)) return PictureSource{std::move(dense), 2};
  }
  if (auto file = Resolve(path, {".png"})) return PictureSource{std::move(*file), 1};
  return std::nullopt;
}

std::shared_ptr<const Sprite> Resources::LoadSprite(std::string_view path) {
  if (auto it = sprites_.find(path); it != sprites_.end())
    if (auto live = it->second.lock()) return live;
  if (unreadablePictures_.contains(path)) return nullptr;
  auto source = ResolvePicture(path);
  if (!source) {
    LogOnce("sprite:" + std::string(path), "Missing sprite: " + std::string(path));
    return nullptr;
  }
  auto sprite = LoadPicture(source->file, std::string(path), source->density);
  // Like a sound, a picture that failed is not decoded again at every scene that shows it.
  if (sprite) sprites_.insert_or_assign(std::string(path), sprite);
  else
    unreadablePictures_.emplace(path);
  return sprite;
}

std::vector<std::shared_ptr<const Sprite>> Resources::LoadSprites(std::string_view folder) {
  std::vector<std::shared_ptr<const Sprite>> out;
  auto files = ListFolder(folder, {".png"});
  if (files.empty()) LogOnce("sprites:" + std::string(folder), "No sprites in folder: " + std::string(folder));
  for (auto& f : files)
    if (auto s = LoadSprite(ResourcePathOf(f))) out.push_back(std::move(s));
  return out;
}

std::shared_ptr<const TextAsset> Resources::LoadText(std::string_view path) {
  auto file = Resolve(path, {".txt", ".json"});
  std::optional<std::string> text;
  std::string problem;
  if (file) text = ReadFile(file->lexically_relative(root_).generic_string(), kMaxTextFileBytes, &problem);
  if (!text) {
    LogOnce("text:" + std::string(path), problem.empty() ? "Missing text asset: " + std::string(path)
                                                         : "Text asset " + file->string() + " not read: it " + problem);
    return nullptr;
  }
  return std::make_shared<const TextAsset>(std::string(path), std::move(*text));
}

// Needs no file and does not return null: the first request for a name creates the material, and
// later ones get the same object, so a change made through one holder is seen by all.
std::shared_ptr<Material> Resources::GetMaterial(std::string_view name) {
  if (auto it = materials_.find(name); it != materials_.end()) return it->second;
  auto m = std::make_shared<Material>(std::string(name));
  materials_.emplace(std::string(name), m);
  return m;
}

std::shared_ptr<const AudioClip> Resources::LoadAudioClip(std::string_view path) {
  if (auto it = audioClips_.find(path); it != audioClips_.end())
    if (auto live = it->second.lock()) return live;
  if (unreadableAudio_.contains(path)) return nullptr;
  auto file = Resolve(path, {".ogg", ".wav"});
  if (!file) {
    LogOnce("audio:" + std::string(path), "Missing audio clip: " + std::string(path));
    return nullptr;
  }
  std::error_code ec;
  if (const std::uintmax_t bytes = fs::file_size(*file, ec); !ec && bytes > kMaxSoundFileBytes) {
    LogOnce("audio:" + std::string(path),
            "Audio clip " + file->string() + " not read: it is larger than " + system::SizeText(kMaxSoundFileBytes));
    unreadableAudio_.emplace(path);
    return nullptr;
  }
  auto clip = AudioClip::Load(*file, std::string(path));
  // A file that failed is not retried (nor logged again) on every load of the scene.
  if (clip) audioClips_.insert_or_assign(std::string(path), clip);
  else
    unreadableAudio_.emplace(path);
  return clip;
}

std::shared_ptr<const VideoClip> Resources::ClipOf(const fs::path& file, const std::string& name) const {
  if (const ListedClip* listed = Listed(file))
    return std::make_shared<const VideoClip>(file, listed->width, listed->height, listed->duration,
                                             listed->width > 0 && listed->height > 0, name);
  return VideoClip::Load(file, name, VideoStillPath(root_, name));
}

std::shared_ptr<const VideoClip> Resources::LoadVideoClip(std::string_view path) {
  if (auto file = Resolve(path, {".webm", ".mkv"})) {
    return ClipOf(*file, std::string(path));
  }
  if (!SafeRelative(path)) {
    Log("Video clip path leaves the content: " + std::string(path));
    return nullptr;
  }
  return VideoClip::Load(root_ / (std::string(path) + ".webm"), std::string(path));
}

std::vector<std::shared_ptr<const VideoClip>> Resources::LoadVideoClips(std::string_view folder) {
  std::vector<std::shared_ptr<const VideoClip>> out;
  auto files = ListFolder(folder, {".webm", ".mkv"});
  if (files.empty()) LogOnce("videos:" + std::string(folder), "No video clips in folder: " + std::string(folder));
  for (auto& f : files) out.push_back(ClipOf(f, ResourcePathOf(f)));
  return out;
}

std::shared_ptr<const Sprite> ResourceLoader<Sprite>::Load(Resources& r, const std::string& path) { return r.LoadSprite(path); }
std::shared_ptr<const TextAsset> ResourceLoader<TextAsset>::Load(Resources& r, const std::string& path) { return r.LoadText(path); }
std::shared_ptr<Material> ResourceLoader<Material>::Load(Resources& r, const std::string& name) { return r.GetMaterial(name); }
std::shared_ptr<const AudioClip> ResourceLoader<AudioClip>::Load(Resources& r, const std::string& path) { return r.LoadAudioClip(path); }
std::shared_ptr<const VideoClip> ResourceLoader<VideoClip>::Load(Resources& r, const std::string& path) { return r.LoadVideoClip(path); }

}  // namespace tovik

#pragma once

#include <memory>
#include <string>

namespace tovik {

class Resources;
class Sprite;
class TextAsset;
class Material;
class AudioClip;
class VideoClip;

// How a scene field loads each asset type by its resource path: through the Resources cache, so
// the types themselves (and their loaders in pictures/, audio/ and video/) know nothing of it.
template <class R>
struct ResourceLoader;

template <>
struct ResourceLoader<Sprite> {
  static std::shared_ptr<const Sprite> Load(Resources& resources, const std::string& path);
};

template <>
struct ResourceLoader<TextAsset> {
  static std::shared_ptr<const TextAsset> Load(Resources& resources, const std::string& path);
};

// Materials are made on first use and kept for the whole run.
template <>
struct ResourceLoader<Material> {
  static std::shared_ptr<Material> Load(Resources& resources, const std::string& name);
};

// Each file decoded once per run.
template <>
struct ResourceLoader<AudioClip> {
  static std::shared_ptr<const AudioClip> Load(Resources& resources, const std::string& path);
};

// A path with no file still gives a clip, which reports the missing file when it is played.
template <>
struct ResourceLoader<VideoClip> {
  static std::shared_ptr<const VideoClip> Load(Resources& resources, const std::string& path);
};

}  // namespace tovik

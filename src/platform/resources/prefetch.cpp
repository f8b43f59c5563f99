// Decoding a scene's pictures and sounds side by side before the scene is built: decoding is
// most of a scene change, and the files do not depend on each other.
#include <algorithm>
#include <atomic>
#include <set>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/audio/audio_clip.h"
#include "platform/resources/resources.h"
#include "platform/resources/sprite.h"

namespace tovik {

namespace fs = std::filesystem;

namespace {

// Deep enough for any scene of the content; a deeper template chain is simply not looked into.
constexpr int kMaxTemplateDepth = 16;
constexpr unsigned kMaxWorkers = 4;

struct Job {
  std::string path;
  fs::path file;
  bool picture = true;
  std::shared_ptr<const void> result;
};

// Resource paths name a folder ("UI/HomeButton"); texts shown to the child have spaces or no
// slash, so they are not looked up on disk.
bool LooksLikeResourcePath(const std::string& s) {
  return s.size() > 2 && s.size() < 256 && s.find('/') != std::string::npos &&
         s.find_first_of(" \t\n\"\\") == std::string::npos && s.front() != '@' && s.front() != '/';
}

}  // namespace

Resources::Held Resources::PrefetchScene(std::string_view sceneName) {
  std::set<std::string> paths;
  std::set<std::string> templatesSeen;
  // Walks one scene or template file for the strings it holds, and the templates it places.
  auto scan = [&](auto& self, const std::string& relative, int depth) -> void {
    if (depth > kMaxTemplateDepth) return;
    auto text = ReadFile(relative);
    if (!text) return;
    auto json = nlohmann::json::parse(*text, nullptr, false);
    if (json.is_discarded()) return;  // the scene loader reports a bad file
    std::vector<const nlohmann::json*> stack{&json};
    while (!stack.empty()) {
      const nlohmann::json* j = stack.back();
      stack.pop_back();
      if (j->is_object()) {
        if (auto t = j->find("template"); t != j->end() && t->is_string()) {
          const std::string name = t->get<std::string>();
          if (templatesSeen.insert(name).second) self(self, "templates/" + name + ".json", depth + 1);
        }
        for (const auto& item : j->items()) stack.push_back(&item.value());
      } else if (j->is_array()) {
        for (const auto& item : *j) stack.push_back(&item);
      } else if (j->is_string() && LooksLikeResourcePath(j->get_ref<const std::string&>())) {
        paths.insert(j->get<std::string>());
      }
    }
  };
  scan(scan, "scenes/" + std::string(sceneName) + ".json", 0);

  Held held;
  std::vector<Job> jobs;
  auto addPicture = [&](const std::string& path, fs::path file) {
    if (auto it = sprites_.find(path); it != sprites_.end())
      if (auto live = it->second.lock()) return held.push_back(std::move(live));
    if (!unreadablePictures_.contains(path)) jobs.push_back({path, std::move(file), true, nullptr});
  };
  for (const auto& path : paths) {
    if (auto file = Resolve(path, {".png", ".jpg"})) {
      addPicture(path, *file);
    } else if (auto clip = Resolve(path, {".ogg", ".opus", ".wav"})) {
      if (auto it = audioClips_.find(path); it != audioClips_.end())
        if (auto live = it->second.lock()) {
          held.push_back(std::move(live));
          continue;
        }
      if (!unreadableAudio_.contains(path)) jobs.push_back({path, *clip, false, nullptr});
    } else if (SafeRelative(path)) {
      // A picture folder, loaded whole by the games that show one picture after another.
      for (const auto& file : ListFolder(path, {".png", ".jpg"})) addPicture(ResourcePathOf(file), file);
    }
  }
  if (jobs.empty()) return held;

  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i = next++; i < jobs.size(); i = next++) {
      Job& job = jobs[i];
      if (job.picture) job.result = LoadSpriteFile(job.file, job.path);
      else job.result = AudioClip::Load(job.file, job.path);
    }
  };
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const unsigned workers = static_cast<unsigned>(std::min<size_t>({jobs.size(), cores, kMaxWorkers}));
  std::vector<std::thread> threads;
  for (unsigned i = 1; i < workers; ++i) threads.emplace_back(work);
  work();
  for (auto& t : threads) t.join();

  for (auto& job : jobs) {
    if (job.picture) {
      auto sprite = std::static_pointer_cast<const Sprite>(job.result);
      if (sprite) sprites_.insert_or_assign(job.path, sprite);
      else unreadablePictures_.insert(job.path);
    } else {
      auto clip = std::static_pointer_cast<const AudioClip>(job.result);
      if (clip) audioClips_.insert_or_assign(job.path, clip);
      else unreadableAudio_.insert(job.path);
    }
    if (job.result) held.push_back(std::move(job.result));
  }
  return held;
}

}  // namespace tovik

// Decoding a scene's pictures and sounds side by side before the scene is built, and its
// pictures ahead of the load while the current scene still runs: decoding is most of a scene
// change, and the files do not depend on each other.
#include <algorithm>
#include <atomic>
#include <set>
#include <thread>

#include "platform/core/threads.h"
#include "platform/audio/audio_clip.h"
#include "platform/log/log.h"
#include "platform/resources/resources.h"
#include "platform/pictures/picture_file.h"
#include "platform/pictures/sprite.h"
#include "platform/system/system.h"

namespace tovik {

namespace fs = std::filesystem;

namespace {

constexpr unsigned kMaxWorkers = 4;
// Ahead of a load there is time: few workers, so the running scene keeps its cores.
constexpr unsigned kMaxPrepareWorkers = 2;

}  // namespace

struct Resources::Job {
  std::string path;
  fs::path file;
  bool picture = true;
  std::shared_ptr<const void> result;
  std::string problem;
  // Ahead of a load there is time to decode the pixels; at a load a picture is only opened, and
  // decoded when first drawn, so what the scene hides costs nothing.
  bool decode = false;
  int density = 1;
};

void Resources::RunJobs(std::vector<Job>& jobs, std::atomic<size_t>& next, std::atomic<bool>* done) {
  for (size_t i = next++; i < jobs.size(); i = next++) {
    Job& job = jobs[i];
    if (job.picture)
      job.result = job.decode ? DecodePicture(job.file, job.path, job.problem, job.density)
                              : OpenPicture(job.file, job.path, job.problem, job.density);
    else
      job.result = AudioClip::Load(job.file, job.path);
    if (done) {
      done[i].store(true, std::memory_order_release);
      done[i].notify_all();
    }
  }
}

struct Resources::Preparation {
  std::vector<std::string> scenes;
  std::vector<Job> jobs;
  std::unique_ptr<std::atomic<bool>[]> done;
  std::atomic<size_t> next{0};
  std::atomic<unsigned> running{0};
  std::vector<std::thread> threads;

  // Nothing runs yet that its workers could hold up: they run at full speed, and the load waits
  // for them.
  bool urgent = false;

  void Start(unsigned workers) {
    done = std::make_unique<std::atomic<bool>[]>(jobs.size());
    running = workers;
    for (unsigned i = 0; i < workers; ++i)
      threads.emplace_back([this] {
        // Below the main loop, so the running scene never waits for a picture it does not show.
        if (!urgent) system::LowerThisThreadsPriority();
        RunJobs(jobs, next, done.get());
        running.fetch_sub(1, std::memory_order_release);
      });
  }
  // No job starts after this; the ones under way finish on their own.
  void Stop() { next = jobs.size(); }
  bool Idle() const { return running.load(std::memory_order_acquire) == 0; }
  ~Preparation() {
    Stop();
    for (auto& t : threads) t.join();
  }
};

Resources::Resources(fs::path root, ScenePaths scenePaths) : root_(std::move(root)), scenePaths_(scenePaths) { ReadListing(); }
Resources::~Resources() = default;

std::set<std::string> Resources::PathsOf(std::string_view sceneName, bool shownOnly) const {
  return scenePaths_ ? scenePaths_(*this, sceneName, shownOnly) : std::set<std::string>();
}

void Resources::SetPictureDensity(int density) {
  density = density >= 2 ? 2 : 1;
  if (density == density_) return;
  density_ = density;
  // Pictures still shown keep their set until their scene goes; the next load finds the new one.
  sprites_.clear();
  if (prepared_) {
    prepared_->Stop();
    retired_.push_back(std::move(prepared_));
  }
}

void Resources::PrepareFirstScene(const std::string& sceneName) { Prepare({sceneName}, true); }

void Resources::PrepareScenes(const std::vector<std::string>& sceneNames) { Prepare(sceneNames, false); }

void Resources::Prepare(const std::vector<std::string>& sceneNames, bool urgent) {
  // Without workers nothing can be decoded ahead: the load decodes what it needs.
  if (!kThreads) return;
  std::erase_if(retired_, [](const auto& p) { return p->Idle(); });
  if (prepared_ && prepared_->scenes == sceneNames) return;
  if (prepared_) {
    prepared_->Stop();
    retired_.push_back(std::move(prepared_));
  }
  if (sceneNames.empty()) return;
  // Pictures that every one of the scenes names: whichever the child picks, the work is not
  // wasted. Sounds that any of them names: a scene's own sounds (its spoken words) take longer to
  // set up than its pictures take to decode, and the few scenes one screen leads to hold only a
  // few of them, small beside one picture each.
  // What a scene shows only later (its settings or pause panel) is decoded when it shows.
  std::set<std::string> common = PathsOf(sceneNames.front(), true);
  std::set<std::string> any = common;
  for (size_t i = 1; i < sceneNames.size(); ++i) {
    const std::set<std::string> other = PathsOf(sceneNames[i], true);
    std::erase_if(common, [&](const std::string& p) { return !other.contains(p); });
    any.insert(other.begin(), other.end());
  }
  auto prep = std::make_unique<Preparation>();
  prep->scenes = sceneNames;
  prep->urgent = urgent;
  auto add = [&](const std::string& path, PictureSource source) {
    if (auto it = sprites_.find(path); it != sprites_.end() && !it->second.expired()) return;
    if (!unreadablePictures_.contains(path))
      prep->jobs.push_back({path, std::move(source.file), true, nullptr, {}, true, source.density});
  };
  for (const auto& path : any) {
    if (auto picture = ResolvePicture(path)) {
      if (common.contains(path)) add(path, std::move(*picture));
    } else if (auto clip = Resolve(path, {".ogg"})) {
      // Not WAV, which the content does not use: it is read whole where it is first played.
      if (auto it = audioClips_.find(path); it != audioClips_.end() && !it->second.expired()) continue;
      if (!unreadableAudio_.contains(path)) prep->jobs.push_back({path, *clip, false, nullptr, {}});
    } else if (common.contains(path) && !Resolve(path, {".wav"}) && SafeRelative(path)) {
      for (const auto& file : ListFolder(path, {".png"}))
        if (auto picture = ResolvePicture(ResourcePathOf(file))) add(ResourcePathOf(file), std::move(*picture));
    }
  }
  const unsigned workers = static_cast<unsigned>(
      urgent ? std::min<size_t>({prep->jobs.size(), Cores(), kMaxWorkers})
             : std::min<size_t>({prep->jobs.size(), std::max(1u, Cores() / 2), kMaxPrepareWorkers}));
  prep->Start(workers);
  prepared_ = std::move(prep);
}

size_t Resources::PreparingCount() const { return prepared_ ? prepared_->jobs.size() : 0; }

size_t Resources::PreparedCount() const {
  if (!prepared_) return 0;
  size_t n = 0;
  for (size_t i = 0; i < prepared_->jobs.size(); ++i) n += prepared_->done[i].load(std::memory_order_acquire);
  return n;
}

void Resources::TakePrepared(std::string_view sceneName, Held& held) {
  if (!prepared_) return;
  std::unique_ptr<Preparation> prep = std::move(prepared_);
  const bool covered = std::find(prep->scenes.begin(), prep->scenes.end(), sceneName) != prep->scenes.end();
  // Workers at full speed are waited for; what low-priority ones have not finished is decoded
  // again at full speed.
  if (covered && prep->urgent)
    for (size_t i = 0; i < prep->jobs.size(); ++i) prep->done[i].wait(false, std::memory_order_acquire);
  prep->Stop();
  if (covered) {
    for (size_t i = 0; i < prep->jobs.size(); ++i) {
      if (!prep->done[i].load(std::memory_order_acquire)) continue;
      Job& job = prep->jobs[i];
      if (!job.picture) {
        // A sound that failed is left for the load to try, which reports it.
        auto clip = std::static_pointer_cast<const AudioClip>(job.result);
        if (auto it = audioClips_.find(job.path); it != audioClips_.end())
          if (auto live = it->second.lock()) clip = live;
        if (clip) {
          audioClips_.insert_or_assign(job.path, clip);
          held.push_back(std::move(clip));
        }
        continue;
      }
      auto sprite = std::static_pointer_cast<const Sprite>(job.result);
      if (auto it = sprites_.find(job.path); it != sprites_.end())
        if (auto live = it->second.lock()) sprite = live;  // loaded meanwhile: one copy only
      if (sprite) {
        sprites_.insert_or_assign(job.path, sprite);
        held.push_back(std::move(sprite));
      } else {
        LogOnce(job.file.string(), job.problem);
        unreadablePictures_.insert(job.path);
      }
    }
  }
  if (!prep->Idle()) retired_.push_back(std::move(prep));
}

Resources::Held Resources::PrefetchScene(std::string_view sceneName) {
  Held held;
  TakePrepared(sceneName, held);
  const std::set<std::string> paths = PathsOf(sceneName, false);

  std::vector<Job> jobs;
  auto addPicture = [&](const std::string& path, PictureSource source) {
    if (auto it = sprites_.find(path); it != sprites_.end())
      if (auto live = it->second.lock()) return held.push_back(std::move(live));
    if (!unreadablePictures_.contains(path))
      jobs.push_back({path, std::move(source.file), true, nullptr, {}, false, source.density});
  };
  for (const auto& path : paths) {
    if (auto picture = ResolvePicture(path)) {
      addPicture(path, std::move(*picture));
    } else if (auto clip = Resolve(path, {".ogg", ".wav"})) {
      if (auto it = audioClips_.find(path); it != audioClips_.end())
        if (auto live = it->second.lock()) {
          held.push_back(std::move(live));
          continue;
        }
      if (!unreadableAudio_.contains(path)) jobs.push_back({path, *clip, false, nullptr, {}});
    } else if (SafeRelative(path)) {
      // A picture folder, loaded whole by the games that show one picture after another.
      for (const auto& file : ListFolder(path, {".png"}))
        if (auto picture = ResolvePicture(ResourcePathOf(file))) addPicture(ResourcePathOf(file), std::move(*picture));
    }
  }
  if (jobs.empty()) return held;

  std::atomic<size_t> next{0};
  const unsigned workers = static_cast<unsigned>(std::min<size_t>({jobs.size(), Cores(), kMaxWorkers}));
  std::vector<std::thread> threads;
  for (unsigned i = 1; i < workers; ++i) threads.emplace_back([&] { RunJobs(jobs, next, nullptr); });
  RunJobs(jobs, next, nullptr);
  for (auto& t : threads) t.join();

  for (auto& job : jobs) {
    if (job.picture) {
      auto sprite = std::static_pointer_cast<const Sprite>(job.result);
      if (sprite) sprites_.insert_or_assign(job.path, sprite);
      else {
        LogOnce(job.file.string(), job.problem);
        unreadablePictures_.insert(job.path);
      }
    } else {
      auto clip = std::static_pointer_cast<const AudioClip>(job.result);
      if (clip) audioClips_.insert_or_assign(job.path, clip);
      else
        unreadableAudio_.insert(job.path);
    }
    if (job.result) held.push_back(std::move(job.result));
  }
  return held;
}

}  // namespace tovik

#include "platform/runtime/runtime.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/audio/audio_system.h"
#include "platform/core/threads.h"
#include "platform/backend/backend.h"
#include "platform/device/device.h"
#include "platform/input/input.h"
#include "platform/input/keyboard_focus.h"
#include "platform/log/log.h"
#include "platform/pictures/fonts.h"
#include "platform/random/random.h"
#include "platform/render/renderer.h"
#include "platform/resources/resources.h"
#include "platform/scene/scene_assets.h"
#include "platform/scene/world.h"
#include "platform/store/preference_store.h"
#include "platform/time/delayed_calls.h"
#include "platform/time/routine_scheduler.h"
#include "platform/time/schedulers.h"
#include "platform/time/tweens.h"
#include "platform/ui/scroll_view.h"
#include "platform/playback/video_system.h"

namespace tovik {

Runtime& Component::rt() const { return Service<Runtime>(); }

Runtime::Runtime(Backend& backend, RuntimeOptions options) : backend_(backend), options_(std::move(options)) {
  ForgetLoggedOnce();
  if (options_.contentRoot.empty()) options_.contentRoot = Resources::DefaultRoot();
  resources_ = options_.resources ? std::move(options_.resources) : std::make_shared<Resources>(options_.contentRoot, &SceneAssetPaths);
  prefsPath_ = options_.prefsFile.empty() ? PreferenceStore::DefaultPath() : options_.prefsFile;
  // A new store is made and synced to disk, milliseconds of waiting that the first scene's loading
  // hides. What the opening logs waits for the first use, so a headless run's lines keep their
  // order; a headless run of no first scene in particular (a test's) opens it only if used.
  if (!backend_.IsHeadless() || options_.storeAhead) {
    prefsOpening_ = std::async(kThreads ? std::launch::async : std::launch::deferred, [store = prefsPath_] {
      LogDeferral deferred;
      std::unique_ptr<PreferenceStore> opened = PreferenceStore::Open(store);
      return OpenedStore{std::move(opened), deferred.Take()};
    });
  }
  const uint64_t seed = options_.seeded ? options_.seed
                                        : static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  random_ = std::make_unique<Random>(seed);
  tweens_ = std::make_unique<Tweens>();
  routines_ = std::make_unique<RoutineScheduler>();
  delayed_ = std::make_unique<DelayedCalls>();
  schedulers_ = std::make_unique<Schedulers>(*routines_, *delayed_, clock_);
  world_ = std::make_unique<World>(*resources_, services_);
  input_ = std::make_unique<Input>(backend_, *world_, clock_);
  focus_ = std::make_unique<KeyboardFocus>(backend_, *world_, *input_);
  device_ = std::make_unique<Device>(backend_, [this] { RequestQuit(); });
  fonts_ = std::make_unique<Fonts>(resources_->Root());
  renderer_ = std::make_unique<Renderer>(backend_, *fonts_);
  renderer_->SetOverlay([this](DrawContext& ctx) { focus_->Draw(ctx); });
  audio_ = std::make_unique<AudioSystem>(backend_.IsHeadless(), options_.audioDump, options_.soundDevice);
  video_ = std::make_unique<VideoSystem>(backend_.IsHeadless());
  services_.Provide(*this);
  services_.Provide<Timers>(*schedulers_);
  services_.Provide(clock_);
  services_.Provide(backend_);
  services_.Provide(*tweens_);
  services_.Provide(*fonts_);
  services_.Provide(*input_);
  services_.Provide(*renderer_);
  services_.Provide(*audio_);
  services_.Provide(*video_);
  startTime_ = backend_.Now();
  traceFirstFrame_ = std::getenv("TOVIK_TRACE_START") != nullptr;
}

Runtime::~Runtime() {
  // Scene objects go first: their OnDestroy may still use the other services.
  world_.reset();
  // A store nobody used still says what was wrong with it.
  if (prefsOpening_.valid()) TakeOpenedStore();
}

void Runtime::TakeOpenedStore() {
  OpenedStore opened = prefsOpening_.get();
  for (const std::string& line : opened.log) Log(line);
  prefs_ = std::move(opened.store);
}

PreferenceStore& Runtime::Prefs() {
  if (!prefs_) {
    if (prefsOpening_.valid()) TakeOpenedStore();
    else
      prefs_ = PreferenceStore::Open(prefsPath_);
  }
  return *prefs_;
}

void Runtime::LoadScene(std::string_view name) { world_->RequestLoad(name); }

void Runtime::FitPicturesToScreen() {
  resources_->SetPictureDensity(Resources::PictureDensityFor(backend_.Height()));
}

bool Runtime::LoadSceneNow(std::string_view name) {
  renderer_->MarkDirty();
  FitPicturesToScreen();
  return world_->LoadNow(name);
}

const std::string& Runtime::ActiveSceneName() const { return world_->ActiveSceneName(); }

void Runtime::RunFrame() {
  BeginFrame();
  RunLogic();
  DrawFrame();
}

void Runtime::BeginFrame() {
  backend_.BeginFrame(*this);
  // A scene loaded from now on takes the pictures that fit the screen as it is (a window gone
  // full screen on a 4K display); what is shown keeps its pictures until its scene goes.
  FitPicturesToScreen();
  const double now = backend_.Now() - startTime_;
  // A long stall (a window being dragged) must not make tweens and timers jump.
  clock_.delta = static_cast<float>(std::clamp(now - clock_.time - backend_.IdleRestSeconds(), 0.0, 0.1));
  clock_.time = now;
  ++clock_.frame;
}

void Runtime::RunLogic() {
  focus_->Process();  // 1
  input_->Process();
  world_->TickControllers();                     // 2
  routines_->RunDue(clock_.time, clock_.frame);  // 3
  tweens_->Update(clock_.delta);                 // 4
  delayed_->RunDue(clock_.time);                 // 5
  // A new scene may reuse freed texture addresses: never take its first frame for the old one.
  if (world_->HasPendingLoad()) renderer_->MarkDirty();
  // 6; a scene whose files are still on their way loads on a later frame.
  world_->EndOfFrame(!world_->HasPendingLoad() || backend_.SceneReady(*this, world_->PendingLoad()));
  // Nothing can be waiting before the store was first used.
  if (prefs_) prefs_->RetryWaiting();
}

bool Runtime::DrawFrame() {
  video_->Frame(*audio_, backend_, clock_);  // 7
  UpdateLayout(*world_);                     // 8
  focus_->AfterFrame();
  if (!renderer_->Draw(*world_)) return false;
  backend_.Present(renderer_->Changed());
  if (traceFirstFrame_) {
    traceFirstFrame_ = false;
    // The monotonic clock is the one the start-up benchmark reads before it starts the process.
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    std::fprintf(stderr, "tovik-trace first-frame %s %lld\n", ActiveSceneName().c_str(),
                 static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec);
  }
  return true;
}

}  // namespace tovik

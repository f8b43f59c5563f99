#pragma once

#include <cstdint>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/sound_device.h"
#include "platform/scene/services.h"

namespace tovik {

class Backend;
class World;
class Resources;
class PreferenceStore;
class Random;
class Tweens;
class RoutineScheduler;
class DelayedCalls;
class Schedulers;
class Input;
class KeyboardFocus;
class Device;
class Renderer;
class Fonts;
class AudioSystem;
class VideoSystem;

struct RuntimeOptions {
  std::filesystem::path contentRoot;
  std::filesystem::path prefsFile;  // empty: the user's data folder
  uint64_t seed = 0;
  bool seeded = false;
  std::string aboutHost;            // empty: the content's app settings
  std::filesystem::path audioDump;  // empty: none
  // A headless run opens the store at its first use, unless this asks it to open beside the
  // first scene's loading as a window does (the app's runs, whose first scene reads it at once).
  bool storeAhead = false;
  // Made ahead for contentRoot (its first scene already being prepared), or null: made here.
  std::shared_ptr<Resources> resources;
  // Stands in for the SDL sound device, which a window opens (null: that one; headless: none).
  SoundDeviceOpener soundDevice;
};

// The composition root: it makes every service, puts into the world's services the ones a scene's
// parts use, and runs the frame. The app's controllers reach the whole of it (Component::rt).
class Runtime {
 public:
  Runtime(Backend& backend, RuntimeOptions options);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  World& GetWorld() { return *world_; }
  Resources& GetResources() { return *resources_; }
  // In a window the store opens beside the first scene's loading; the first use waits for it,
  // and logs what the opening had to say.
  PreferenceStore& Prefs();
  Random& GetRandom() { return *random_; }
  Tweens& GetTweens() { return *tweens_; }
  RoutineScheduler& Routines() { return *routines_; }
  DelayedCalls& Delayed() { return *delayed_; }
  Input& GetInput() { return *input_; }
  KeyboardFocus& Focus() { return *focus_; }
  Device& GetDevice() { return *device_; }
  Backend& GetBackend() { return backend_; }
  Renderer& GetRenderer() { return *renderer_; }
  AudioSystem& GetAudio() { return *audio_; }
  VideoSystem& GetVideo() { return *video_; }
  const RuntimeOptions& Options() const { return options_; }

  // Seconds since start and since the previous frame, from the backend's clock.
  double Time() const { return clock_.time; }
  float DeltaTime() const { return clock_.delta; }
  uint64_t FrameCount() const { return clock_.frame; }

  // Loads a scene by name at the end of the current frame.
  void LoadScene(std::string_view name);
  // Loads a scene right away (start-up, tests). False, with one log line, when it cannot.
  bool LoadSceneNow(std::string_view name);
  const std::string& ActiveSceneName() const;

  // One frame, in this fixed order (tests rely on it):
  //   1. input events: keyboard focus (Enter and Space become presses), pointer handlers,
  //      back-key state
  //   2. frame ticks: Start of new components, then Update of active controllers, in scene order
  //   3. timed routines whose wait is over
  //   4. tweens: every step, then the completions
  //   5. delayed calls that are due
  //   6. destruction of objects destroyed this frame, then a requested scene load
  //   7. playback (VideoSystem::Frame): the sound this step mixes is decoded, the mixer is pulled
  //      up to the clock (headless runs, and a window until its sound device has opened and pulls
  //      it itself), each video shows the picture now due, then end-of-clip handlers run; so what
  //      a frame starts is heard and seen in it
  //   8. layout (strips, scroll ranges), the keyboard focus, then render, and present only when
  //      the picture differs from the one on screen
  void RunFrame();
  // The same frame in its three parts, so a benchmark can time the logic apart from drawing:
  // the clock, steps 1 to 6, then steps 7 and 8. True from DrawFrame when a picture was presented.
  void BeginFrame();
  void RunLogic();
  bool DrawFrame();

  void RequestQuit() { quit_ = true; }
  bool QuitRequested() const { return quit_; }

 private:
  // The pictures loaded from now on are the set whose density fits the screen's height.
  void FitPicturesToScreen();
  // The store the worker opened, with the lines its opening logged, which are logged now.
  void TakeOpenedStore();

  Backend& backend_;
  RuntimeOptions options_;
  std::shared_ptr<Resources> resources_;
  std::filesystem::path prefsPath_;
  std::unique_ptr<PreferenceStore> prefs_;
  struct OpenedStore {
    std::unique_ptr<PreferenceStore> store;
    std::vector<std::string> log;
  };
  std::future<OpenedStore> prefsOpening_;
  std::unique_ptr<Random> random_;
  std::unique_ptr<Tweens> tweens_;
  std::unique_ptr<RoutineScheduler> routines_;
  std::unique_ptr<DelayedCalls> delayed_;
  std::unique_ptr<Schedulers> schedulers_;
  std::unique_ptr<Input> input_;
  std::unique_ptr<KeyboardFocus> focus_;
  std::unique_ptr<Device> device_;
  std::unique_ptr<Fonts> fonts_;
  std::unique_ptr<Renderer> renderer_;
  std::unique_ptr<AudioSystem> audio_;
  std::unique_ptr<VideoSystem> video_;
  Services services_;
  std::unique_ptr<World> world_;
  FrameClock clock_;
  double startTime_ = 0;
  bool quit_ = false;
  bool traceFirstFrame_ = false;
};

}  // namespace tovik

#include "platform/video/media_library.h"

#include <dlfcn.h>
#include <malloc.h>
#include <sys/auxv.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "platform/core/threads.h"
#include "platform/log/log.h"
#include "platform/video/library_pages.h"
#include "platform/video/library_tree.h"

namespace tovik::media {
namespace {

namespace fs = std::filesystem;

struct Entry {
  enum class State { Unloaded,
                     Loading,
                     Ready,
                     Failed,
                     Unloading };
  State state = State::Unloaded;
  void* handle = nullptr;
  const Plugin* plugin = nullptr;
  int holds = 0;
  bool urgent = false;          // someone waits for it or preloaded it: no settling
  bool released = false;        // the last hold went, and nobody preloaded it since
  std::set<uintptr_t> brought;  // the objects mapped while it was loaded
  std::chrono::steady_clock::time_point heldAt, releasedAt;
};

// A load asked for only by a hold waits this long first: a scene's loader takes holds that the
// scene may give back at once (a hidden player), and mapping FFmpeg then would be for nothing.
constexpr auto kSettle = std::chrono::milliseconds(250);
// It is unloaded this long after the last hold went: the next clip of a screen, or the next of
// several sounds the plugin reads, comes soon and would pay for loading it again.
constexpr auto kLinger = std::chrono::milliseconds(500);

struct Library {
  std::mutex mutex;
  std::condition_variable changed;
  fs::path chosen;
  // Per path, so that tests may switch to a missing plugin and back; a failed path stays failed.
  std::map<fs::path, Entry> entries;
  std::thread worker;
  bool quitting = false;

  ~Library() {
    {
      std::lock_guard lock(mutex);
      quitting = true;
    }
    changed.notify_all();
    if (worker.joinable()) worker.join();
  }
};

Library& Lib() {
  static Library library;
  return library;
}

// A plugin that was held is unloaded once nothing holds it; one only preloaded waits for a hold.
bool NeedsWork(const Entry& e) {
  using S = Entry::State;
  return (e.state == S::Unloaded && (e.urgent || e.holds > 0)) || (e.state == S::Ready && e.holds == 0 && e.released);
}

// Unloaded, or about to be: a load asked for now must still happen.
bool Unmapped(const Entry& e) { return e.state == Entry::State::Unloaded || e.state == Entry::State::Unloading; }

bool Busy(const Entry& e) {
  return NeedsWork(e) || e.state == Entry::State::Loading || e.state == Entry::State::Unloading;
}

// Where the loader will find the plugin's libraries: the folders it is told of, then beside the
// plugin, then the system's own folder (the C library's).
std::vector<fs::path> LibraryFolders(const fs::path& plugin) {
  std::vector<fs::path> dirs;
  const char* told = getauxval(AT_SECURE) == 0 ? std::getenv("LD_LIBRARY_PATH") : nullptr;
  for (std::string_view rest = told != nullptr ? told : ""; !rest.empty();) {
    const std::size_t colon = rest.find(':');
    const std::string_view dir = rest.substr(0, colon);
    if (!dir.empty()) dirs.emplace_back(dir);
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
  }
  dirs.push_back(plugin.parent_path());
  Dl_info libc{};
  if (dladdr(reinterpret_cast<void*>(&std::free), &libc) != 0 && libc.dli_fname != nullptr)
    dirs.push_back(fs::path(libc.dli_fname).parent_path());
  return dirs;
}

bool Open(const fs::path& path, Entry& entry) {
  auto fail = [&](const std::string& why) {
    Log("Video plugin " + path.string() + " cannot be loaded (" + why + "): videos will not play");
    return false;
  };
  // Some hundred libraries come with it: one at a time, the main loop never waits long behind
  // the loader. Once the plugin holds them they are let go, so unloading it unmaps them all.
  const std::set<uintptr_t> before = LoadedObjects();
  std::vector<void*> needed = OpenNeededOneByOne(path, LibraryFolders(path));
  void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
  CloseAll(needed);
  if (handle == nullptr) {
    const char* error = dlerror();
    return fail(error != nullptr ? error : "no such file");
  }
  auto entry_point = reinterpret_cast<TovikMediaPluginEntry>(dlsym(handle, kPluginEntry));
  if (entry_point == nullptr) {
    dlclose(handle);
    return fail(std::string("no ") + kPluginEntry);
  }
  const Plugin* plugin = entry_point();
  if (plugin == nullptr || plugin->version != kPluginVersion) {
    const int version = plugin != nullptr ? plugin->version : 0;
    dlclose(handle);
    return fail("version " + std::to_string(version) + ", this build needs " + std::to_string(kPluginVersion));
  }
  entry.handle = handle;
  entry.plugin = plugin;
  // Not what was there before, nor what others load while it is used: those stay untouched.
  entry.brought = LoadedObjects();
  for (uintptr_t old : before) entry.brought.erase(old);
  return true;
}

// Loads what is wanted and unloads what nobody holds, one at a time, off the main loop: either
// costs milliseconds of mapping or unmapping.
void Work(Library& lib) {
  using S = Entry::State;
  std::unique_lock lock(lib.mutex);
  for (;;) {
    if (lib.quitting) return;
    const auto now = std::chrono::steady_clock::now();
    auto settled = std::chrono::steady_clock::time_point::max();
    auto it = std::find_if(lib.entries.begin(), lib.entries.end(), [&](const auto& pe) {
      const Entry& e = pe.second;
      if (!NeedsWork(e)) return false;
      const auto due = e.state == S::Ready ? e.releasedAt + kLinger : e.heldAt + kSettle;
      if ((e.state == S::Unloaded && e.urgent) || now >= due) return true;
      settled = std::min(settled, due);
      return false;
    });
    if (it == lib.entries.end()) {
      if (settled == std::chrono::steady_clock::time_point::max()) lib.changed.wait(lock);
      else
        lib.changed.wait_until(lock, settled);
      continue;
    }
    const fs::path path = it->first;
    Entry& entry = it->second;  // map nodes stay put
    if (entry.state == S::Unloaded) {
      entry.state = S::Loading;
      entry.urgent = false;
      lock.unlock();
      const bool ok = Open(path, entry);
      lock.lock();
      entry.state = ok ? S::Ready : S::Failed;
    } else {
      entry.state = S::Unloading;
      void* handle = entry.handle;
      entry.handle = nullptr;
      entry.plugin = nullptr;
      const std::set<uintptr_t> brought = std::move(entry.brought);
      entry.brought.clear();
      lock.unlock();
      dlclose(handle);
#ifdef __GLIBC__
      // The decoder threads' malloc arenas keep their freed pages until asked.
      malloc_trim(0);
#endif
      // What the loader keeps of FFmpeg's dependencies would stay resident for the whole run.
      ReleaseUnwrittenPages(brought);
      lock.lock();
      entry.state = S::Unloaded;
    }
    lib.changed.notify_all();
  }
}

fs::path Chosen(Library& lib) {
  if (lib.chosen.empty()) lib.chosen = DefaultPluginPath();
  return lib.chosen;
}

// With the lock held: the chosen path's entry, with the worker woken to look at it.
Entry& Ask(Library& lib, fs::path& path) {
  path = Chosen(lib);
  if (!lib.worker.joinable()) lib.worker = std::thread([&lib] { Work(lib); });
  lib.changed.notify_all();
  return lib.entries[path];
}

PluginHold HoldLocked(Library& lib, Entry& entry) {
  if (entry.holds++ == 0) entry.heldAt = std::chrono::steady_clock::now();
  entry.released = false;
  return PluginHold(&entry, [&lib](const void* held) {
    std::lock_guard lock(lib.mutex);
    Entry& e = *static_cast<Entry*>(const_cast<void*>(held));
    if (--e.holds == 0) {
      e.released = true;
      e.releasedAt = std::chrono::steady_clock::now();
      lib.changed.notify_all();
    }
  });
}

}  // namespace

fs::path DefaultPluginPath() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  const fs::path build = fs::path(TOVIK_BUILD_DIR).lexically_normal();
  const fs::path relative = ec ? fs::path() : exe.lexically_relative(build);
  const bool inBuildTree = !relative.empty() && *relative.begin() != "..";
  if (inBuildTree) return build / kPluginFile;
  // Beside the installed binary, wherever the package put both.
  return (exe.parent_path() / TOVIK_PLUGIN_DIR_FROM_BINARY / kPluginFile).lexically_normal();
}

void SetPluginPath(fs::path path) {
  Library& lib = Lib();
  std::lock_guard lock(lib.mutex);
  lib.chosen = std::move(path);
}

// Without threads there is no loader: the browser build plays its videos with the browser's own
// decoder, and the plugin is never asked for.
void Preload() {
  if (!kThreads) return;
  Library& lib = Lib();
  std::lock_guard lock(lib.mutex);
  fs::path path;
  Entry& entry = Ask(lib, path);
  entry.urgent = Unmapped(entry);
  entry.released = false;
}

PluginHold Hold() {
  if (!kThreads) return nullptr;
  Library& lib = Lib();
  std::lock_guard lock(lib.mutex);
  fs::path path;
  return HoldLocked(lib, Ask(lib, path));
}

std::shared_ptr<const Plugin> Use() {
  if (!kThreads) return nullptr;
  Library& lib = Lib();
  std::unique_lock lock(lib.mutex);
  fs::path path;
  Entry& entry = Ask(lib, path);
  PluginHold hold = HoldLocked(lib, entry);
  entry.urgent = Unmapped(entry);
  lib.changed.wait(lock, [&] { return entry.state == Entry::State::Ready || entry.state == Entry::State::Failed; });
  if (entry.state == Entry::State::Failed) {
    lock.unlock();  // the hold's release takes the lock
    return nullptr;
  }
  const Plugin* plugin = entry.plugin;
  lock.unlock();
  return std::shared_ptr<const Plugin>(std::move(hold), plugin);
}

bool Loaded() {
  if (!kThreads) return false;
  Library& lib = Lib();
  std::unique_lock lock(lib.mutex);
  lib.changed.wait(lock, [&] {
    for (const auto& [path, e] : lib.entries)
      if (Busy(e)) return false;
    return true;
  });
  for (const auto& [path, e] : lib.entries)
    if (e.state == Entry::State::Ready) return true;
  return false;
}

}  // namespace tovik::media

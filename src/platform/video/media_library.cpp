#include "platform/video/media_library.h"

#include <dlfcn.h>
#include <sys/auxv.h>

#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "platform/log/log.h"
#include "platform/video/library_tree.h"

namespace tovik::media {
namespace {

namespace fs = std::filesystem;

struct Library {
  std::mutex mutex;
  std::condition_variable loaded;
  fs::path chosen;
  // Per path: absent until someone starts loading it; null while loading or when it failed.
  std::map<fs::path, const Plugin*> plugins;
  std::map<fs::path, bool> done;
  std::thread preloader;

  ~Library() {
    if (preloader.joinable()) preloader.join();
  }
};

Library& Lib() {
  static Library library;
  return library;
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

const Plugin* Open(const fs::path& path) {
  auto fail = [&](const std::string& why) -> const Plugin* {
    Log("Video plugin " + path.string() + " cannot be loaded (" + why + "): videos will not play");
    return nullptr;
  };
  // Some hundred libraries come with it: one at a time, the main loop never waits long behind
  // the loader.
  LoadNeededOneByOne(path, LibraryFolders(path));
  // Never closed: frames and decoders it made may live until the process ends.
  void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* error = dlerror();
    return fail(error != nullptr ? error : "no such file");
  }
  auto entry = reinterpret_cast<TovikMediaPluginEntry>(dlsym(handle, kPluginEntry));
  if (entry == nullptr) return fail(std::string("no ") + kPluginEntry);
  const Plugin* plugin = entry();
  if (plugin == nullptr || plugin->version != kPluginVersion) {
    return fail("version " + std::to_string(plugin != nullptr ? plugin->version : 0) + ", this build needs " +
                std::to_string(kPluginVersion));
  }
  return plugin;
}

fs::path Chosen(Library& lib) {
  if (lib.chosen.empty()) lib.chosen = DefaultPluginPath();
  return lib.chosen;
}

// With the lock held: loads `path` unless someone already is, and returns once it is done.
const Plugin* LoadLocked(Library& lib, std::unique_lock<std::mutex>& lock, const fs::path& path) {
  if (lib.plugins.count(path) == 0) {
    lib.plugins[path] = nullptr;
    lock.unlock();
    const Plugin* plugin = Open(path);
    lock.lock();
    lib.plugins[path] = plugin;
    lib.done[path] = true;
    lib.loaded.notify_all();
  }
  lib.loaded.wait(lock, [&] { return lib.done[path]; });
  return lib.plugins[path];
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

void Preload() {
  Library& lib = Lib();
  std::lock_guard lock(lib.mutex);
  const fs::path path = Chosen(lib);
  if (lib.plugins.count(path) != 0 || lib.preloader.joinable()) return;
  lib.preloader = std::thread([&lib, path] {
    std::unique_lock lock(lib.mutex);
    LoadLocked(lib, lock, path);
  });
}

const Plugin* Get() {
  Library& lib = Lib();
  std::unique_lock lock(lib.mutex);
  const fs::path path = Chosen(lib);
  return LoadLocked(lib, lock, path);
}

}  // namespace tovik::media

#include "platform/backend/sdl/renderer_choice.h"

#include <SDL_syswm.h>
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace tovik {

bool DrawInSoftware(const GpuFacts& f) {
  // Checked first: a renderer asked for by name wins even where no GPU device exists.
  if (f.rendererAsked) return false;
  if (f.softwareGlAsked || !f.gpuDevice) return true;
  // Unknown does not count as no: an empty xDirect, as on Wayland, keeps the GPU path.
  return f.xDirect.has_value() && !*f.xDirect;
}

namespace {

bool GpuDeviceExists() {
  std::error_code ec;
  if (std::filesystem::exists("/dev/nvidiactl", ec)) return true;
  // With an error code, a missing directory gives an empty loop instead of an exception.
  for (const auto& e : std::filesystem::directory_iterator("/dev/dri", ec))
    if (e.path().filename().string().rfind("renderD", 0) == 0) return true;
  return false;
}

// Asks the window's X server through the Xlib SDL already loaded (no library of our own is linked
// for it); nothing is known when it cannot be asked.
std::optional<bool> XServerRendersDirect([[maybe_unused]] SDL_Window* window) {
#ifndef SDL_VIDEO_DRIVER_X11
  return std::nullopt;
#else
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
  void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (!xlib) return std::nullopt;
  using QueryExtension = int (*)(Display*, const char*, int*, int*, int*);
  auto query = reinterpret_cast<QueryExtension>(dlsym(xlib, "XQueryExtension"));
  std::optional<bool> direct;
  if (query) {
    direct = false;
    for (const char* name : {"DRI3", "DRI2", "NV-GLX"}) {
      int opcode, event, error;
      if (query(info.info.x11.display, name, &opcode, &event, &error)) direct = true;
    }
  }
  dlclose(xlib);
  return direct;
#endif
}

}  // namespace

GpuFacts ProbeGpu(SDL_Window* window) {
  GpuFacts f;
  const char* asked = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  f.rendererAsked = asked && *asked;
  const char* soft = std::getenv("LIBGL_ALWAYS_SOFTWARE");
  f.softwareGlAsked = soft && *soft && std::strcmp(soft, "0") != 0 && std::strcmp(soft, "false") != 0;
  f.gpuDevice = GpuDeviceExists();
  // Only asked where it decides anything: each answer is a round trip to the X server.
  if (!f.rendererAsked && !f.softwareGlAsked && f.gpuDevice) f.xDirect = XServerRendersDirect(window);
  return f;
}

}  // namespace tovik

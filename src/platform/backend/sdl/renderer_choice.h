#pragma once

#include <SDL.h>

#include <optional>

namespace tovik {

// What the machine says about drawing with a GPU, gathered before any renderer is made.
struct GpuFacts {
  bool rendererAsked = false;    // SDL_RENDER_DRIVER names a renderer: SDL's choice stands
  bool softwareGlAsked = false;  // LIBGL_ALWAYS_SOFTWARE: OpenGL would run on the CPU
  bool gpuDevice = true;         // a DRM render node or an NVIDIA control device exists
  std::optional<bool> xDirect;   // X11 only: the server offers direct rendering (DRI2, DRI3, NV-GLX)
};

// True where OpenGL can only be a software rasteriser. SDL's own software renderer is then far
// lighter: Mesa's rasteriser maps LLVM (~55 MiB resident), compiles shaders at start and spreads
// each frame over all cores.
bool DrawInSoftware(const GpuFacts& facts);

// Reads the facts for `window` (its X server, the device nodes, the environment).
GpuFacts ProbeGpu(SDL_Window* window);

}  // namespace tovik

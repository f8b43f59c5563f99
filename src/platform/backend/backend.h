#pragma once

#include <filesystem>
#include <string>
#include <string_view>

struct SDL_Rect;
struct SDL_Renderer;
struct SDL_Surface;

namespace tovik {

class Runtime;

// Where frames come from and go to: a window with a real clock, or an offscreen surface with a
// fixed-step clock. Both hand the same SDL renderer interface to the one drawing path.
class Backend {
 public:
  virtual ~Backend() = default;
  virtual bool IsHeadless() const = 0;
  // Starts a frame: advances the clock and delivers window and input events.
  virtual void BeginFrame(Runtime& rt) = 0;
  // Seconds on this backend's clock.
  virtual double Now() const = 0;
  // How much of the wait before this frame was a rest on a still screen with nothing counting
  // time: no frame step carries it, or the first step of what a tap starts would skip ahead.
  virtual double IdleRestSeconds() const { return 0; }
  virtual SDL_Renderer* Renderer() = 0;
  // Output size in pixels.
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  // Shows the frame drawn; `changed`, when given, is the only part of it that differs from the
  // frame shown before.
  virtual void Present(const SDL_Rect* changed) = 0;
  // The pixels the renderer draws into, where it draws in software and they can be written
  // directly (between drawing and presenting); null otherwise. Their picture stays from one frame
  // to the next, so a frame may redraw only what changed.
  virtual SDL_Surface* OutputSurface() { return nullptr; }
  // True once after the window's old picture was lost (exposed, resized, device reset): the next
  // frame must be drawn even if nothing in the scene changed.
  virtual bool TakeRedrawRequest() { return false; }
  virtual bool SaveScreenshot(const std::filesystem::path& file) = 0;
  // Starts showing the address in the browser; false when that could not even start.
  virtual bool OpenURL(const std::string& url) = 0;
  // True once when the last address handed to OpenURL was started but could not be shown.
  virtual bool TakeURLFailure() { return false; }
  virtual void SetScreenSaver(bool allowed) = 0;
  // Shows the window above the others (a second copy of the app asked for it).
  virtual void BringToFront() {}
  // Whether the files a scene needs are at hand. Where content comes over the network, this asks
  // for what is missing and says true on a later frame, once it has come; until then the scene
  // load waits and the current scene goes on.
  virtual bool SceneReady(Runtime& /*rt*/, std::string_view /*scene*/) { return true; }
};

}  // namespace tovik

#pragma once

#include <filesystem>
#include <string>

struct SDL_Renderer;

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
  virtual void Present() = 0;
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
};

}  // namespace tovik

#pragma once

#include <functional>
#include <string>

namespace tovik {

class Backend;

// Device services: screen size, screen sleep, running in the background, the browser, quitting.
class Device {
 public:
  // `quit` ends the run at the end of the frame.
  Device(Backend& backend, std::function<void()> quit) : backend_(backend), quit_(std::move(quit)) {}

  int ScreenWidth() const;
  int ScreenHeight() const;
  // true: the screen never sleeps while the app runs; false: back to the system setting.
  void SetNeverSleep(bool never);
  bool NeverSleep() const { return neverSleep_; }
  void SetRunInBackground(bool run) { runInBackground_ = run; }
  bool RunInBackground() const { return runInBackground_; }
  // Opens an https address with a plain host name in the browser; anything else is refused with
  // one log line. Returns whether it was handed on.
  bool OpenURL(const std::string& url);
  const std::string& LastOpenedURL() const { return lastURL_; }
  // True once when an address that was handed on turned out not to open after all (the browser
  // opener gave up: no browser is set up).
  bool TakeURLFailure();
  void Quit();

  // An https address whose host is a plain name (letters, digits, hyphens, dots), with an
  // optional path of safe characters.
  static bool IsSafeHttpsURL(const std::string& url);
  static bool IsPlainHostName(const std::string& host);

 private:
  Backend& backend_;
  std::function<void()> quit_;
  bool neverSleep_ = false;
  bool runInBackground_ = false;
  std::string lastURL_;
};

}  // namespace tovik

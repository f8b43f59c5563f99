#pragma once

#include <string>
#include <sys/types.h>

namespace tovik {

// Hands an address to the desktop's opener (xdg-open) as a program argument, never through a
// shell, and watches how the opener ends: it exits with a failure when no browser is set up,
// which SDL's own opener does not report.
class BrowserOpener {
 public:
  BrowserOpener() = default;
  BrowserOpener(const BrowserOpener&) = delete;
  BrowserOpener& operator=(const BrowserOpener&) = delete;
  ~BrowserOpener();

  // False, with one log line, when the opener could not be started.
  bool Open(const std::string& url);
  // True once when the opener started by Open has exited with a failure.
  bool TakeFailure();
  // An opener started by Open has not been seen to end yet.
  bool Watching() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

}  // namespace tovik

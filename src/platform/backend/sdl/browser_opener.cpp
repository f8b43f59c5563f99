#include "platform/backend/sdl/browser_opener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

#include "platform/log/log.h"

extern char** environ;

namespace tovik {

BrowserOpener::~BrowserOpener() {
  // Not waited for: a browser started in the foreground may run on after the app.
  if (pid_ > 0) waitpid(pid_, nullptr, WNOHANG);
}

bool BrowserOpener::Open(const std::string& url) {
  // An earlier opener still running is left to itself; only the newest one is watched.
  if (pid_ > 0) waitpid(pid_, nullptr, WNOHANG);
  pid_ = -1;
  std::string program = "xdg-open", address = url;
  char* argv[] = {program.data(), address.data(), nullptr};
  pid_t pid = -1;
  const int error = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ);
  if (error != 0) {
    Log("The browser could not be opened: xdg-open: " + std::string(std::strerror(error)));
    return false;
  }
  pid_ = pid;
  return true;
}

bool BrowserOpener::TakeFailure() {
  if (pid_ <= 0) return false;
  int status = 0;
  const pid_t done = waitpid(pid_, &status, WNOHANG);
  if (done == 0) return false;
  pid_ = -1;
  if (done < 0) return false;
  const bool failed = !WIFEXITED(status) || WEXITSTATUS(status) != 0;
  if (failed)
    Log("The browser could not be opened: xdg-open ended with " +
        (WIFEXITED(status) ? "status " + std::to_string(WEXITSTATUS(status)) : std::string("a signal")));
  return failed;
}

}  // namespace tovik

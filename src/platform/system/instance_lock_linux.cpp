#include "platform/system/instance_lock.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "platform/log/log.h"

namespace tovik {
namespace {

sockaddr_un Address(const std::string& name, socklen_t& length) {
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  // A leading NUL puts it in the abstract namespace: nothing is left on disk after a crash.
  const size_t n = std::min(name.size(), sizeof a.sun_path - 1);
  std::memcpy(a.sun_path + 1, name.data(), n);
  length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
  return a;
}

}  // namespace

InstanceLock::InstanceLock(const std::filesystem::path& store) {
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::weakly_canonical(store, ec);
  const std::string key = (ec ? store : absolute).string();
  address_ = "tovik-" + std::to_string(std::hash<std::string>{}(key));
  const std::string lockFile = key + ".lock";
  if (!store.parent_path().empty()) std::filesystem::create_directories(store.parent_path(), ec);
  lockFd_ = open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (lockFd_ < 0) {
    // A folder that takes no files also takes no store: the store says so itself.
    owned_ = true;
    return;
  }
  // The kernel drops the lock with the process, however it ends.
  if (flock(lockFd_, LOCK_EX | LOCK_NB) != 0) return;
  owned_ = true;
  listenFd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  socklen_t length = 0;
  const sockaddr_un a = Address(address_, length);
  if (listenFd_ >= 0 && (bind(listenFd_, reinterpret_cast<const sockaddr*>(&a), length) != 0 || listen(listenFd_, 4) != 0)) {
    close(listenFd_);
    listenFd_ = -1;
  }
}

InstanceLock::~InstanceLock() {
  if (watcher_.joinable()) {
    const char stop = 0;
    if (write(stopFds_[1], &stop, 1) != 1) Log("The second-copy watcher could not be told to stop");
    watcher_.join();
  }
  for (int fd : stopFds_)
    if (fd >= 0) close(fd);
  if (listenFd_ >= 0) close(listenFd_);
  if (lockFd_ >= 0) close(lockFd_);
}

bool InstanceLock::AskOwnerToShow() const {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  socklen_t length = 0;
  const sockaddr_un a = Address(address_, length);
  const bool asked = connect(fd, reinterpret_cast<const sockaddr*>(&a), length) == 0 && write(fd, "show", 4) == 4;
  close(fd);
  return asked;
}

void InstanceLock::WakeOnRequest(std::function<void()> wake) {
  if (listenFd_ < 0 || watcher_.joinable() || pipe2(stopFds_, O_CLOEXEC) != 0) return;
  wake_ = std::move(wake);
  watching_.store(true);
  watcher_ = std::thread([this] { Watch(); });
}

void InstanceLock::Watch() {
  pollfd waiting[2] = {{listenFd_, POLLIN, 0}, {stopFds_[0], POLLIN, 0}};
  for (;;) {
    // Blocks without a timeout: a still app never wakes for this.
    if (poll(waiting, 2, -1) < 0) {
      if (errno == EINTR) continue;
      // The frame loop looks for itself again.
      watching_.store(false);
      return;
    }
    if (waiting[1].revents != 0) return;
    if ((waiting[0].revents & POLLIN) == 0) continue;
    bool asked = false;
    for (int fd; (fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
      asked = true;
      close(fd);
    }
    if (!asked) continue;
    asked_.store(true);
    if (wake_) wake_();
  }
}

bool InstanceLock::TakeShowRequest() {
  bool asked = false;
  if (listenFd_ < 0) return false;
  if (watching_.load()) return asked_.exchange(false);
  // Asked every frame: a look costs far less than a failed accept, which makes a socket first.
  pollfd waiting{listenFd_, POLLIN, 0};
  if (poll(&waiting, 1, 0) <= 0) return false;
  for (int fd; (fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
    asked = true;
    close(fd);
  }
  return asked;
}

}  // namespace tovik

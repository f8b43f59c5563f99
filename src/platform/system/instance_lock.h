#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

namespace tovik {

// One windowed copy of the app per preference store. The first copy holds a lock next to the
// store and listens for a second copy, which asks it to bring its window forward and then ends:
// two copies would each keep their own idea of the progress, and the child would not know which
// window keeps it.
class InstanceLock {
 public:
  explicit InstanceLock(const std::filesystem::path& store);
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // True for the first copy (or when no lock can be taken at all: then nothing stops a start).
  bool Owned() const { return owned_; }
  // For a copy that does not own the lock: asks the owner to come forward; false when no owner
  // answers (it runs without a window, or is ending).
  bool AskOwnerToShow() const;
  // For the owner, once a frame: whether a second copy asked since the last call.
  bool TakeShowRequest();
  // For the owner: from now on a thread waits for second copies and calls `wake` (from that
  // thread) when one asks, so a window resting on a still screen answers at once.
  void WakeOnRequest(std::function<void()> wake);

 private:
  void Watch();

  std::function<void()> wake_;
  std::thread watcher_;
  int stopFds_[2] = {-1, -1};
  std::atomic<bool> asked_{false};
  std::atomic<bool> watching_{false};
  std::string address_;  // of the owner's socket, in the abstract namespace
  int lockFd_ = -1;
  int listenFd_ = -1;
  bool owned_ = false;
};

}  // namespace tovik

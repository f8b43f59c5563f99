#pragma once

#if __has_include(<coroutine>)
#include <coroutine>
namespace tovik::coro {
using std::coroutine_handle;
using std::suspend_always;
}  // namespace tovik::coro
#else
// The browser build's standard library has coroutines only under their pre-standard name.
#include <experimental/coroutine>
namespace tovik::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
}  // namespace tovik::coro
#endif
#include <exception>
#include <utility>

namespace tovik {

// Awaitables of a timed routine.
struct WaitSeconds {
  float seconds = 0;
};
struct NextFrame {};

// A timed routine: a C++20 coroutine that the runtime resumes on its main loop.
//   Routine Blink() { for (;;) { Toggle(); co_await WaitSeconds{0.5f}; } }
//   StartRoutine(Blink());
// A routine owned by a component stops (its frame is destroyed) with the component.
class Routine {
 public:
  struct promise_type {
    enum class Wait { None,
                      Seconds,
                      Frame };
    Wait wait = Wait::None;
    float seconds = 0;

    Routine get_return_object() { return Routine(coro::coroutine_handle<promise_type>::from_promise(*this)); }
    coro::suspend_always initial_suspend() noexcept { return {}; }
    coro::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }

    coro::suspend_always await_transform(WaitSeconds w) {
      wait = Wait::Seconds;
      seconds = w.seconds;
      return {};
    }
    coro::suspend_always await_transform(NextFrame) {
      wait = Wait::Frame;
      return {};
    }
  };
  using Handle = coro::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      Reset();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  ~Routine() { Reset(); }

  bool Valid() const { return static_cast<bool>(handle_); }
  bool Done() const { return !handle_ || handle_.done(); }
  // Runs to the next wait; returns false once finished.
  bool Resume() {
    if (Done()) return false;
    handle_.promise().wait = promise_type::Wait::None;
    handle_.resume();
    return !handle_.done();
  }
  promise_type& Promise() { return handle_.promise(); }

 private:
  void Reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

}  // namespace tovik

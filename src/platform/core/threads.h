#pragma once

#include <algorithm>
#include <thread>

namespace tovik {

// The browser build runs on one thread: threads there need shared memory, which a page only gets
// with cross-origin isolation that not every static host can give. Work meant for workers is
// then done where it is asked for, and work meant to run ahead is not started.
#ifdef __EMSCRIPTEN__
inline constexpr bool kThreads = false;
#else
inline constexpr bool kThreads = true;
#endif

// How many threads may share a task, this one included.
inline unsigned Cores() { return kThreads ? std::max(1u, std::thread::hardware_concurrency()) : 1u; }

}  // namespace tovik

#pragma once

// What the app asks of the operating system beyond what SDL gives: the whole list a new platform
// implements. system_linux.cpp serves Linux; system_plain.cpp (and instance_lock_plain.cpp)
// serve any other platform with what plain C++ can do, which the app runs correctly on, only
// with less help. The build picks one by the system it builds for.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <thread>

namespace tovik::system {

// Puts the calling thread below the main loop, so work done ahead never holds up a frame.
// Plain: nothing (it runs at the same priority).
void LowerThisThreadsPriority();

// The user's home folder as the account database names it, for when $HOME is not set.
// Plain: none.
std::optional<std::filesystem::path> AccountHomeFolder();

// The process's resident memory in KiB, for the long runs' reports. Plain: 0, "not known".
long ResidentKilobytes();

// Zeroed memory for a large picture, without writing a byte of it now: fresh pages from the
// system are already clear. Null when none is to be had. Plain: calloc.
void* MapClearPages(std::size_t bytes);
void UnmapClearPages(void* pages, std::size_t bytes);
// Starts a worker that maps in the pages holding these bytes, ahead of their first use, leaving
// their content as it is; the caller joins it. Plain: no worker (the pages come in as used).
std::thread PrefaultPagesAhead(void* bytes, std::size_t count);

}  // namespace tovik::system

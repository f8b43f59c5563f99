#pragma once

#include <cstddef>
#include <cstdint>
#include <set>

namespace tovik::media {

// The load addresses of the shared objects mapped now.
std::set<uintptr_t> LoadedObjects();

// Some libraries stay mapped after the one that brought them is unloaded (they mark themselves
// never to be unloaded, or hold symbols others bound to). Of those of `objects` still mapped,
// this gives back the pages that hold only what its file holds (code and constants), which the
// kernel reads again from the file if they are ever touched, as it would under memory pressure;
// a page the process wrote (data, relocations) is kept. Returns how many bytes left the
// process's resident memory.
size_t ReleaseUnwrittenPages(const std::set<uintptr_t>& objects);

}  // namespace tovik::media

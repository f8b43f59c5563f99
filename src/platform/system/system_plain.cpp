#include <cstdlib>

#include "platform/system/system.h"

namespace tovik::system {

void LowerThisThreadsPriority() {}

std::optional<std::filesystem::path> AccountHomeFolder() { return std::nullopt; }

long ResidentKilobytes() { return 0; }

void* MapClearPages(std::size_t bytes) { return std::calloc(bytes, 1); }

std::thread PrefaultPagesAhead(void*, std::size_t) { return {}; }

void UnmapClearPages(void* pages, std::size_t) { std::free(pages); }

}  // namespace tovik::system

#include "platform/video/library_pages.h"

#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace tovik::media {
namespace {

using Range = std::pair<uintptr_t, uintptr_t>;

struct Collect {
  const std::set<uintptr_t>* only = nullptr;
  std::set<uintptr_t>* loaded = nullptr;
  std::vector<Range>* ranges = nullptr;
  uintptr_t page = 4096;
};

int Visit(dl_phdr_info* info, size_t, void* data) {
  auto* c = static_cast<Collect*>(data);
  // A non-PIE executable has no load address, and is never one of those asked for.
  if (info->dlpi_addr == 0) return 0;
  if (c->loaded) c->loaded->insert(info->dlpi_addr);
  if (!c->ranges || !c->only->contains(info->dlpi_addr)) return 0;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& p = info->dlpi_phdr[i];
    if (p.p_type != PT_LOAD) continue;
    const uintptr_t start = (info->dlpi_addr + p.p_vaddr) & ~(c->page - 1);
    const uintptr_t end = (info->dlpi_addr + p.p_vaddr + p.p_memsz + c->page - 1) & ~(c->page - 1);
    c->ranges->emplace_back(start, end);
  }
  return 0;
}

struct Mapping {
  uintptr_t start = 0, end = 0;
  bool writable = true, file = false;
  size_t rss = 0, anonymous = 0, swapped = 0;
};

// The process's mappings with how much of each is resident, and how much the process wrote (a
// written page of a file mapping is its own copy, counted as anonymous, or as swap once out).
std::vector<Mapping> Mappings() {
  std::vector<Mapping> out;
  std::ifstream in("/proc/self/smaps");
  std::string line;
  while (std::getline(in, line)) {
    unsigned long long start = 0, end = 0, inode = 0;
    char perms[8] = {};
    if (std::sscanf(line.c_str(), "%llx-%llx %7s %*s %*s %llu", &start, &end, perms, &inode) == 4) {
      out.push_back({static_cast<uintptr_t>(start), static_cast<uintptr_t>(end), perms[1] == 'w', inode != 0, 0, 0, 0});
      continue;
    }
    if (out.empty()) continue;
    size_t kib = 0;
    if (std::sscanf(line.c_str(), "Rss: %zu kB", &kib) == 1) out.back().rss = kib * 1024;
    else if (std::sscanf(line.c_str(), "Anonymous: %zu kB", &kib) == 1)
      out.back().anonymous = kib * 1024;
    else if (std::sscanf(line.c_str(), "Swap: %zu kB", &kib) == 1)
      out.back().swapped = kib * 1024;
  }
  return out;
}

}  // namespace

std::set<uintptr_t> LoadedObjects() {
  std::set<uintptr_t> loaded;
  Collect c;
  c.loaded = &loaded;
  dl_iterate_phdr(Visit, &c);
  return loaded;
}

size_t ReleaseUnwrittenPages(const std::set<uintptr_t>& objects) {
  if (objects.empty()) return 0;
  std::vector<Range> ranges;
  Collect c;
  c.only = &objects;
  c.ranges = &ranges;
  c.page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  dl_iterate_phdr(Visit, &c);
  if (ranges.empty()) return 0;
  size_t released = 0;
  for (const Mapping& m : Mappings()) {
    // Only what can never have been written: a read-only file mapping with no page of its own.
    if (m.writable || !m.file || m.anonymous != 0 || m.swapped != 0 || m.rss == 0) continue;
    bool inside = false;
    for (const Range& r : ranges) inside = inside || (m.start >= r.first && m.end <= r.second);
    if (!inside) continue;
    if (madvise(reinterpret_cast<void*>(m.start), m.end - m.start, MADV_DONTNEED) == 0) released += m.rss;
  }
  return released;
}

}  // namespace tovik::media

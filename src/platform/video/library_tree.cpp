#include "platform/video/library_tree.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>

#include <cstdint>
#include <fstream>
#include <set>

namespace tovik::media {
namespace {

namespace fs = std::filesystem;

// Far above what any real object carries; a damaged file cannot make the reader allocate more.
constexpr std::size_t kMaxProgramHeaders = 256;
constexpr std::size_t kMaxDynamicBytes = 1 << 20;
constexpr std::size_t kMaxStringBytes = 16 << 20;
// Real trees are a dozen deep; a loop of names cannot recurse further.
constexpr int kMaxDepth = 64;

bool ReadAt(std::ifstream& in, std::uint64_t offset, void* into, std::size_t bytes) {
  // A short read leaves the stream failed, and seeking would then fail too, so the state is
  // cleared first.
  in.clear();
  in.seekg(static_cast<std::streamoff>(offset));
  in.read(static_cast<char*>(into), static_cast<std::streamsize>(bytes));
  return static_cast<std::size_t>(in.gcount()) == bytes;
}

bool IsNativeElf(const ElfW(Ehdr) & h) {
  constexpr unsigned char kClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
  const unsigned char data = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;
  return h.e_ident[EI_MAG0] == ELFMAG0 && h.e_ident[EI_MAG1] == ELFMAG1 && h.e_ident[EI_MAG2] == ELFMAG2 &&
         h.e_ident[EI_MAG3] == ELFMAG3 && h.e_ident[EI_CLASS] == kClass && h.e_ident[EI_DATA] == data &&
         h.e_phentsize == sizeof(ElfW(Phdr)) && h.e_phnum > 0 && h.e_phnum <= kMaxProgramHeaders;
}

// The first folder holding the name wins, so the order of `dirs` sets the priority.
fs::path Find(const std::string& name, const std::vector<fs::path>& dirs) {
  std::error_code ec;
  for (const fs::path& dir : dirs) {
    fs::path candidate = dir / name;
    if (fs::is_regular_file(candidate, ec)) return candidate;
  }
  return {};
}

void Visit(const fs::path& file, const std::vector<fs::path>& dirs, std::set<std::string>& seen, int depth,
           std::vector<void*>& opened) {
  if (depth > kMaxDepth) return;
  for (const std::string& name : NeededLibraries(file)) {
    // A name with a slash is a path the loader resolves against the working folder: left to it.
    if (name.find('/') != std::string::npos || !seen.insert(name).second) continue;
    if (void* present = dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD)) {
      dlclose(present);
      continue;
    }
    const fs::path found = Find(name, dirs);
    if (found.empty()) continue;
    Visit(found, dirs, seen, depth + 1, opened);
    if (void* handle = dlopen(found.c_str(), RTLD_LAZY | RTLD_LOCAL)) opened.push_back(handle);
    else
      dlerror();  // the root's own dlopen reports what is missing
  }
}

}  // namespace

std::vector<std::string> NeededLibraries(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  ElfW(Ehdr) header{};
  if (!in || !ReadAt(in, 0, &header, sizeof header) || !IsNativeElf(header)) return {};
  std::vector<ElfW(Phdr)> segments(header.e_phnum);
  if (!ReadAt(in, header.e_phoff, segments.data(), segments.size() * sizeof(ElfW(Phdr)))) return {};

  std::vector<ElfW(Dyn)> dynamic;
  for (const ElfW(Phdr) & s : segments) {
    if (s.p_type != PT_DYNAMIC || s.p_filesz > kMaxDynamicBytes) continue;
    dynamic.resize(s.p_filesz / sizeof(ElfW(Dyn)));
    if (!ReadAt(in, s.p_offset, dynamic.data(), dynamic.size() * sizeof(ElfW(Dyn)))) return {};
    break;
  }
  std::vector<std::uint64_t> needed;
  std::uint64_t stringsAt = 0, stringBytes = 0;
  for (const ElfW(Dyn) & d : dynamic) {
    if (d.d_tag == DT_NULL) break;
    if (d.d_tag == DT_NEEDED) needed.push_back(d.d_un.d_val);
    if (d.d_tag == DT_STRTAB) stringsAt = d.d_un.d_ptr;
    if (d.d_tag == DT_STRSZ) stringBytes = d.d_un.d_val;
  }
  if (needed.empty() || stringBytes == 0 || stringBytes > kMaxStringBytes) return {};

  // The string table is named by its address once loaded; the loadable segment holding it says
  // where that lies in the file.
  std::uint64_t stringsOffset = 0;
  bool placed = false;
  for (const ElfW(Phdr) & s : segments) {
    if (s.p_type == PT_LOAD && stringsAt >= s.p_vaddr && stringsAt - s.p_vaddr < s.p_filesz &&
        stringBytes <= s.p_filesz - (stringsAt - s.p_vaddr)) {
      stringsOffset = s.p_offset + (stringsAt - s.p_vaddr);
      placed = true;
      break;
    }
  }
  if (!placed) return {};
  std::string strings(stringBytes, '\0');
  if (!ReadAt(in, stringsOffset, strings.data(), strings.size())) return {};

  std::vector<std::string> names;
  for (std::uint64_t at : needed) {
    if (at >= strings.size()) continue;
    const std::size_t end = strings.find('\0', at);
    if (end == std::string::npos || end == at) continue;
    names.push_back(strings.substr(at, end - at));
  }
  return names;
}

std::vector<void*> OpenNeededOneByOne(const fs::path& root, const std::vector<fs::path>& dirs) {
  std::set<std::string> seen;
  std::vector<void*> opened;
  Visit(root, dirs, seen, 0, opened);
  return opened;
}

void CloseAll(std::vector<void*>& handles) {
  for (auto it = handles.rbegin(); it != handles.rend(); ++it) dlclose(*it);
  handles.clear();
}

}  // namespace tovik::media

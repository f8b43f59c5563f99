#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tovik::media {

// The sonames a shared object or executable asks for (its DT_NEEDED entries), in file order;
// empty when the file is missing, is no ELF file of this machine's kind, or is damaged.
std::vector<std::string> NeededLibraries(const std::filesystem::path& file);

// Opens what `root` needs, one library per dlopen, each after the libraries it needs itself, and
// returns their handles (the libraries already loaded are left out). One dlopen of the whole tree
// holds the loader's locks until the last of its libraries is relocated, and meanwhile any other
// thread that starts a thread or calls dlopen or dlsym waits; between two libraries it goes on.
// A library found in none of `dirs` is left for the loader to find when `root` itself is opened.
std::vector<void*> OpenNeededOneByOne(const std::filesystem::path& root, const std::vector<std::filesystem::path>& dirs);
// Closes what OpenNeededOneByOne opened, last first: what an object opened since still needs stays.
void CloseAll(std::vector<void*>& handles);

}  // namespace tovik::media

/*
 * Checks the reading of a shared object's list of needed libraries, then the opening of those
 * libraries ahead of the object itself. The first test feeds whole, cut and garbage files to the
 * reader. The second follows references through the loader's process-wide state, so its steps
 * depend on their order: open the needed libraries, open the root, give up the first handles, then
 * close the root.
 */
#include "platform/video/library_tree.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/test_runtime.h"

namespace tovik::media {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::IsSubsetOf;

const fs::path kTree = TOVIK_TEST_LIBRARY_TREE;

// On glibc the walk follows load order, so a name's position tells when it was mapped. The main
// program comes with an empty name and stays in the list, which is why sizes are only compared
// with each other.
std::vector<std::string> LoadedInOrder() {
  std::vector<std::string> names;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* out) {
        static_cast<std::vector<std::string>*>(out)->push_back(fs::path(info->dlpi_name).filename().string());
        return 0;
      },
      &names);
  return names;
}

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(LibraryTree, ReadsWhatAnObjectNeedsAndNothingFromADamagedFile) {
  EXPECT_THAT(NeededLibraries("/proc/self/exe"), Contains("libc.so.6"));
  const fs::path root = kTree / "libtovik_tree_root.so";
  const std::vector<std::string> needs = NeededLibraries(root);
  EXPECT_THAT(needs, Contains("libtovik_tree_middle.so"));
  EXPECT_THAT(needs, ::testing::Not(Contains("libtovik_tree_leaf.so")));

  // A cut file never yields a name the whole file does not hold.
  testing::TempDir dir;
  const std::string whole = ReadFile(root);
  for (std::size_t size : {std::size_t{0}, std::size_t{4}, std::size_t{20}, std::size_t{64}, std::size_t{200},
                           std::size_t{1000}, whole.size() / 2, whole.size() - 1}) {
    SCOPED_TRACE(size);
    const fs::path cut = dir.Path() / ("cut" + std::to_string(size));
    // The temporary stream closes at the end of this statement, so the bytes are on file before
    // they are read back.
    std::ofstream(cut, std::ios::binary) << whole.substr(0, size);
    EXPECT_THAT(NeededLibraries(cut), IsSubsetOf(needs));
  }
  // An ELF start over noise, a text file, a folder and a missing file give nothing.
  std::string noise = whole.substr(0, 16);
  // The 16 bytes kept are the ELF identification, so the noise lands in the header fields after
  // it. It is the same on every run: 7, 138, 13 and so on.
  for (int i = 0; i < 4096; ++i) noise.push_back(static_cast<char>((i * 131 + 7) & 0xff));
  std::ofstream(dir.Path() / "noise", std::ios::binary) << noise;
  std::ofstream(dir.Path() / "text") << "not a library\n";
  for (const fs::path& bad : {dir.Path() / "noise", dir.Path() / "text", dir.Path(), dir.Path() / "missing"}) {
    SCOPED_TRACE(bad);
    EXPECT_TRUE(NeededLibraries(bad).empty());
  }
}

TEST(LibraryTree, OpensEachLibraryAfterTheOnesItNeedsAndLetsTheRootUnloadThemAll) {
  const fs::path root = kTree / "libtovik_tree_root.so";
  auto loaded = [](const char* name) {
    // RTLD_NOLOAD loads nothing, but a hit adds a reference; without the dlclose this check would
    // itself keep the library mapped.
    void* h = dlopen(name, RTLD_LAZY | RTLD_NOLOAD);
    if (h != nullptr) dlclose(h);
    return h != nullptr;
  };
  // Not found in the folders given: left to the root's own dlopen.
  std::vector<void*> none = OpenNeededOneByOne(root, {fs::temp_directory_path()});
  EXPECT_TRUE(none.empty());
  EXPECT_FALSE(loaded("libtovik_tree_middle.so"));

  std::vector<void*> needed = OpenNeededOneByOne(root, {kTree});
  EXPECT_EQ(needed.size(), 2u);
  const std::vector<std::string> order = LoadedInOrder();
  const auto leaf = std::find(order.begin(), order.end(), "libtovik_tree_leaf.so");
  const auto middle = std::find(order.begin(), order.end(), "libtovik_tree_middle.so");
  // Checked first, because a missing middle would sit at the end and let any leaf found pass the
  // comparison below.
  ASSERT_NE(middle, order.end());
  EXPECT_LT(leaf, middle);
  EXPECT_FALSE(loaded("libtovik_tree_root.so"));
  // Already there: nothing more to open, and the root opens on what was opened.
  EXPECT_TRUE(OpenNeededOneByOne(root, {kTree}).empty());
  void* opened = dlopen(root.c_str(), RTLD_LAZY | RTLD_LOCAL);
  ASSERT_NE(opened, nullptr) << dlerror();
  // One more entry means the root alone was mapped and its needs matched the libraries already
  // there.
  EXPECT_EQ(LoadedInOrder().size(), order.size() + 1);
  // Done while the root is open, whose own references must now keep both mapped for the call
  // below.
  CloseAll(needed);
  EXPECT_TRUE(needed.empty());
  auto call = reinterpret_cast<int (*)()>(dlsym(opened, "Tree_root"));
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(call(), 3);
  // Only the root held them since: closing it unloads the whole tree.
  dlclose(opened);
  EXPECT_FALSE(loaded("libtovik_tree_middle.so"));
  EXPECT_FALSE(loaded("libtovik_tree_leaf.so"));
}

}  // namespace
}  // namespace tovik::media

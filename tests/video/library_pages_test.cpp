#include "platform/video/library_pages.h"

#include <dlfcn.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace tovik::media {
namespace {

// What stays mapped after its dlclose gives back the pages that hold only its file's bytes: they
// leave the resident memory, its code runs again from the file, and what it wrote is kept.
TEST(LibraryPages, AStuckLibraryGivesBackItsCodeAndKeepsWhatItWrote) {
  const std::set<uintptr_t> before = LoadedObjects();
  void* handle = dlopen(TOVIK_TEST_LIBRARY_TREE "/libtovik_stuck.so", RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << dlerror();
  std::set<uintptr_t> brought = LoadedObjects();
  for (uintptr_t old : before) brought.erase(old);
  ASSERT_EQ(brought.size(), 1u);
  auto count = reinterpret_cast<int (*)()>(dlsym(handle, "StuckCount"));
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(count(), 1);
  EXPECT_EQ(count(), 2);
  dlclose(handle);
  ASSERT_TRUE(LoadedObjects().contains(*brought.begin())) << "the library asks never to be unloaded";

  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const size_t first = ReleaseUnwrittenPages(brought);
  EXPECT_GT(first, page);
  // Finding the library reads its program headers, which brings their page back.
  const size_t again = ReleaseUnwrittenPages(brought);
  EXPECT_LE(again, page) << "nothing else of it was left resident to give back";
  EXPECT_EQ(count(), 3) << "its counter and its relocations survived";
  EXPECT_GT(ReleaseUnwrittenPages(brought), again) << "the code it ran came back from the file";
}

}  // namespace
}  // namespace tovik::media

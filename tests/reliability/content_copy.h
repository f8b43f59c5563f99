/*
 * Gives tests a private copy of the fixture content in a temporary directory, with helpers to
 * read, overwrite and patch its files and to build the arguments for running the app on it.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/app_runtime.h"

namespace tovik::testing {

inline std::string Read(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The temporary stream closes at the end of the statement, so the text is on disk when this
// returns.
inline void Write(const std::filesystem::path& file, const std::string& text) { std::ofstream(file, std::ios::trunc) << text; }

// The app's small fixture content, copied so that a test may damage it.
struct ContentCopy {
  ContentCopy() { std::filesystem::copy(ShellContent(), Root(), std::filesystem::copy_options::recursive); }
  std::filesystem::path Root() const { return dir / "content"; }
  std::filesystem::path Scene(const std::string& name) const { return Root() / "scenes" / (name + ".json"); }
  // Replaces the first occurrence only. If the text is not found the test fails and the file stays
  // untouched.
  void Replace(const std::filesystem::path& file, const std::string& from, const std::string& to) const {
    std::string text = Read(file);
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    Write(file, text.replace(at, from.size(), to));
  }
  std::vector<std::string> Args(std::vector<std::string> extra = {}) const {
    std::vector<std::string> args{"--headless", "--content", Root().string(), "--prefs", (dir / "prefs.db").string(),
                                  "--size", "320x180"};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  }
  TempDir dir;
};

}  // namespace tovik::testing

#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/tovik_process.h"

namespace tovik::testing {

// The built content tree of the real app, when the content build has made it.
inline std::optional<std::filesystem::path> BuiltContent() {
  const char* content = std::getenv("TOVIK_CONTENT");
  if (!content || !std::filesystem::exists(std::filesystem::path(content) / "scenes/Splash.json")) return std::nullopt;
  return std::filesystem::path(content);
}

// The end-to-end scripts of a test suite folder ("shell", "progress").
inline std::filesystem::path TestScripts(const std::string& suite) {
  return std::filesystem::path(TOVIK_TEST_FIXTURES) / ".." / suite / "scripts";
}

// Runs the real app headless at 960x540 on a script, over a store file, to its end.
inline ProcessResult RunTovikScript(const std::filesystem::path& content, const std::filesystem::path& prefs,
                                    const std::filesystem::path& script, std::vector<std::string> extra = {}) {
  std::vector<std::string> args = {"--headless", "--size", "960x540", "--content", content.string(),
                                   "--prefs", prefs.string(), "--script", script.string()};
  args.insert(args.end(), extra.begin(), extra.end());
  return RunTovik(std::move(args));
}

}  // namespace tovik::testing

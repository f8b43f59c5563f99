#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>

namespace tovik::testing {

// The built content tree of the real app, when the content build has made it.
inline std::optional<std::filesystem::path> BuiltContent() {
  const char* content = std::getenv("TOVIK_CONTENT");
  if (!content || !std::filesystem::exists(std::filesystem::path(content) / "scenes/Splash.json")) return std::nullopt;
  return std::filesystem::path(content);
}

// The end-to-end scripts of the tests.
inline std::filesystem::path TestScripts(const std::string& suite) {
  return std::filesystem::path(TOVIK_TEST_FIXTURES) / ".." / suite / "scripts";
}

// Runs the real `tovik` binary headless on a script at 960x540; its exit code and everything it
// printed. `extra` is added to the command line as it is.
inline std::pair<int, std::string> RunTovikScript(const std::filesystem::path& content, const std::filesystem::path& prefs,
                                                  const std::filesystem::path& script, const std::string& extra = "") {
  const std::filesystem::path out = prefs.parent_path() / "out.txt";
  const std::string command = std::string("'") + TOVIK_BINARY + "' --headless --size 960x540 --content '" +
                              content.string() + "' --prefs '" + prefs.string() + "' --script '" + script.string() +
                              "' " + extra + " >'" + out.string() + "' 2>&1";
  const int code = std::system(command.c_str());
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  return {code, text.str()};
}

}  // namespace tovik::testing

#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

namespace tovik {

class Runtime;
class HeadlessBackend;

// Drives a headless run from a plain-text script, one step a line (see docs/scripts.md).
class ScriptDriver {
 public:
  virtual ~ScriptDriver() = default;
  // Null, with `error` naming the file and line, when the script cannot be read or parsed.
  static std::unique_ptr<ScriptDriver> Load(const std::filesystem::path& file, std::string& error);

  // Runs steps until one needs frames to pass. False once the script has ended, passed or failed.
  virtual bool BeforeFrame(Runtime& rt, HeadlessBackend& backend) = 0;
  virtual bool Failed() const = 0;
  // Seconds of wall-clock time the run may take from now; past them the step under way fails.
  virtual void SetTimeLimit(double seconds) = 0;

  // Steps that may run between two frames: more means a loop that takes no time and never ends.
  static constexpr long kMaxStepsWithoutFrame = 1000000;
  // Far more than any script of steps a person writes.
  static constexpr std::size_t kMaxScriptBytes = 4u << 20;
};

}  // namespace tovik

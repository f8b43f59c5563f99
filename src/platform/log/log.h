#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tovik {

// Writes one plain debug line (no level, no prefix) to stderr and to every live LogCapture.
// Thread-safe: the video worker logs too.
void Log(std::string_view line);

// Keeps every line logged while it lives, so tests can read the log.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // Read while no other thread logs.
  const std::vector<std::string>& Lines() const;
  void Clear();

 private:
  friend void Log(std::string_view line);
  std::vector<std::string> lines;
};

}  // namespace tovik

#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tovik {

// Writes one plain debug line (no level, no prefix) to stderr and to every live LogCapture.
// Safe to call from the video worker as well as the main loop.
void Log(std::string_view line);

// While one exists, every logged line is also kept in it, so tests can read what was logged.
// Read Lines() only while no other thread is logging.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<std::string>& Lines() const;
  // A copy of the lines from index `first` on; safe while other threads log.
  std::vector<std::string> LinesFrom(size_t first) const;
  void Clear();

 private:
  friend void Log(std::string_view line);
  std::vector<std::string> lines;
};

}  // namespace tovik

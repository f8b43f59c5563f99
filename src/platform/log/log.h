#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tovik {

// Writes one plain debug line (no level, no prefix) to stderr and to every live LogCapture.
// Safe to call from the video worker as well as the main loop.
void Log(std::string_view line);
// Logs `line` only the first time `key` (say, a file) is reported in this run, so a bad file of
// the content is named once, not at every scene that uses it. A Runtime starts a run.
void LogOnce(std::string_view key, std::string_view line);
void ForgetLoggedOnce();
// Whether lines also go to stderr (on by default); a fuzzer running thousands of runs turns it off.
void SetLogEcho(bool toStderr);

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
  // The lines kept so far, which are then forgotten; safe while other threads log.
  std::vector<std::string> Take();

 private:
  friend void Log(std::string_view line);
  std::vector<std::string> lines;
};

// While one lives, what its own thread logs is kept in it instead of logged, so a worker's lines
// can be logged where the main loop takes the worker's result: at the same point in every run.
// Lines of other threads are logged as ever.
class LogDeferral {
 public:
  LogDeferral();
  ~LogDeferral();
  LogDeferral(const LogDeferral&) = delete;
  LogDeferral& operator=(const LogDeferral&) = delete;

  // The lines kept so far, which are then forgotten.
  std::vector<std::string> Take();

 private:
  friend void Log(std::string_view line);
  LogDeferral* outer;
  std::vector<std::string> lines;
};

}  // namespace tovik

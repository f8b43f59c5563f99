#include "platform/log/log.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <utility>

namespace tovik {
namespace {

// The log is the runtime's one process-wide sink: a free function must find the live captures.
struct LogSink {
  std::mutex mutex;
  std::vector<LogCapture*> captures;
  std::set<std::string, std::less<>> once;
  bool echo = true;
};

LogSink& Sink() {
  static LogSink sink;
  return sink;
}

thread_local LogDeferral* deferral = nullptr;

}  // namespace

void Log(std::string_view line) {
  // One entry must stay one line on stderr and in a capture.
  std::string text(line);
  std::replace_if(
      text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  if (deferral != nullptr) {
    deferral->lines.push_back(std::move(text));
    return;
  }
  LogSink& sink = Sink();
  std::lock_guard lock(sink.mutex);
  for (LogCapture* capture : sink.captures) {
    capture->lines.push_back(text);
  }
  if (!sink.echo) return;
  text.push_back('\n');
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

void SetLogEcho(bool toStderr) {
  LogSink& sink = Sink();
  std::lock_guard lock(sink.mutex);
  sink.echo = toStderr;
}

void LogOnce(std::string_view key, std::string_view line) {
  {
    // This scope releases the mutex before Log locks it again; std::mutex is not recursive.
    LogSink& sink = Sink();
    std::lock_guard lock(sink.mutex);
    if (!sink.once.emplace(key).second) return;
  }
  Log(line);
}

void ForgetLoggedOnce() {
  LogSink& sink = Sink();
  std::lock_guard lock(sink.mutex);
  sink.once.clear();
}

LogCapture::LogCapture() {
  LogSink& sink = Sink();
  std::lock_guard lock(sink.mutex);
  sink.captures.push_back(this);
}

LogCapture::~LogCapture() {
  LogSink& sink = Sink();
  std::lock_guard lock(sink.mutex);
  std::erase(sink.captures, this);
}

const std::vector<std::string>& LogCapture::Lines() const {
  return lines;
}

std::vector<std::string> LogCapture::LinesFrom(size_t first) const {
  std::lock_guard lock(Sink().mutex);
  // With 3 lines kept, 1 gives the last two and 3 gives none.
  if (first >= lines.size()) return {};
  return {lines.begin() + static_cast<std::ptrdiff_t>(first), lines.end()};
}

std::vector<std::string> LogCapture::Take() {
  std::lock_guard lock(Sink().mutex);
  return std::exchange(lines, {});
}

LogDeferral::LogDeferral() : outer(std::exchange(deferral, this)) {}

LogDeferral::~LogDeferral() { deferral = outer; }

std::vector<std::string> LogDeferral::Take() { return std::exchange(lines, {}); }

void LogCapture::Clear() {
  std::lock_guard lock(Sink().mutex);
  lines.clear();
}

}  // namespace tovik

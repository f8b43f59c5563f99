#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

namespace tovik {

using PreferenceValue = std::variant<std::string, std::int64_t>;
using PreferenceValues = std::map<std::string, PreferenceValue, std::less<>>;
// When each key's stored value was set, in microseconds since 1970, where the store knows it.
using PreferenceTimes = std::map<std::string, std::int64_t, std::less<>>;

// One SQLite file of preferences: opened, checked and read in full at once, then written through
// one value at a time.
class StoreDatabase {
 public:
  enum class OpenStatus { Ready,
                          Damaged,
                          Unavailable };
  struct Opened {
    OpenStatus status = OpenStatus::Unavailable;
    std::string problem;                      // why it is damaged or unavailable
    std::unique_ptr<StoreDatabase> database;  // set only when Ready
    PreferenceValues values;
    PreferenceTimes times;
  };

  // Damaged means the bytes are not a preference store; Unavailable means the file could not be
  // used (permissions, locks, I/O) and says nothing about its contents.
  static Opened Open(const std::filesystem::path& file);
  // Only reads the values, for a file that cannot be written (a read-only folder or file); Ready
  // with the values and no database when they could be read.
  static Opened Read(const std::filesystem::path& file);

  ~StoreDatabase();
  StoreDatabase(const StoreDatabase&) = delete;
  StoreDatabase& operator=(const StoreDatabase&) = delete;

  // Durable on disk when it returns, with `setAt`, when the value was set; gives the reason when
  // it is not.
  std::optional<std::string> Write(std::string_view key, const PreferenceValue& value, std::int64_t setAt);
  // How long a write waits for another process's lock before it gives up.
  void SetWait(int milliseconds);

 private:
  StoreDatabase(sqlite3* connection, sqlite3_stmt* upsert);

  sqlite3* connection;
  sqlite3_stmt* upsert;
};

}  // namespace tovik

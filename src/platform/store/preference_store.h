#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/store/store_database.h"

namespace tovik {

// Persistent strings and integers by key. Every set is on disk when it returns, unless another
// process holds the file locked: then the set waits a few milliseconds at most, and what could not
// be written waits in memory and is written by a later set, by RetryWaiting or at the end. Until it
// is, it is also kept in a small file beside the store (WaitingFile), so that a run that ends, or
// is killed, before the lock is gone loses nothing: the next Open takes it into the store, unless
// another run has stored a value for its key since it was set. A key
// holds the kind it was last set with, and reading it as the other kind or reading a missing key
// gives the caller's default. Nothing is ever deleted. Used from the main loop only.
class PreferenceStore {
 public:
  // Never null: a damaged file is moved aside and a fresh store started; a file that can be read
  // but not written gives its values, with changes kept for this run only; a file that cannot be
  // used at all leaves the store in memory for this run. Each case logs one line.
  static std::unique_ptr<PreferenceStore> Open(const std::filesystem::path& file);
  // $XDG_DATA_HOME/tovik/preferences.db, else $HOME/.local/share/tovik/preferences.db.
  static std::filesystem::path DefaultPath();
  // Where the changes a locked store has not taken yet are kept: "preferences.db.waiting".
  static std::filesystem::path WaitingFile(const std::filesystem::path& store);

  // Writes what is still waiting, allowing the lock's holder a moment longer.
  ~PreferenceStore();
  PreferenceStore(const PreferenceStore&) = delete;
  PreferenceStore& operator=(const PreferenceStore&) = delete;

  std::string GetString(std::string_view key, std::string_view defaultValue) const;
  int GetInt(std::string_view key, int defaultValue) const;
  void SetString(std::string_view key, std::string_view value);
  void SetInt(std::string_view key, int value);
  bool HasKey(std::string_view key) const;
  // Every key with its value as text, sorted by key.
  std::vector<std::pair<std::string, std::string>> Entries() const;
  const std::filesystem::path& Path() const;
  // False when the file could not be written and changes last only for this run.
  bool IsPersistent() const;
  // Changes not yet on disk because the file was locked.
  size_t WaitingCount() const { return waiting.size(); }
  // Tries the waiting changes again, at most about once a second unless `now`; true when none wait.
  bool RetryWaiting(bool now = false);

 private:
  PreferenceStore(std::filesystem::path file, std::unique_ptr<StoreDatabase> database, PreferenceValues values,
                  PreferenceTimes times);
  void Set(std::string_view key, PreferenceValue value);
  bool WriteWaiting();
  // Keeps what waits in WaitingFile, or removes that file once nothing waits.
  void KeepWaitingAside();
  // Takes in the changes an earlier run left in WaitingFile.
  void TakeWaitingFromEarlierRun();

  std::filesystem::path path;
  std::unique_ptr<StoreDatabase> database;  // null when kept in memory only
  PreferenceValues values;                  // mirrors the file, so reads never touch the disk
  PreferenceTimes times;                    // when the file's values were set, as it was opened
  struct Change {
    PreferenceValue value;
    std::int64_t at = 0;  // when it was set, in microseconds since 1970
  };
  std::map<std::string, Change, std::less<>> waiting;  // set but not yet on disk, newest per key
  std::chrono::steady_clock::time_point nextRetry{};
  bool reportedWaiting = false;
  bool keptAside = false;  // WaitingFile holds changes of this run or an earlier one
  bool reportedAside = false;
};

}  // namespace tovik

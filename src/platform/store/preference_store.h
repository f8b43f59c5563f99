#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/store/store_database.h"

namespace tovik {

// Persistent strings and integers by key. Every set is on disk when it returns; a key holds the
// kind it was last set with, and reading it as the other kind or reading a missing key gives the
// caller's default. Nothing is ever deleted. Used from the main loop only.
class PreferenceStore {
 public:
  // Never null: a damaged file is moved aside and a fresh store started; a file that cannot be
  // used at all leaves the store in memory for this run. Either case logs one line.
  static std::unique_ptr<PreferenceStore> Open(const std::filesystem::path& file);
  // $XDG_DATA_HOME/tovik/preferences.db, else $HOME/.local/share/tovik/preferences.db.
  static std::filesystem::path DefaultPath();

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
  // False when the file could not be used and values last only for this run.
  bool IsPersistent() const;

 private:
  PreferenceStore(std::filesystem::path file, std::unique_ptr<StoreDatabase> database, PreferenceValues values);
  void Set(std::string_view key, PreferenceValue value);

  std::filesystem::path path;
  std::unique_ptr<StoreDatabase> database;  // null when kept in memory only
  PreferenceValues values;                  // mirrors the file, so reads never touch the disk
};

}  // namespace tovik

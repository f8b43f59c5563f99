#include "platform/store/preference_store.h"

#include <climits>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <system_error>

#include <nlohmann/json.hpp>

#include "platform/log/log.h"
#include "platform/system/regular_file.h"
#include "platform/system/system.h"

namespace tovik {
namespace {

namespace fs = std::filesystem;

constexpr const char* kCompanionSuffixes[] = {"-wal", "-shm"};
// A few changes of one run: far below this.
constexpr std::size_t kMaxWaitingFileBytes = 1u << 20;
// Retries of a locked store: not every frame, each try may wait a few milliseconds.
constexpr auto kRetryPeriod = std::chrono::seconds(1);
// At the end of the run nothing is drawn any more: the last try may wait longer.
constexpr int kLastWaitMs = 2000;

// Any status but "not found", errors included, counts as taken: a moved file is never overwritten.
bool IsTaken(const fs::path& candidate) {
  // symlink_status looks at the link itself, so a link whose target is gone still counts as taken.
  std::error_code error;
  return fs::symlink_status(candidate, error).type() != fs::file_type::not_found;
}

// The companions will move to names built on the same candidate, so those names must be free too,
// or a rename could replace an existing file.
bool IsTakenWithCompanions(const fs::path& candidate) {
  if (IsTaken(candidate)) {
    return true;
  }
  for (const char* suffix : kCompanionSuffixes) {
    if (IsTaken(candidate.string() + suffix)) {
      return true;
    }
  }
  return false;
}

// Local time to the second, 15 characters for a four-digit year. Two calls within one second give
// the same text, which is why MoveAside can add a number.
std::string TimeStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

// Moves the file and its WAL and shared-memory files together: a WAL left behind would be
// replayed into the fresh store.
std::optional<fs::path> MoveAside(const fs::path& file, std::string& problem) {
  const std::string base = file.string() + ".damaged-" + TimeStamp();
  fs::path target;
  // The first try uses the plain name, later ones add -2 up to -1000. The loop ends as soon as
  // target is set.
  for (int attempt = 1; attempt <= 1000 && target.empty(); ++attempt) {
    fs::path candidate = attempt == 1 ? base : base + "-" + std::to_string(attempt);
    if (!IsTakenWithCompanions(candidate)) {
      target = std::move(candidate);
    }
  }
  if (target.empty()) {
    problem = "no free name next to it";
    return std::nullopt;
  }
  std::error_code error;
  // The main file goes first: if this fails, nothing has moved yet.
  fs::rename(file, target, error);
  if (error) {
    problem = error.message();
    return std::nullopt;
  }
  for (const char* suffix : kCompanionSuffixes) {
    const fs::path companion = file.string() + suffix;
    if (!IsTaken(companion)) {
      continue;
    }
    fs::rename(companion, target.string() + suffix, error);
    // The main file has already moved at this point. Returning nothing makes Open stay in memory,
    // so no fresh store is created beside the companion that stayed.
    if (error) {
      problem = "moved to " + target.string() + " but " + companion.string() + " stayed: " + error.message();
      return std::nullopt;
    }
  }
  return target;
}

fs::path HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) {
    return home;
  }
  if (auto home = system::AccountHomeFolder()) return *home;
  Log("No home folder is known; the preference store goes in the current folder");
  return ".";
}

std::int64_t Now() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::string ToText(const PreferenceValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) {
    return *text;
  }
  return std::to_string(std::get<std::int64_t>(value));
}

}  // namespace

std::unique_ptr<PreferenceStore> PreferenceStore::Open(const fs::path& file) {
  auto inMemory = [&file](const std::string& why) {
    Log("Preference store " + file.string() + " " + why + "; preferences are kept in memory for this run");
    return std::unique_ptr<PreferenceStore>(new PreferenceStore(file, nullptr, {}, {}));
  };
  if (file.empty()) {
    return inMemory("has no file name");
  }
  if (const fs::path folder = file.parent_path(); !folder.empty()) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) {
      return inMemory("cannot create its folder " + folder.string() + " (" + error.message() + ")");
    }
  }

  // SQLite would wait forever reading a FIFO, and a device is no store: neither is opened.
  for (const std::string suffix : {"", "-wal", "-shm", "-journal"}) {
    const fs::path part = file.string() + suffix;
    std::error_code error;
    const fs::file_type type = fs::status(part, error).type();
    if (type != fs::file_type::not_found && type != fs::file_type::regular && !error)
      return inMemory(suffix.empty() ? std::string("is not a regular file")
                                     : "has a " + part.filename().string() + " that is not a regular file");
  }

  StoreDatabase::Opened opened = StoreDatabase::Open(file);
  if (opened.status == StoreDatabase::OpenStatus::Damaged) {
    std::string problem;
    const std::optional<fs::path> moved = MoveAside(file, problem);
    if (!moved) {
      return inMemory("is damaged (" + opened.problem + ") and cannot be moved aside (" + problem + ")");
    }
    Log("Preference store " + file.string() + " is damaged (" + opened.problem + "); moved it to " +
        moved->string() + " and started a fresh store");
    opened = StoreDatabase::Open(file);
  }
  if (opened.status == StoreDatabase::OpenStatus::Unavailable) {
    // A store that cannot be written may still be read: the child keeps the progress and switches.
    StoreDatabase::Opened read = StoreDatabase::Read(file);
    if (read.status == StoreDatabase::OpenStatus::Ready) {
      Log("Preference store " + file.string() + " cannot be written (" + opened.problem +
          "); its saved preferences are read, and changes will not be kept after this run");
      auto store = std::unique_ptr<PreferenceStore>(
          new PreferenceStore(file, nullptr, std::move(read.values), std::move(read.times)));
      store->TakeWaitingFromEarlierRun();
      return store;
    }
  }
  if (opened.status != StoreDatabase::OpenStatus::Ready) {
    return inMemory("cannot be opened (" + opened.problem + ")");
  }
  auto store = std::unique_ptr<PreferenceStore>(
      new PreferenceStore(file, std::move(opened.database), std::move(opened.values), std::move(opened.times)));
  store->TakeWaitingFromEarlierRun();
  return store;
}

fs::path PreferenceStore::WaitingFile(const fs::path& store) { return store.string() + ".waiting"; }

void PreferenceStore::TakeWaitingFromEarlierRun() {
  const fs::path aside = WaitingFile(path);
  system::FileRead r = system::ReadRegularFile(aside, kMaxWaitingFileBytes);
  if (r.status == system::FileRead::Status::Missing) return;
  const auto doc = nlohmann::json::parse(r.bytes, nullptr, false);
  if (r.status == system::FileRead::Status::Refused || !doc.is_object()) {
    Log("Preference store " + path.string() + ": " + aside.string() + " is not a list of changes (" +
        (r.problem.empty() ? std::string("not a JSON object") : r.problem) + "); it is left as it is");
    return;
  }
  size_t taken = 0, older = 0;
  for (const auto& [key, entry] : doc.items()) {
    // {"value": ..., "at": ...}, or the bare value in a file from before the times were kept.
    const bool timed = entry.is_object();
    const nlohmann::json& value = timed && entry.contains("value") ? entry["value"] : entry;
    const std::int64_t at = timed && entry.contains("at") && entry["at"].is_number_integer() ? entry["at"].get<std::int64_t>() : 0;
    PreferenceValue v;
    if (value.is_string()) v = value.get<std::string>();
    else if (value.is_number_integer())
      v = value.get<std::int64_t>();
    else
      continue;
    // Another run set the key again after this change was kept aside: its value is the newer one.
    if (const auto stored = times.find(key); stored != times.end() && stored->second >= at) {
      ++older;
      continue;
    }
    if (database) waiting.insert_or_assign(key, Change{v, at});
    values.insert_or_assign(key, std::move(v));
    ++taken;
  }
  keptAside = true;
  const std::string dropped =
      older == 0 ? "" : "; " + std::to_string(older) + " that the store holds newer values for are dropped";
  if (!database) {
    Log("Preference store " + path.string() + ": " + std::to_string(taken) + " changes an earlier run kept in " +
        aside.string() + " are used for this run" + dropped);
    return;
  }
  const bool saved = WriteWaiting();
  Log("Preference store " + path.string() + ": " + std::to_string(taken) + " changes an earlier run kept in " +
      aside.string() + (saved ? " are saved" : " are kept and saved as soon as the store can be written") + dropped);
}

void PreferenceStore::KeepWaitingAside() {
  const fs::path aside = WaitingFile(path);
  if (waiting.empty()) {
    if (!keptAside) return;
    std::error_code error;
    fs::remove(aside, error);
    keptAside = error.value() != 0;
    return;
  }
  nlohmann::json doc = nlohmann::json::object();
  for (const auto& [key, change] : waiting) {
    nlohmann::json& entry = doc[key];
    if (const auto* text = std::get_if<std::string>(&change.value)) entry["value"] = *text;
    else
      entry["value"] = std::get<std::int64_t>(change.value);
    entry["at"] = change.at;
  }
  std::string problem;
  // Invalid UTF-8 in a key or a value is written as replacement characters rather than refused.
  if (system::ReplaceFile(aside, doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), problem)) {
    keptAside = true;
  } else if (!reportedAside) {
    Log("Preference store " + path.string() + ": the waiting changes could not be kept in " + aside.string() + " (" +
        problem + "); they are kept in memory");
    reportedAside = true;
  }
}

fs::path PreferenceStore::DefaultPath() {
  fs::path dataHome;
  // Relative values are invalid for XDG variables and are ignored.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && fs::path(xdg).is_absolute()) {
    dataHome = xdg;
  } else {
    dataHome = HomeFolder() / ".local" / "share";
  }
  return dataHome / "tovik" / "preferences.db";
}

PreferenceStore::PreferenceStore(fs::path file, std::unique_ptr<StoreDatabase> database, PreferenceValues values,
                                 PreferenceTimes times)
    : path(std::move(file)), database(std::move(database)), values(std::move(values)), times(std::move(times)) {}

PreferenceStore::~PreferenceStore() {
  if (!database || waiting.empty()) return;
  database->SetWait(kLastWaitMs);
  if (!WriteWaiting())
    Log("Preference store " + path.string() + " stayed locked: " + std::to_string(waiting.size()) + " changes wait in " +
        WaitingFile(path).string() + ", and the next start saves them");
}

std::string PreferenceStore::GetString(std::string_view key, std::string_view defaultValue) const {
  const auto found = values.find(key);
  if (found != values.end()) {
    if (const auto* text = std::get_if<std::string>(&found->second)) {
      return *text;
    }
  }
  return std::string(defaultValue);
}

// A stored 3000000000 is above INT_MAX, 2147483647, so it is logged and the default returned
// instead of a cut-off number.
int PreferenceStore::GetInt(std::string_view key, int defaultValue) const {
  const auto found = values.find(key);
  if (found == values.end()) {
    return defaultValue;
  }
  const auto* number = std::get_if<std::int64_t>(&found->second);
  if (!number) {
    return defaultValue;
  }
  // Only a file written by something else can hold a wider integer than SetInt stores.
  if (*number < INT_MIN || *number > INT_MAX) {
    Log("Preference " + std::string(key) + " holds " + std::to_string(*number) +
        ", which does not fit an int; using the default");
    return defaultValue;
  }
  return static_cast<int>(*number);
}

void PreferenceStore::SetString(std::string_view key, std::string_view value) {
  Set(key, std::string(value));
}

void PreferenceStore::SetInt(std::string_view key, int value) {
  Set(key, static_cast<std::int64_t>(value));
}

void PreferenceStore::Set(std::string_view key, PreferenceValue value) {
  if (database) {
    waiting.insert_or_assign(std::string(key), Change{value, Now()});
    WriteWaiting();
  }
  // The run keeps the value even when the disk refused it, so the app stays consistent.
  values.insert_or_assign(std::string(key), std::move(value));
}

bool PreferenceStore::WriteWaiting() {
  for (auto next = waiting.begin(); next != waiting.end();) {
    if (const std::optional<std::string> error = database->Write(next->first, next->second.value, next->second.at)) {
      nextRetry = std::chrono::steady_clock::now() + kRetryPeriod;
      if (!reportedWaiting) {
        Log("Preference store " + path.string() + " could not be written (" + *error +
            "); changes are kept and saved as soon as it can be");
        reportedWaiting = true;
      }
      KeepWaitingAside();
      return false;
    }
    next = waiting.erase(next);
  }
  KeepWaitingAside();
  if (reportedWaiting) {
    Log("Preference store " + path.string() + " saved the changes that were waiting");
    reportedWaiting = false;
  }
  return true;
}

bool PreferenceStore::RetryWaiting(bool now) {
  if (waiting.empty()) return true;
  // Set does not look at nextRetry, so a new change tries the whole queue at once. The steady
  // clock keeps the pause unaffected by changes to the system time.
  if (!now && std::chrono::steady_clock::now() < nextRetry) return false;
  return WriteWaiting();
}

bool PreferenceStore::HasKey(std::string_view key) const {
  return values.find(key) != values.end();
}

std::vector<std::pair<std::string, std::string>> PreferenceStore::Entries() const {
  std::vector<std::pair<std::string, std::string>> entries;
  entries.reserve(values.size());
  for (const auto& [key, value] : values) {
    entries.emplace_back(key, ToText(value));
  }
  return entries;
}

const fs::path& PreferenceStore::Path() const {
  return path;
}

// Settled by Open for the life of the store. It stays true while changes wait for a lock, so
// WaitingCount is the one to ask about those.
bool PreferenceStore::IsPersistent() const {
  return database != nullptr;
}

}  // namespace tovik

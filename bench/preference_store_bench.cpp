// Durable preference writes and reads. The store goes in $TMPDIR (default /tmp), so the same binary
// measures a RAM disk or a real one: TMPDIR=/dev/shm or TMPDIR=/work/...
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/log/log.h"
#include "platform/store/preference_store.h"

namespace {

namespace fs = std::filesystem;

class BenchFolder {
 public:
  BenchFolder() {
    std::string pattern = (fs::temp_directory_path() / "tovik-store-bench-XXXXXX").string();
    if (mkdtemp(pattern.data())) {
      folder = pattern;
    }
  }
  ~BenchFolder() {
    std::error_code error;
    fs::remove_all(folder, error);
  }
  fs::path File() const { return folder / "preferences.db"; }
  bool Ok() const { return !folder.empty(); }

 private:
  fs::path folder;
};

// A store shaped like the app's: two switches, 40 progress marks, two unit numbers.
void FillLikeTheApp(tovik::PreferenceStore& store) {
  store.SetString("Audio", "On");
  store.SetString("SubTitles", "On");
  for (int unit = 1; unit <= 8; ++unit) {
    for (const char* character : {"Zebra", "Flamingo", "Lion", "Elephant"}) {
      store.SetString("is" + std::string(character) + std::to_string(unit) + "Completed", "false");
    }
    store.SetString("isUnit" + std::to_string(unit) + "Completed", "false");
  }
  store.SetInt("LastPlayingUnit", 1);
  store.SetInt("LastGameUnit", 1);
}

bool Prepare(benchmark::State& state, const BenchFolder& folder, tovik::PreferenceStore& store) {
  if (!folder.Ok() || !store.IsPersistent()) {
    state.SkipWithError("no writable temporary folder");
    return false;
  }
  FillLikeTheApp(store);
  return true;
}

// One progress mark written through, flipped each time so every write changes the file.
void WriteAgainAndAgain(benchmark::State& state, tovik::PreferenceStore& store) {
  tovik::LogCapture log;
  bool flip = false;
  for (auto _ : state) {
    store.SetString("isLion3Completed", flip ? "true" : "false");
    flip = !flip;
  }
  if (!log.Lines().empty()) {
    state.SkipWithError(log.Lines().front().c_str());
  }
}

void BM_SetStringDurable(benchmark::State& state) {
  BenchFolder folder;
  auto store = tovik::PreferenceStore::Open(folder.File());
  if (!Prepare(state, folder, *store)) {
    return;
  }
  WriteAgainAndAgain(state, *store);
}
BENCHMARK(BM_SetStringDurable)->Unit(benchmark::kMicrosecond);

// The same durable write in a store holding `keys` keys in all (the app's 44 and more): how the
// write grows with the store.
void BM_SetStringDurableAmongKeys(benchmark::State& state) {
  BenchFolder folder;
  {
    auto store = tovik::PreferenceStore::Open(folder.File());
    if (!Prepare(state, folder, *store)) {
      return;
    }
  }
  // The other keys go in at once, in one transaction: writing them one by one would take minutes.
  sqlite3* db = nullptr;
  bool filled = sqlite3_open(folder.File().c_str(), &db) == SQLITE_OK &&
                sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
  for (int i = 44; filled && i < state.range(0); ++i) {
    const std::string insert = "INSERT INTO preferences (key, value) VALUES ('extra" + std::to_string(i) + "', 'false')";
    filled = sqlite3_exec(db, insert.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  filled = filled && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  auto store = tovik::PreferenceStore::Open(folder.File());
  if (!filled || store->Entries().size() != static_cast<std::size_t>(state.range(0))) {
    state.SkipWithError("could not fill the store");
    return;
  }
  WriteAgainAndAgain(state, *store);
}
BENCHMARK(BM_SetStringDurableAmongKeys)->ArgName("keys")->Arg(44)->Arg(440)->Arg(4400)->Arg(44000)->Unit(benchmark::kMicrosecond);

void BM_GetString(benchmark::State& state) {
  BenchFolder folder;
  auto store = tovik::PreferenceStore::Open(folder.File());
  if (!Prepare(state, folder, *store)) {
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(store->GetString("isLion3Completed", "false"));
  }
}
BENCHMARK(BM_GetString);

// What the app pays at start: open, check and load the file, then read every key once.
void BM_OpenAndReadAll(benchmark::State& state) {
  BenchFolder folder;
  {
    auto store = tovik::PreferenceStore::Open(folder.File());
    if (!Prepare(state, folder, *store)) {
      return;
    }
  }
  for (auto _ : state) {
    auto store = tovik::PreferenceStore::Open(folder.File());
    for (const auto& [key, value] : store->Entries()) {
      benchmark::DoNotOptimize(store->GetString(key, value));
    }
  }
}
BENCHMARK(BM_OpenAndReadAll)->Unit(benchmark::kMicrosecond);

// A tap that changes a setting while another process holds the store's write lock: what the frame
// pays before the change is kept in memory to be written later.
void BM_SetStringWhileLocked(benchmark::State& state) {
  BenchFolder folder;
  auto store = tovik::PreferenceStore::Open(folder.File());
  if (!Prepare(state, folder, *store)) {
    return;
  }
  sqlite3* other = nullptr;
  if (sqlite3_open(folder.File().c_str(), &other) != SQLITE_OK ||
      sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
    state.SkipWithError("could not lock the store");
    sqlite3_close(other);
    return;
  }
  tovik::LogCapture log;
  bool flip = false;
  for (auto _ : state) {
    store->SetString("Audio", flip ? "On" : "Off");
    flip = !flip;
  }
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  if (store->WaitingCount() != 1) {
    state.SkipWithError("the change did not wait for the lock");
  }
}
BENCHMARK(BM_SetStringWhileLocked)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

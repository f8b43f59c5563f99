#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/system/instance_lock.h"
#include "platform/log/log.h"
#include "platform/store/preference_store.h"
#include "support/test_runtime.h"

namespace tovik {
namespace {

namespace fs = std::filesystem;

// Runs `check` where file permissions hold: as is, or, for root (who may write anywhere), in a
// child process that has given up root. `check` returns what went wrong, empty when nothing did.
std::string WithoutPrivileges(const std::function<std::string()>& check) {
  if (geteuid() != 0) return check();
  int out[2];
  if (pipe(out) != 0) return "no pipe";
  const pid_t child = fork();
  if (child == 0) {
    close(out[0]);
    std::string problem = (setgid(65534) == 0 && setuid(65534) == 0) ? check() : "could not give up root";
    if (write(out[1], problem.data(), problem.size()) < 0) _exit(2);
    _exit(0);
  }
  close(out[1]);
  std::string problem;
  char buffer[512];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) problem.append(buffer, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? problem : "the check did not finish";
}

TEST(StoreSafety, AStoreThatCannotBeWrittenIsStillReadAndSaysChangesWillNotBeKept) {
  for (const bool readOnlyFolder : {true, false}) {
    SCOPED_TRACE(readOnlyFolder ? "read-only folder" : "read-only file");
    testing::TempDir dir;
    const fs::path folder = dir / "tovik";
    const fs::path file = folder / "preferences.db";
    {
      auto store = PreferenceStore::Open(file);
      ASSERT_TRUE(store->IsPersistent());
      store->SetString("Audio", "Off");
      store->SetString("isZebra1Completed", "true");
      store->SetInt("LastPlayingUnit", 3);
    }
    fs::permissions(dir.Path(), fs::perms(0755));
    fs::permissions(file, fs::perms(0444));
    if (readOnlyFolder) fs::permissions(folder, fs::perms(0555));
    const std::string problem = WithoutPrivileges([&]() -> std::string {
      LogCapture log;
      auto store = PreferenceStore::Open(file);
      if (store->IsPersistent()) return "opened for writing";
      if (store->GetString("Audio", "On") != "Off") return "the saved switch was not read";
      if (store->GetString("isZebra1Completed", "false") != "true") return "the saved progress was not read";
      if (store->GetInt("LastPlayingUnit", 0) != 3) return "the saved unit was not read";
      store->SetString("SubTitles", "Off");
      if (store->GetString("SubTitles", "On") != "Off") return "a change is not kept for the run";
      if (log.Lines().size() != 1) return std::to_string(log.Lines().size()) + " log lines";
      if (log.Lines()[0].find("changes will not be kept") == std::string::npos) return log.Lines()[0];
      return {};
    });
    EXPECT_EQ(problem, "");
    fs::permissions(folder, fs::perms(0755));
    fs::permissions(file, fs::perms(0644));
  }
}

// Another process's connection holding the write lock, as a second copy of the app or a backup
// tool would.
class Locker {
 public:
  explicit Locker(const fs::path& file) {
    sqlite3_open(file.c_str(), &db);
    locked = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  ~Locker() { sqlite3_close(db); }
  void Release() { sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr); }
  sqlite3* db = nullptr;
  bool locked = false;
};

TEST(StoreSafety, WritesToALockedStoreWaitAndAreSavedOnceTheLockIsGone) {
  testing::TempDir dir;
  const fs::path file = dir / "preferences.db";
  {
    auto store = PreferenceStore::Open(file);
    Locker other(file);
    ASSERT_TRUE(other.locked);
    LogCapture log;
    store->SetString("isZebra1Completed", "true");
    store->SetString("Audio", "Off");
    store->SetString("Audio", "On");
    EXPECT_EQ(store->WaitingCount(), 2u);
    EXPECT_EQ(store->GetString("Audio", ""), "On");
    ASSERT_EQ(log.Lines().size(), 1u);  // one line for the whole wait, not one per tap
    EXPECT_NE(log.Lines()[0].find("changes are kept and saved as soon as it can be"), std::string::npos) << log.Lines()[0];
    EXPECT_FALSE(store->RetryWaiting(true));
    other.Release();
    EXPECT_TRUE(store->RetryWaiting(true));
    EXPECT_EQ(store->WaitingCount(), 0u);
    EXPECT_EQ(log.Lines().size(), 2u);
    // A change made while locked and still waiting at the end is written as the store closes.
    ASSERT_EQ(sqlite3_exec(other.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    store->SetString("isLion1Completed", "true");
    EXPECT_EQ(store->WaitingCount(), 1u);
    other.Release();
  }
  auto reopened = PreferenceStore::Open(file);
  EXPECT_EQ(reopened->GetString("isZebra1Completed", "false"), "true");
  EXPECT_EQ(reopened->GetString("isLion1Completed", "false"), "true");
  EXPECT_EQ(reopened->GetString("Audio", ""), "On");
}

// A win the app has acknowledged while another process held the store is never lost: it waits
// beside the store until a run can write it, whether this run ends or is killed first.
TEST(StoreSafety, ChangesStillLockedOutAtTheEndAreSavedByTheNextStart) {
  testing::TempDir dir;
  const fs::path file = dir / "preferences.db";
  const fs::path aside = PreferenceStore::WaitingFile(file);
  PreferenceStore::Open(file)->SetString("Audio", "Off");
  Locker other(file);
  ASSERT_TRUE(other.locked);
  {
    auto store = PreferenceStore::Open(file);
    store->SetString("isLion3Completed", "true");
    store->SetInt("LastPlayingUnit", 3);
    EXPECT_EQ(store->WaitingCount(), 2u);
    EXPECT_TRUE(fs::exists(aside)) << "a kill now must not lose them";
    LogCapture log;
    store.reset();  // the end of the run, still locked out
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find("2 changes wait in " + aside.string() + ", and the next start saves them"),
              std::string::npos)
        << log.Lines()[0];
  }
  // A run killed while locked out: nothing of it ends, and its change waits all the same.
  const pid_t child = fork();
  if (child == 0) {
    auto store = PreferenceStore::Open(file);
    store->SetString("isElephant3Completed", "true");
    _exit(store->WaitingCount() == 3 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  {
    // Started while the lock is still held: the changes are used, and wait on.
    auto store = PreferenceStore::Open(file);
    EXPECT_EQ(store->GetString("isLion3Completed", "absent"), "true");
    EXPECT_EQ(store->GetString("isElephant3Completed", "absent"), "true");
    EXPECT_EQ(store->WaitingCount(), 3u);
  }
  EXPECT_TRUE(fs::exists(aside));
  other.Release();
  {
    LogCapture log;
    auto store = PreferenceStore::Open(file);
    EXPECT_EQ(store->WaitingCount(), 0u);
    EXPECT_FALSE(fs::exists(aside));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find("3 changes an earlier run kept in " + aside.string() + " are saved"),
              std::string::npos)
        << log.Lines()[0];
  }
  auto store = PreferenceStore::Open(file);
  EXPECT_EQ(store->GetString("isLion3Completed", "absent"), "true");
  EXPECT_EQ(store->GetString("isElephant3Completed", "absent"), "true");
  EXPECT_EQ(store->GetInt("LastPlayingUnit", 0), 3);
  EXPECT_EQ(store->GetString("Audio", ""), "Off");
  EXPECT_EQ(store->WaitingCount(), 0u);
}

// Two runs on one store (a scripted run beside the window, say): a change the first could not
// write, left beside the store as it was killed, gives way to a value the other run stored after
// it, and still wins over one stored before it. A file from before the changes had times is read.
TEST(StoreSafety, AChangeLeftWaitingGivesWayToAValueStoredAfterIt) {
  testing::TempDir dir;
  const fs::path file = dir / "preferences.db";
  const fs::path aside = PreferenceStore::WaitingFile(file);
  PreferenceStore::Open(file)->SetString("SubTitles", "On");
  auto other = PreferenceStore::Open(file);
  {
    Locker lock(file);
    ASSERT_TRUE(lock.locked);
    const pid_t child = fork();
    if (child == 0) {
      auto store = PreferenceStore::Open(file);
      store->SetString("Audio", "Off");
      store->SetString("SubTitles", "Off");
      store->SetString("isLion3Completed", "true");
      _exit(store->WaitingCount() == 3 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  ASSERT_TRUE(fs::exists(aside));
  other->SetString("Audio", "On");
  other.reset();
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "the run that takes the waiting changes" : "the run after it");
    LogCapture log;
    auto store = PreferenceStore::Open(file);
    EXPECT_EQ(store->GetString("Audio", ""), "On");
    EXPECT_EQ(store->GetString("SubTitles", ""), "Off");
    EXPECT_EQ(store->GetString("isLion3Completed", "false"), "true");
    EXPECT_FALSE(fs::exists(aside));
    if (run == 0) {
      ASSERT_EQ(log.Lines().size(), 1u);
      EXPECT_NE(log.Lines()[0].find("2 changes an earlier run kept in " + aside.string() +
                                    " are saved; 1 that the store holds newer values for are dropped"),
                std::string::npos)
          << log.Lines()[0];
    }
  }

  std::ofstream(aside) << R"({"LastPlayingUnit": 4, "isZebra4Completed": "true"})";
  auto store = PreferenceStore::Open(file);
  EXPECT_EQ(store->GetInt("LastPlayingUnit", 0), 4);
  EXPECT_EQ(store->GetString("isZebra4Completed", "false"), "true");
  EXPECT_FALSE(fs::exists(aside));
}

TEST(StoreSafety, TheRuntimeRetriesWaitingChangesAsFramesRun) {
  testing::TestRuntime t;
  const fs::path file = t.rt.Prefs().Path();
  Locker other(file);
  ASSERT_TRUE(other.locked);
  t.rt.Prefs().SetString("isZebra2Completed", "true");
  ASSERT_EQ(t.rt.Prefs().WaitingCount(), 1u);
  other.Release();
  // Retries come about once a second of real time; frames are cheap, so run until it is done,
  // however long a loaded machine takes.
  for (int i = 0; t.rt.Prefs().WaitingCount() > 0; ++i) {
    t.Frames(1);
    if (i % 100 == 0) usleep(20000);
  }
  EXPECT_EQ(PreferenceStore::Open(file)->GetString("isZebra2Completed", "false"), "true");
}

TEST(StoreSafety, ASecondCopyOnTheSameStoreAsksTheFirstToComeForward) {
  testing::TempDir dir;
  const fs::path store = dir / "tovik" / "preferences.db";
  auto first = std::make_unique<InstanceLock>(store);
  ASSERT_TRUE(first->Owned());
  EXPECT_FALSE(first->TakeShowRequest());
  {
    InstanceLock second(store);
    EXPECT_FALSE(second.Owned());
    EXPECT_TRUE(second.AskOwnerToShow());
    EXPECT_TRUE(first->TakeShowRequest());
    EXPECT_FALSE(first->TakeShowRequest());
  }
  // Another store is another app; and once the first copy has ended, the next one owns the store.
  EXPECT_TRUE(InstanceLock(dir / "other.db").Owned());
  first.reset();
  InstanceLock next(store);
  EXPECT_TRUE(next.Owned());

  // Watched, the owner is woken when asked (a resting window would not look for a while).
  std::atomic<int> wakes{0};
  next.WakeOnRequest([&] { ++wakes; });
  EXPECT_TRUE(InstanceLock(store).AskOwnerToShow());
  while (wakes == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(wakes, 1);
  EXPECT_TRUE(next.TakeShowRequest());
  EXPECT_FALSE(next.TakeShowRequest());
}

// Opened ahead on a worker, a damaged store is moved aside at once, but says so only where the
// first use takes it (or when the run ends without one), once, so the lines keep their order.
TEST(StoreSafety, AStoreOpenedAheadSaysWhatWasWrongWhereItIsFirstUsed) {
  for (const bool used : {true, false}) {
    SCOPED_TRACE(used ? "used" : "never used");
    testing::TempDir dir;
    const fs::path file = dir / "preferences.db";
    std::ofstream(file, std::ios::binary) << std::string(5000, '\x5a');
    const auto movedAside = [&] {
      for (const auto& entry : fs::directory_iterator(dir.Path()))
        if (entry.path().filename().string().starts_with("preferences.db.damaged")) return true;
      return false;
    };
    LogCapture log;
    {
      HeadlessBackend backend(64, 36);
      RuntimeOptions options = testing::TestRuntime::Options(testing::FixtureContent(), file);
      options.storeAhead = true;
      Runtime rt(backend, options);
      // The worker opens it without being asked.
      while (!movedAside()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      Log("before the first use");
      if (used) {
        rt.Prefs().SetString("Audio", "Off");
        EXPECT_EQ(rt.Prefs().GetString("Audio", "On"), "Off");
        EXPECT_TRUE(rt.Prefs().IsPersistent());
      }
    }
    ASSERT_EQ(log.Lines().size(), 2u);
    EXPECT_EQ(log.Lines()[0], "before the first use");
    EXPECT_NE(log.Lines()[1].find("is damaged"), std::string::npos) << log.Lines()[1];
  }
}

}  // namespace
}  // namespace tovik

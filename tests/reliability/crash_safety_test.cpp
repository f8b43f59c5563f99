#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/log/log.h"
#include "platform/store/preference_store.h"
#include "support/app_runtime.h"
#include "support/tovik_process.h"

namespace tovik {
namespace {

namespace fs = std::filesystem;

const std::array<std::pair<char, const char*>, 4> kCharacters{
    {{'Z', "Zebra"}, {'F', "Flamingo"}, {'L', "Lion"}, {'E', "Elephant"}}};

struct Write {
  std::string call;   // the script step that writes
  std::string key;    // the preference it writes
  std::string value;  // and the value
};

// Every game won and each switch toggled, in a shuffled order; each write is followed by a print,
// so a line on stdout means the write before it had returned.
std::vector<Write> Plan(std::mt19937& random) {
  std::vector<Write> writes;
  for (int unit = 1; unit <= 8; ++unit)
    for (size_t c = 0; c < kCharacters.size(); ++c)
      writes.push_back({"call DataManager.SetGameData U" + std::to_string(unit) + kCharacters[c].first +
                            std::to_string(c + 1),
                        "is" + std::string(kCharacters[c].second) + std::to_string(unit) + "Completed", "true"});
  std::shuffle(writes.begin(), writes.end(), random);
  std::vector<Write> withSwitches;
  for (size_t i = 0; i < writes.size(); ++i) {
    withSwitches.push_back(writes[i]);
    const bool on = i % 4 >= 2;
    if (i % 2 == 0)
      withSwitches.push_back({on ? "call AudioManager.PlayAndSaveAudioStatus" : "call AudioManager.StopAndSaveAudioStatus",
                              "Audio", on ? "On" : "Off"});
    else
      withSwitches.push_back({on ? "call AudioManager.EnableSubtitle" : "call AudioManager.DisableSubtitle", "SubTitles",
                              on ? "On" : "Off"});
  }
  return withSwitches;
}

TEST(CrashSafety, KilledWhileWinningAndTogglingTheStoreHoldsEveryWriteThatReturned) {
  testing::TempDir dir;
  const fs::path store = dir / "preferences.db";
  std::mt19937 random(13);
  std::map<std::string, std::string> confirmed;  // everything a run said it had written
  int killedDuringWrites = 0;
  for (int run = 0; run < 10; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const std::vector<Write> plan = Plan(random);
    std::ostringstream script;
    script << "wait-scene GameScene 5\n";
    for (size_t i = 0; i < plan.size(); ++i) script << plan[i].call << "\nprint DataManager.nextallowedUnit\nframes 1\n";
    script << "wait 600\n";
    const fs::path file = dir / ("run" + std::to_string(run) + ".txt");
    std::ofstream(file) << script.str();
    testing::TovikProcess app({"--headless", "--content", testing::ShellContent().string(), "--scene", "GameScene",
                               "--prefs", store.string(), "--size", "320x180", "--script", file.string()},
                              {{"SDL_AUDIODRIVER", "dummy"}});
    // Once a random number of writes have returned, and a random moment later: often in the
    // middle of the next write.
    const size_t after = std::uniform_int_distribution<size_t>(0, plan.size())(random);
    auto count = [](const std::string& output) {
      size_t n = 0;
      for (size_t at = 0; (at = output.find("DataManager.nextallowedUnit = ", at)) != std::string::npos; ++at) ++n;
      return n;
    };
    for (int polls = 0; polls < 20000 && count(app.Output()) < after; ++polls) usleep(1000);
    usleep(std::uniform_int_distribution<useconds_t>(0, 3000)(random));
    app.Kill();
    const testing::ProcessResult r = app.Wait();
    ASSERT_EQ(r.signal, SIGKILL) << r.output;
    const size_t returned = count(r.output);
    if (returned > 0 && returned < plan.size()) ++killedDuringWrites;

    std::map<std::string, std::string> expected = confirmed;
    for (size_t i = 0; i < returned; ++i) expected[plan[i].key] = plan[i].value;

    LogCapture log;
    {
      auto reopened = PreferenceStore::Open(store);
      ASSERT_TRUE(reopened->IsPersistent());
      EXPECT_TRUE(log.Lines().empty()) << log.Lines().front();  // neither damaged nor unusable
      for (const auto& [key, value] : expected) {
        const std::string stored = reopened->GetString(key, "");
        // The write after the last confirmed one may have landed too, just before the kill.
        const bool next = returned < plan.size() && plan[returned].key == key && plan[returned].value == stored;
        EXPECT_TRUE(stored == value || next) << key << " is \"" << stored << "\", expected \"" << value << "\"";
      }
      for (const auto& [key, value] : reopened->Entries())
        if (key.ends_with("Completed")) {
          EXPECT_EQ(value, "true") << key;
        }
      for (const auto& [key, value] : expected) confirmed[key] = reopened->GetString(key, "");
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(store.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    std::string check;
    sqlite3_exec(
        db, "PRAGMA integrity_check", [](void* out, int, char** v, char**) {
          *static_cast<std::string*>(out) = v[0] ? v[0] : "";
          return 0;
        },
        &check, nullptr);
    sqlite3_close(db);
    EXPECT_EQ(check, "ok");
  }
  // The kills must land among the writes, or the test proves nothing.
  EXPECT_GE(killedDuringWrites, 3);
}

}  // namespace
}  // namespace tovik

#include "platform/store/preference_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>

#include "platform/log/log.h"

namespace tovik {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

std::string ReadBytes(const fs::path& file) {
  // A file that cannot be opened gives an empty string, not an error.
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& file, const std::string& bytes) {
  // The temporary stream closes at the end of this statement, so the bytes are in the file before
  // the caller opens it again.
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// Gives the same bytes for the same seed, so a failing case can be repeated, and different seeds
// tell the damaged files apart.
std::string Garbage(size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  for (char& byte : bytes) {
    seed = seed * 1103515245u + 12345u;
    // Takes bits 16 to 23, because the low bits of such a generator repeat in short cycles. Seed 1
    // becomes 1103527590, which shifted is 16838, and its low byte is 198.
    byte = static_cast<char>(seed >> 16);
  }
  return bytes;
}

// A real store spanning many pages, closed cleanly.
void WriteLargeStore(const fs::path& file) {
  auto store = PreferenceStore::Open(file);
  // 300 values of 200 bytes are 60000 bytes, more than 14 pages of 4096, so cutting the file in
  // half or overwriting its third page hits pages in use.
  for (int i = 0; i < 300; ++i) {
    store->SetString("key" + std::to_string(i), std::string(200, static_cast<char>('a' + i % 26)));
  }
}

bool AllDigits(std::string_view text) {
  // all_of is true for empty text, so emptiness has to be ruled out separately.
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// preferences.db.damaged-YYYYmmdd-HHMMSS with an optional -N, but not its -wal or -shm.
bool IsMovedName(std::string_view name) {
  constexpr std::string_view kPrefix = "preferences.db.damaged-";
  if (!name.starts_with(kPrefix)) {
    return false;
  }
  std::string_view rest = name.substr(kPrefix.size());
  // The length is tested first because the index and the substr calls need 15 characters: eight
  // digits, a dash and six digits.
  if (rest.size() < 15 || rest[8] != '-' || !AllDigits(rest.substr(0, 8)) || !AllDigits(rest.substr(9, 6))) {
    return false;
  }
  rest.remove_prefix(15);
  // What is left may be nothing or a number such as "-2"; "-wal" fails because its letters are not
  // digits, and a lone dash fails too.
  return rest.empty() || (rest[0] == '-' && AllDigits(rest.substr(1)));
}

// SetUp chooses the path of the store but does not create the file, so a test starts without one
// unless it writes it. The log member exists before SetUp runs and collects lines for the whole
// test.
class PreferenceStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tovik-store-XXXXXX").string();
    // mkdtemp writes the real name over the six X's in place, so the folder is taken from pattern
    // only afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder = pattern;
    file = folder / "preferences.db";
  }

  void TearDown() override {
    // With an error code, remove_all reports a failed cleanup there and does not throw a
    // filesystem error.
    std::error_code error;
    fs::remove_all(folder, error);
  }

  std::vector<std::string> FolderNames() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
      names.push_back(entry.path().filename().string());
    }
    // A directory iterator promises no order, so the names are sorted to give stable results.
    std::sort(names.begin(), names.end());
    return names;
  }

  // Counts a moved store once: its -wal and -shm companions do not pass IsMovedName.
  std::vector<fs::path> MovedFiles() const {
    std::vector<fs::path> moved;
    for (const std::string& name : FolderNames()) {
      if (IsMovedName(name)) {
        moved.push_back(folder / name);
      }
    }
    return moved;
  }

  fs::path folder;
  fs::path file;
  LogCapture log;
};

TEST_F(PreferenceStoreTest, MissingKeyAndOtherKindGiveTheDefault) {
  auto store = PreferenceStore::Open(file);
  store->SetString("Audio", "On");
  store->SetString("Digits", "12");
  store->SetInt("LastGameUnit", 3);

  EXPECT_EQ(store->GetString("Missing", "fallback"), "fallback");
  EXPECT_EQ(store->GetInt("Missing", -5), -5);
  EXPECT_FALSE(store->HasKey("Missing"));
  EXPECT_EQ(store->GetInt("Audio", 7), 7);
  EXPECT_EQ(store->GetInt("Digits", 7), 7);  // text that looks like a number stays text
  EXPECT_EQ(store->GetString("LastGameUnit", "none"), "none");
  // HasKey does not look at the kind: the integer just refused as text still counts as present.
  EXPECT_TRUE(store->HasKey("LastGameUnit"));
  EXPECT_TRUE(log.Lines().empty());
}

TEST_F(PreferenceStoreTest, LastSetDecidesValueAndKind) {
  auto store = PreferenceStore::Open(file);
  store->SetString("k", "first");
  store->SetString("k", "second");
  EXPECT_EQ(store->GetString("k", ""), "second");
  store->SetInt("k", 5);
  EXPECT_EQ(store->GetInt("k", 0), 5);
  EXPECT_EQ(store->GetString("k", "text gone"), "text gone");
  store->SetString("k", "third");
  EXPECT_EQ(store->GetInt("k", -1), -1);
  EXPECT_EQ(store->GetString("k", ""), "third");
  // Four sets with changing kinds leave one entry, so a new kind replaces the old value and does
  // not sit beside it.
  EXPECT_EQ(store->Entries().size(), 1u);
}

TEST_F(PreferenceStoreTest, ValuesAndKindsSurviveReopenAndTheFolderIsCreated) {
  file = folder / "data" / "tovik" / "preferences.db";
  const std::vector<std::pair<std::string, std::string>> strings = {
      {"Audio", "Off"}, {"Digits", "12"}, {"Empty", ""}, {"", "empty key"}, {"Unicode", "\xC3\x89l\xC3\xA9phant \xF0\x9F\x90\x98"}, {"Nul", "a\0b"s}};
  const std::vector<std::pair<std::string, int>> ints = {{"Max", INT_MAX}, {"Min", INT_MIN}, {"Zero", 0}};
  {
    auto store = PreferenceStore::Open(file);
    EXPECT_TRUE(store->IsPersistent());
    EXPECT_EQ(store->Path(), file);
    store->SetString("Overwritten", "old");
    store->SetInt("Overwritten", 9);
    for (const auto& [key, value] : strings) {
      store->SetString(key, value);
    }
    for (const auto& [key, value] : ints) {
      store->SetInt(key, value);
    }
  }
  for (int reopen = 0; reopen < 2; ++reopen) {
    auto store = PreferenceStore::Open(file);
    for (const auto& [key, value] : strings) {
      EXPECT_EQ(store->GetString(key, "missing"), value) << key;
      EXPECT_EQ(store->GetInt(key, -7), -7) << key;
    }
    for (const auto& [key, value] : ints) {
      EXPECT_EQ(store->GetInt(key, -7), value) << key;
      EXPECT_EQ(store->GetString(key, "not text"), "not text") << key;
    }
    EXPECT_EQ(store->GetInt("Overwritten", 0), 9);
    EXPECT_EQ(store->Entries().size(), strings.size() + ints.size() + 1);
  }
  // A good store is used in place: no log line and nothing moved.
  EXPECT_TRUE(log.Lines().empty());
  for (const auto& entry : fs::directory_iterator(file.parent_path())) {
    EXPECT_EQ(entry.path().filename().string().find("damaged"), std::string::npos) << entry.path();
  }
}

TEST_F(PreferenceStoreTest, SetIsOnDiskWhenItReturns) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto store = PreferenceStore::Open(file);
    store->SetString("Audio", "Off");
    store->SetInt("LastPlayingUnit", 4);
    // SIGKILL cannot be caught, so no destructor runs and the store is not closed. What the parent
    // reads must have been written by the time each set returned.
    raise(SIGKILL);
    _exit(1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // Shows that the child got as far as the kill and did not end early in some other way.
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  // The child never closed the store, so the values live only in the write-ahead log.
  EXPECT_TRUE(fs::exists(file.string() + "-wal"));

  auto store = PreferenceStore::Open(file);
  EXPECT_EQ(store->GetString("Audio", "On"), "Off");
  EXPECT_EQ(store->GetInt("LastPlayingUnit", 1), 4);
  EXPECT_TRUE(log.Lines().empty());
  EXPECT_TRUE(MovedFiles().empty());
}

TEST_F(PreferenceStoreTest, DamagedFileIsMovedAsideWithItsCompanionsAndAFreshStoreStarts) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> damage;
  };
  const std::vector<Case> cases = {
      {"garbage bytes",
       [](const fs::path& file) {
         WriteBytes(file, Garbage(5000, 1));
         WriteBytes(file.string() + "-wal", Garbage(300, 2));
         WriteBytes(file.string() + "-shm", Garbage(300, 3));
       }},
      {"truncated store",
       [](const fs::path& file) {
         WriteLargeStore(file);
         fs::resize_file(file, fs::file_size(file) / 2);
       }},
      {"overwritten page",
       [](const fs::path& file) {
         WriteLargeStore(file);
         std::string bytes = ReadBytes(file);
         bytes.replace(2 * 4096, 4096, Garbage(4096, 4));
         WriteBytes(file, bytes);
       }},
      {"another program's database",
       [](const fs::path& file) {
         sqlite3* other = nullptr;
         ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
         ASSERT_EQ(sqlite3_exec(other,
                                "CREATE TABLE scores (name TEXT, points INTEGER); "
                                "INSERT INTO scores VALUES ('a', 1)",
                                nullptr, nullptr, nullptr),
                   SQLITE_OK);
         sqlite3_close(other);
       }},
  };
  for (const Case& damaged : cases) {
    SCOPED_TRACE(damaged.name);
    TearDown();
    SetUp();
    damaged.damage(file);
    std::vector<std::pair<std::string, std::string>> before;  // suffix, bytes
    for (const char* suffix : {"", "-wal", "-shm"}) {
      if (fs::exists(file.string() + suffix)) {
        before.emplace_back(suffix, ReadBytes(file.string() + suffix));
      }
    }
    log.Clear();

    {
      auto store = PreferenceStore::Open(file);
      ASSERT_TRUE(store->IsPersistent());
      EXPECT_FALSE(store->HasKey("key1"));
      store->SetString("Audio", "On");
    }

    const std::vector<fs::path> moved = MovedFiles();
    ASSERT_EQ(moved.size(), 1u);
    for (const auto& [suffix, bytes] : before) {
      const fs::path movedFile = moved.front().string() + suffix;
      // The -shm file is only an index SQLite rebuilds from the WAL, so only its move matters.
      if (suffix == "-shm"s) {
        EXPECT_TRUE(fs::exists(movedFile));
      } else {
        EXPECT_TRUE(ReadBytes(movedFile) == bytes) << "not moved unchanged: " << movedFile;
      }
    }
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines().front().find(file.string()), std::string::npos) << log.Lines().front();
    EXPECT_NE(log.Lines().front().find(moved.front().string()), std::string::npos) << log.Lines().front();

    auto reopened = PreferenceStore::Open(file);
    EXPECT_EQ(reopened->GetString("Audio", "Off"), "On");
    EXPECT_EQ(log.Lines().size(), 1u);
  }
}

TEST_F(PreferenceStoreTest, LaterDamageNeverOverwritesAnEarlierMovedFile) {
  const std::string first = Garbage(2000, 5);
  const std::string second = Garbage(2000, 6);
  WriteBytes(file, first);
  // The returned store is destroyed at the end of the statement, so it is closed before the next
  // write. Both moves can fall in the same second, where the time in the name is equal and the
  // number at the end must tell them apart.
  PreferenceStore::Open(file);
  WriteBytes(file, second);
  PreferenceStore::Open(file);

  const std::vector<fs::path> moved = MovedFiles();
  ASSERT_EQ(moved.size(), 2u);
  std::vector<std::string> contents = {ReadBytes(moved[0]), ReadBytes(moved[1])};
  // Both lists are sorted because it matters that both contents survive, not which name each one
  // got.
  std::sort(contents.begin(), contents.end());
  std::vector<std::string> expected = {first, second};
  std::sort(expected.begin(), expected.end());
  EXPECT_TRUE(contents == expected);
  EXPECT_EQ(log.Lines().size(), 2u);
}

TEST_F(PreferenceStoreTest, EmptyFileBecomesAStoreWithoutBeingMoved) {
  // SQLite treats a file of zero bytes as an empty database, so this is not damage.
  WriteBytes(file, "");
  auto store = PreferenceStore::Open(file);
  EXPECT_TRUE(store->IsPersistent());
  store->SetInt("LastGameUnit", 2);
  EXPECT_TRUE(MovedFiles().empty());
  EXPECT_TRUE(log.Lines().empty());
}

TEST_F(PreferenceStoreTest, EntriesAreSortedByKeyWithValuesAsText) {
  auto store = PreferenceStore::Open(file);
  store->SetString("b", "2");
  store->SetInt("a", 10);
  store->SetString("C", "x");
  store->SetInt("aa", -3);
  // The order is by bytes: capital C comes before a, and a before the longer aa. Integers appear
  // as text, so 10 reads "10".
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"C", "x"}, {"a", "10"}, {"aa", "-3"}, {"b", "2"}};
  EXPECT_EQ(store->Entries(), expected);
  // Closes the store first, so the same list has to come from the file.
  store.reset();
  EXPECT_EQ(PreferenceStore::Open(file)->Entries(), expected);
}

TEST_F(PreferenceStoreTest, UnusableLocationKeepsValuesInMemory) {
  WriteBytes(folder / "plain-file", "not a folder");
  fs::create_directory(folder / "a-folder");
  // The first target needs a folder where a plain file stands, the second names a folder where the
  // file should be.
  for (const fs::path& target : {folder / "plain-file" / "tovik" / "preferences.db", folder / "a-folder"}) {
    SCOPED_TRACE(target.string());
    log.Clear();
    auto store = PreferenceStore::Open(target);
    ASSERT_NE(store, nullptr);
    EXPECT_FALSE(store->IsPersistent());
    // Path still gives the requested location, although nothing is stored there.
    EXPECT_EQ(store->Path(), target);
    store->SetString("SubTitles", "Off");
    EXPECT_EQ(store->GetString("SubTitles", "On"), "Off");
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines().front().find(target.string()), std::string::npos) << log.Lines().front();
  }
  // What was in the way is left alone.
  EXPECT_EQ(ReadBytes(folder / "plain-file"), "not a folder");
  EXPECT_TRUE(fs::is_directory(folder / "a-folder"));
  // Shows that the failed attempt left no companion file behind in the folder.
  EXPECT_TRUE(fs::is_empty(folder / "a-folder"));
}

// Saves one environment variable and puts it back at the end of the scope, so the test can change
// it without affecting later tests. The optional keeps an unset variable apart from one set to
// empty text.
class EnvironmentGuard {
 public:
  explicit EnvironmentGuard(const char* name) : name(name) {
    if (const char* value = std::getenv(name)) {
      saved = value;
    }
  }
  ~EnvironmentGuard() { saved ? setenv(name, saved->c_str(), 1) : unsetenv(name); }
  // Null removes the variable, while "" leaves it set but empty; the test below uses both.
  void Set(const char* value) const { value ? setenv(name, value, 1) : unsetenv(name); }

 private:
  // Only the pointer is kept, so the name must outlive the guard, as a string literal does.
  const char* name;
  std::optional<std::string> saved;
};

TEST(PreferenceStoreDefaultPath, FollowsXdgDataHomeThenHome) {
  const EnvironmentGuard xdg("XDG_DATA_HOME");
  const EnvironmentGuard home("HOME");
  home.Set("/home/child");
  // XDG_DATA_HOME counts only as an absolute path; unset, empty and relative values fall back to
  // the folder under HOME.
  const struct {
    const char* xdgValue;
    const char* expected;
  } cases[] = {
      {"/data/xdg", "/data/xdg/tovik/preferences.db"},
      {nullptr, "/home/child/.local/share/tovik/preferences.db"},
      {"", "/home/child/.local/share/tovik/preferences.db"},
      {"relative/data", "/home/child/.local/share/tovik/preferences.db"},
  };
  for (const auto& entry : cases) {
    xdg.Set(entry.xdgValue);
    EXPECT_EQ(PreferenceStore::DefaultPath(), fs::path(entry.expected)) << (entry.xdgValue ? entry.xdgValue : "unset");
  }
}

}  // namespace
}  // namespace tovik

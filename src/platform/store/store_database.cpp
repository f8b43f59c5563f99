#include "platform/store/store_database.h"

#include <sqlite3.h>

#include <cctype>
#include <vector>

#include "platform/log/log.h"

namespace tovik {
namespace {

// Marks the file as ours, so another program's database at this path is never taken for a store.
constexpr const char* kApplicationId = "1414941520";  // "TVKP"
constexpr const char* kSetApplicationId = "PRAGMA application_id = 1414941520";

// STRICT keeps "12" a string and 12 an integer; SQLite stores this text verbatim, so comparing it
// checks the whole table shape at once.
constexpr const char* kSchema =
    "CREATE TABLE preferences (key TEXT PRIMARY KEY NOT NULL, value ANY NOT NULL "
    "CHECK (typeof(value) IN ('text', 'integer'))) STRICT, WITHOUT ROWID";

constexpr const char* kUpsert =
    "INSERT INTO preferences (key, value) VALUES (?1, ?2) "
    "ON CONFLICT (key) DO UPDATE SET value = excluded.value";

// When each value was set, so that a change an earlier run could not write never replaces one
// set after it. A table of its own: a store made before it, or by a run that knows nothing of
// it, stays a store.
constexpr const char* kTimesSchema =
    "CREATE TABLE IF NOT EXISTS written (key TEXT PRIMARY KEY NOT NULL, at INTEGER NOT NULL) STRICT, WITHOUT ROWID";
constexpr const char* kTimesUpsert =
    "INSERT INTO written (key, at) VALUES (?1, ?2) ON CONFLICT (key) DO UPDATE SET at = excluded.at";

// Opening happens before the first frame and may wait for another process's write; a write is
// made from a child's tap and must never freeze the screen: it waits a few milliseconds, and a
// write that still finds the store locked is kept and tried again later.
constexpr int kOpenWaitMs = 2000;
constexpr int kWriteWaitMs = 4;

struct StatementFinalizer {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

struct ConnectionCloser {
  void operator()(sqlite3* connection) const { sqlite3_close_v2(connection); }
};
using Connection = std::unique_ptr<sqlite3, ConnectionCloser>;

bool IsDamage(int code) {
  const int primary = code & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

std::string ColumnText(sqlite3_stmt* statement, int column) {
  const unsigned char* text = sqlite3_column_text(statement, column);
  const int size = sqlite3_column_bytes(statement, column);
  return text ? std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(size)) : std::string();
}

// Runs one statement without parameters and keeps the first column of every row as text.
int Query(sqlite3* connection, const char* sql, std::vector<std::string>& rows) {
  rows.clear();
  sqlite3_stmt* raw = nullptr;
  int code = sqlite3_prepare_v2(connection, sql, -1, &raw, nullptr);
  Statement statement(raw);
  if (code != SQLITE_OK) {
    return code;
  }
  while ((code = sqlite3_step(raw)) == SQLITE_ROW) {
    rows.push_back(ColumnText(raw, 0));
  }
  return code == SQLITE_DONE ? SQLITE_OK : code;
}

StoreDatabase::Opened Failed(sqlite3* connection, int code, const std::string& step) {
  StoreDatabase::Opened opened;
  opened.status = IsDamage(code) ? StoreDatabase::OpenStatus::Damaged : StoreDatabase::OpenStatus::Unavailable;
  opened.problem = step + ": " + (connection ? sqlite3_errmsg(connection) : sqlite3_errstr(code));
  if (connection && IsDamage(code)) {
    // Leave the damaged file and its WAL exactly as found for whoever looks at them later.
    sqlite3_db_config(connection, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  }
  return opened;
}

StoreDatabase::Opened NotAStore(sqlite3* connection, const std::string& problem) {
  sqlite3_db_config(connection, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  StoreDatabase::Opened opened;
  opened.status = StoreDatabase::OpenStatus::Damaged;
  opened.problem = problem;
  return opened;
}

// An empty database becomes a store; the recount under the write lock keeps two processes from
// both creating it.
int CreateSchemaIfEmpty(sqlite3* connection) {
  std::vector<std::string> rows;
  int code = Query(connection, "BEGIN IMMEDIATE", rows);
  if (code != SQLITE_OK) {
    return code;
  }
  code = Query(connection, "SELECT count(*) FROM sqlite_schema", rows);
  if (code == SQLITE_OK && rows == std::vector<std::string>{"0"}) {
    code = Query(connection, kSchema, rows);
    if (code == SQLITE_OK) {
      code = Query(connection, kSetApplicationId, rows);
    }
  }
  if (code == SQLITE_OK) {
    return Query(connection, "COMMIT", rows);
  }
  Query(connection, "ROLLBACK", rows);
  return code;
}

// Ours when it carries our application id and exactly our table.
int IsStore(sqlite3* connection, bool& ours) {
  std::vector<std::string> rows;
  int code = Query(connection, "PRAGMA application_id", rows);
  if (code != SQLITE_OK) {
    return code;
  }
  ours = rows == std::vector<std::string>{kApplicationId};
  code = Query(connection, "SELECT sql FROM sqlite_schema WHERE type = 'table' AND name = 'preferences'", rows);
  ours = ours && rows == std::vector<std::string>{kSchema};
  return code;
}

int ReadValues(sqlite3* connection, PreferenceValues& values) {
  sqlite3_stmt* raw = nullptr;
  int code = sqlite3_prepare_v2(connection, "SELECT key, value FROM preferences", -1, &raw, nullptr);
  Statement select(raw);
  if (code != SQLITE_OK) {
    return code;
  }
  while ((code = sqlite3_step(raw)) == SQLITE_ROW) {
    std::string key = ColumnText(raw, 0);
    if (sqlite3_column_type(raw, 1) == SQLITE_INTEGER) {
      values.emplace(std::move(key), static_cast<std::int64_t>(sqlite3_column_int64(raw, 1)));
    } else {
      values.emplace(std::move(key), ColumnText(raw, 1));
    }
  }
  return code == SQLITE_DONE ? SQLITE_OK : code;
}

// A store from before the times were kept has none.
int ReadTimes(sqlite3* connection, PreferenceTimes& times) {
  std::vector<std::string> rows;
  int code = Query(connection, "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = 'written'", rows);
  if (code != SQLITE_OK || rows != std::vector<std::string>{"1"}) return code;
  sqlite3_stmt* raw = nullptr;
  code = sqlite3_prepare_v2(connection, "SELECT key, at FROM written", -1, &raw, nullptr);
  Statement select(raw);
  if (code != SQLITE_OK) return code;
  while ((code = sqlite3_step(raw)) == SQLITE_ROW) times.emplace(ColumnText(raw, 0), sqlite3_column_int64(raw, 1));
  return code == SQLITE_DONE ? SQLITE_OK : code;
}

// An empty view may carry a null pointer, which SQLite would bind as NULL rather than "".
int BindKey(sqlite3_stmt* statement, std::string_view key) {
  return sqlite3_bind_text64(statement, 1, key.empty() ? "" : key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
}

// A file name as the path of a "file:" address: every byte that could end or change it escaped.
std::string UriPath(const std::filesystem::path& file) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (const char c : std::filesystem::absolute(file).string()) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      out += c;
    } else {
      out += '%';
      out += hex[u >> 4];
      out += hex[u & 15];
    }
  }
  return out;
}

}  // namespace

StoreDatabase::StoreDatabase(sqlite3* connection, sqlite3_stmt* upsert)
    : connection(connection), upsert(upsert) {}

StoreDatabase::~StoreDatabase() {
  sqlite3_finalize(upsert);
  sqlite3_close_v2(connection);
}

StoreDatabase::Opened StoreDatabase::Open(const std::filesystem::path& file) {
  sqlite3* raw = nullptr;
  int code = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  Connection connection(raw);
  if (code != SQLITE_OK) {
    return Failed(raw, code, "open");
  }
  sqlite3_extended_result_codes(raw, 1);
  sqlite3_busy_timeout(raw, kOpenWaitMs);
  // A write-protected file opens read-only without an error; its writes would all fail.
  if (sqlite3_db_readonly(raw, "main") == 1) {
    Opened opened;
    opened.problem = "the file is read-only";
    return opened;
  }

  // Everything is checked before the first write, so a file that is not ours is moved aside exactly
  // as it was found. The first statement reads the header: garbage fails here with SQLITE_NOTADB.
  std::vector<std::string> rows;
  if ((code = Query(raw, "SELECT count(*) FROM sqlite_schema", rows)) != SQLITE_OK) {
    return Failed(raw, code, "schema");
  }
  const bool empty = rows == std::vector<std::string>{"0"};
  if ((code = Query(raw, "PRAGMA quick_check", rows)) != SQLITE_OK) {
    return Failed(raw, code, "quick_check");
  }
  if (rows != std::vector<std::string>{"ok"}) {
    return NotAStore(raw, "quick_check: " + (rows.empty() ? std::string("no result") : rows.front()));
  }
  bool ours = false;
  if (!empty) {
    if ((code = IsStore(raw, ours)) != SQLITE_OK) {
      return Failed(raw, code, "schema");
    }
    if (!ours) {
      return NotAStore(raw, "not a preference store");
    }
  }

  if ((code = Query(raw, "PRAGMA journal_mode = WAL", rows)) != SQLITE_OK) {
    return Failed(raw, code, "journal mode");
  }
  if (rows != std::vector<std::string>{"wal"}) {
    // With a rollback journal and synchronous=FULL every write is still durable, only slower.
    Log("Preference store " + file.string() + " stays in journal mode " +
        (rows.empty() ? std::string("unknown") : rows.front()) + " instead of WAL");
  }
  if ((code = Query(raw, "PRAGMA synchronous = FULL", rows)) != SQLITE_OK) {
    return Failed(raw, code, "synchronous");
  }
  if (empty) {
    if ((code = CreateSchemaIfEmpty(raw)) != SQLITE_OK) {
      return Failed(raw, code, "create");
    }
    // Another process may have filled the file between the count and the write lock.
    if ((code = IsStore(raw, ours)) != SQLITE_OK) {
      return Failed(raw, code, "schema");
    }
    if (!ours) {
      return NotAStore(raw, "not a preference store");
    }
  }

  // Made by the first write instead when another process holds the store now: not waited for.
  sqlite3_busy_timeout(raw, 0);
  Query(raw, kTimesSchema, rows);
  sqlite3_busy_timeout(raw, kOpenWaitMs);
  Opened opened;
  if ((code = ReadValues(raw, opened.values)) != SQLITE_OK || (code = ReadTimes(raw, opened.times)) != SQLITE_OK) {
    return Failed(raw, code, "read");
  }

  sqlite3_stmt* rawUpsert = nullptr;
  if ((code = sqlite3_prepare_v2(raw, kUpsert, -1, &rawUpsert, nullptr)) != SQLITE_OK) {
    return Failed(raw, code, "prepare");
  }
  sqlite3_busy_timeout(raw, kWriteWaitMs);
  opened.status = OpenStatus::Ready;
  opened.database.reset(new StoreDatabase(connection.release(), rawUpsert));
  return opened;
}

StoreDatabase::Opened StoreDatabase::Read(const std::filesystem::path& file) {
  // Read-only first; a WAL store in a folder that cannot hold its index file only opens as an
  // unchanging snapshot.
  int code = SQLITE_OK;
  for (const char* mode : {"mode=ro", "immutable=1"}) {
    sqlite3* raw = nullptr;
    const std::string uri = "file:" + UriPath(file) + "?" + mode;
    code = sqlite3_open_v2(uri.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    Connection connection(raw);
    if (code != SQLITE_OK) {
      continue;
    }
    sqlite3_extended_result_codes(raw, 1);
    sqlite3_busy_timeout(raw, kOpenWaitMs);
    std::vector<std::string> rows;
    if ((code = Query(raw, "PRAGMA quick_check", rows)) != SQLITE_OK) {
      if (IsDamage(code)) return Failed(raw, code, "quick_check");
      continue;
    }
    if (rows != std::vector<std::string>{"ok"}) return NotAStore(raw, "quick_check: not ok");
    bool ours = false;
    if ((code = IsStore(raw, ours)) != SQLITE_OK) return Failed(raw, code, "schema");
    if (!ours) return NotAStore(raw, "not a preference store");
    Opened opened;
    if ((code = ReadValues(raw, opened.values)) != SQLITE_OK || (code = ReadTimes(raw, opened.times)) != SQLITE_OK)
      return Failed(raw, code, "read");
    opened.status = OpenStatus::Ready;
    return opened;
  }
  return Failed(nullptr, code, "read-only open");
}

void StoreDatabase::SetWait(int milliseconds) { sqlite3_busy_timeout(connection, milliseconds); }

std::optional<std::string> StoreDatabase::Write(std::string_view key, const PreferenceValue& value, std::int64_t setAt) {
  // The value and its time go in one transaction: one durable commit, and never one without the other.
  std::vector<std::string> rows;
  int code = Query(connection, "BEGIN IMMEDIATE", rows);
  if (code == SQLITE_OK) code = Query(connection, kTimesSchema, rows);
  if (code == SQLITE_OK) code = BindKey(upsert, key);
  if (code == SQLITE_OK) {
    if (const auto* text = std::get_if<std::string>(&value)) {
      code = sqlite3_bind_text64(upsert, 2, text->c_str(), text->size(), SQLITE_STATIC, SQLITE_UTF8);
    } else {
      code = sqlite3_bind_int64(upsert, 2, std::get<std::int64_t>(value));
    }
  }
  if (code == SQLITE_OK && (code = sqlite3_step(upsert)) == SQLITE_DONE) code = SQLITE_OK;
  sqlite3_reset(upsert);
  sqlite3_clear_bindings(upsert);
  if (code == SQLITE_OK) {
    sqlite3_stmt* raw = nullptr;
    code = sqlite3_prepare_v2(connection, kTimesUpsert, -1, &raw, nullptr);
    Statement times(raw);
    if (code == SQLITE_OK) code = BindKey(raw, key);
    if (code == SQLITE_OK) code = sqlite3_bind_int64(raw, 2, setAt);
    if (code == SQLITE_OK && (code = sqlite3_step(raw)) == SQLITE_DONE) code = SQLITE_OK;
  }
  if (code == SQLITE_OK) code = Query(connection, "COMMIT", rows);
  if (code == SQLITE_OK) return std::nullopt;
  std::string error = sqlite3_errmsg(connection);
  if (!sqlite3_get_autocommit(connection)) Query(connection, "ROLLBACK", rows);
  return error;
}

}  // namespace tovik

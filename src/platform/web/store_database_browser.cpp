// The preference store of the browser build: the page's local storage, which the browser keeps
// across reloads and restarts and writes as each value is set, so a set value is kept when the
// call returns. Values keep their kind: "s" before a text, "i" before an integer.
#include <emscripten.h>

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "platform/store/store_database.h"

// Null when the storage works, else why not (to be freed by the caller).
EM_JS(char*, tovik_storage_problem, (), {
  try {
    const probe = 'tovik.probe';
    localStorage.setItem(probe, '1');
    localStorage.removeItem(probe);
    return 0;
  } catch (e) {
    return allocateUTF8('the browser keeps nothing for this page: ' + (e && e.name ? e.name + ': ' + e.message : e));
  }
});
// Every kept value under the prefix, as a JSON object (to be freed by the caller).
EM_JS(char*, tovik_storage_read, (const char* prefix), {
  const p = UTF8ToString(prefix);
  const all = {};
  for (let i = 0; i < localStorage.length; ++i) {
    const k = localStorage.key(i);
    if (k.startsWith(p)) all[k.substring(p.length)] = localStorage.getItem(k);
  }
  return allocateUTF8(JSON.stringify(all));
});
EM_JS(char*, tovik_storage_write, (const char* key, const char* value), {
  try {
    localStorage.setItem(UTF8ToString(key), UTF8ToString(value));
    return 0;
  } catch (e) {
    return allocateUTF8(e && e.name ? e.name + ': ' + e.message : String(e));
  }
});

namespace tovik {

namespace {

constexpr const char* kPrefix = "tovik.pref.";

std::string Take(char* text) {
  std::string s = text ? text : "";
  std::free(text);
  return s;
}

}  // namespace

StoreDatabase::Opened StoreDatabase::Open(const std::filesystem::path& /*file*/) {
  Opened opened;
  if (char* problem = tovik_storage_problem()) {
    opened.problem = Take(problem);
    return opened;
  }
  const auto all = nlohmann::json::parse(Take(tovik_storage_read(kPrefix)), nullptr, false);
  if (all.is_object()) {
    for (const auto& [key, item] : all.items()) {
      const std::string text = item.is_string() ? item.get<std::string>() : "";
      if (text.starts_with("s")) {
        opened.values.insert_or_assign(key, text.substr(1));
      } else if (text.starts_with("i")) {
        char* end = nullptr;
        const long long number = std::strtoll(text.c_str() + 1, &end, 10);
        if (end && *end == '\0' && text.size() > 1) opened.values.insert_or_assign(key, static_cast<std::int64_t>(number));
      }
      // Anything else is not ours: it is left as it is and not read.
    }
  }
  opened.status = OpenStatus::Ready;
  opened.database.reset(new StoreDatabase(nullptr, nullptr));
  return opened;
}

StoreDatabase::Opened StoreDatabase::Read(const std::filesystem::path& file) {
  Opened opened = Open(file);
  opened.database.reset();
  return opened;
}

StoreDatabase::StoreDatabase(sqlite3* c, sqlite3_stmt* u) : connection(c), upsert(u) {}
StoreDatabase::~StoreDatabase() = default;

// Local storage keeps no times: a page has no lock to leave changes waiting behind.
std::optional<std::string> StoreDatabase::Write(std::string_view key, const PreferenceValue& value, std::int64_t /*setAt*/) {
  const std::string text = std::holds_alternative<std::string>(value) ? "s" + std::get<std::string>(value)
                                                                      : "i" + std::to_string(std::get<std::int64_t>(value));
  if (char* problem = tovik_storage_write((kPrefix + std::string(key)).c_str(), text.c_str())) return Take(problem);
  return std::nullopt;
}

// Local storage has no lock to wait for.
void StoreDatabase::SetWait(int /*milliseconds*/) {}

}  // namespace tovik

#include "platform/ui/translation.h"

#include <SDL.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tovik {

namespace fs = std::filesystem;

namespace {
constexpr const char* kDomain = "tovik";

struct Catalogue {
  std::string language;
  std::unordered_map<std::string, std::string> texts;
};
Catalogue& Current() {
  static Catalogue c;
  return c;
}

// The languages the desktop asks for, most wanted first, as gettext reads them: none under the
// plain C or POSIX locale; else LANGUAGE's list, else the locale's own language.
std::vector<std::string> AskedLanguages() {
  std::string locale;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
    if (const char* v = std::getenv(name); v && *v) {
      locale = v;
      break;
    }
  if (locale.empty() || locale == "C" || locale == "POSIX") return {};
  std::string list = locale;
  if (const char* v = std::getenv("LANGUAGE"); v && *v) list = v;
  std::vector<std::string> out;
  size_t from = 0;
  while (from <= list.size()) {
    const size_t to = std::min(list.find(':', from), list.size());
    std::string_view entry(list.data() + from, to - from);
    entry = entry.substr(0, entry.find_first_of(".@"));  // "fr_FR.UTF-8@euro" is fr_FR
    if (!entry.empty() && entry != "C" && entry != "POSIX") {
      out.emplace_back(entry);
      // A country's catalogue first, then the language's: de_AT, then de.
      if (const auto bar = entry.find('_'); bar != std::string_view::npos) out.emplace_back(entry.substr(0, bar));
    }
    from = to + 1;
  }
  return out;
}

uint32_t Word(const std::string& b, size_t at, bool swap) {
  uint32_t v = 0;
  std::memcpy(&v, b.data() + at, 4);
  return swap ? __builtin_bswap32(v) : v;
}

// A compiled catalogue (msgfmt's .mo file): its original and translated texts. Anything damaged
// gives no catalogue at all, so the texts stay English rather than wrong.
bool ReadCatalogue(const fs::path& file, std::unordered_map<std::string, std::string>& texts) {
  std::ifstream in(file, std::ios::binary);
  const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (b.size() < 28) return false;
  uint32_t magic = 0;
  std::memcpy(&magic, b.data(), 4);
  const bool swap = magic == 0xde120495;
  if (!swap && magic != 0x950412de) return false;
  const uint32_t count = Word(b, 8, swap), originals = Word(b, 12, swap), translations = Word(b, 16, swap);
  auto text = [&](uint32_t table, uint32_t i, std::string& out) {
    const uint64_t entry = table + 8ull * i;
    if (entry + 8 > b.size()) return false;
    const uint32_t length = Word(b, entry, swap), offset = Word(b, entry + 4, swap);
    if (uint64_t{offset} + length >= b.size()) return false;
    out.assign(b.data() + offset, length);
    return true;
  };
  for (uint32_t i = 0; i < count; ++i) {
    std::string original, translated;
    if (!text(originals, i, original) || !text(translations, i, translated)) return false;
    // Plural forms and contexts follow a NUL or an EOT; the app has none, so only the singular counts.
    if (original.empty() || original.find('\4') != std::string::npos) continue;
    texts[original.substr(0, original.find('\0'))] = translated.substr(0, translated.find('\0'));
  }
  return true;
}
}  // namespace

void StartTranslations(const fs::path& localeDir) {
  Catalogue& c = Current();
  c = {};
  for (const std::string& language : AskedLanguages()) {
    if (language == "en" || language.starts_with("en_")) return;  // the texts' own language
    const fs::path file = localeDir / language / "LC_MESSAGES" / (std::string(kDomain) + ".mo");
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) continue;
    std::unordered_map<std::string, std::string> texts;
    if (!ReadCatalogue(file, texts)) continue;
    c.language = language;
    c.texts = std::move(texts);
    return;
  }
}

fs::path DefaultLocaleDir() {
  std::error_code ec;
  if (char* base = SDL_GetBasePath()) {
    fs::path installed = fs::path(base) / ".." / "share" / "locale";
    SDL_free(base);
    if (fs::exists(installed / "fr" / "LC_MESSAGES" / "tovik.mo", ec)) return fs::weakly_canonical(installed, ec);
  }
  if (*TOVIK_BUILD_LOCALE_DIR) return TOVIK_BUILD_LOCALE_DIR;
  return TOVIK_INSTALLED_LOCALE_DIR;
}

std::string Translate(const std::string& english) {
  const auto& texts = Current().texts;
  const auto it = texts.find(english);
  return it == texts.end() || it->second.empty() ? english : it->second;
}

std::string TranslationLanguage() { return Current().language; }

}  // namespace tovik

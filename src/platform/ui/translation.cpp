#include "platform/ui/translation.h"

#include <SDL.h>
#include <libintl.h>

#include <clocale>
#include <cstdlib>
#include <string_view>

namespace tovik {

namespace fs = std::filesystem;

namespace {
constexpr const char* kDomain = "tovik";
bool started = false;

// The desktop's language as the environment names it, for a machine where that locale was never
// generated: "fr_FR.UTF-8" gives "fr_FR".
std::string LanguageFromEnvironment() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(name);
    if (v == nullptr || *v == '\0') continue;
    std::string_view s(v);
    s = s.substr(0, s.find_first_of(".@"));
    if (s == "C" || s == "POSIX") return {};
    return std::string(s);
  }
  return {};
}
}  // namespace

void StartTranslations(const fs::path& localeDir) {
  // Messages only: numbers and case must stay as the scene files and the store write them.
  if (std::setlocale(LC_MESSAGES, "") == nullptr) {
    // The locale is not generated here; gettext still follows LANGUAGE under C.UTF-8.
    const std::string language = LanguageFromEnvironment();
    const char* asked = std::getenv("LANGUAGE");
    if (!language.empty() && (asked == nullptr || *asked == '\0')) setenv("LANGUAGE", language.c_str(), 1);
    std::setlocale(LC_MESSAGES, "C.UTF-8");
  }
  bindtextdomain(kDomain, localeDir.c_str());
  bind_textdomain_codeset(kDomain, "UTF-8");
  started = true;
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
  if (!started || english.empty()) return english;
  return dgettext(kDomain, english.c_str());
}

std::string TranslationLanguage() {
  if (!started) return {};
  // The chosen catalogue's header is the translation of the empty text.
  const std::string_view header = dgettext(kDomain, "");
  const auto at = header.find("Language: ");
  if (at == std::string_view::npos) return {};
  const auto from = at + 10;
  return std::string(header.substr(from, header.find('\n', from) - from));
}

}  // namespace tovik

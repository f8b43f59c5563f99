#pragma once

#include <filesystem>
#include <string>

namespace tovik {

// The parents' texts (settings, the grown-ups' gate, the exit prompt, messages to a grown-up) in
// the desktop's language, from gettext's catalogues (po/, compiled by msgfmt), chosen as gettext
// chooses: LANGUAGE's list, else LC_ALL, LC_MESSAGES or LANG, none under the plain C locale. The
// catalogue is read here rather than through the C library, which since glibc 2.41 (Debian 13)
// ignores LANGUAGE wherever the desktop's locale was never generated. The child's texts, the
// words being learnt, stay English and never come here.

// Reads the catalogue of the desktop's language under `localeDir`
// (<dir>/<language>/LC_MESSAGES/tovik.mo). Before it, and where the desktop's language has no
// catalogue, every text is its English self.
void StartTranslations(const std::filesystem::path& localeDir);
// Where the catalogues are: beside the installed binary (<prefix>/share/locale), else this build's.
std::filesystem::path DefaultLocaleDir();
// `english` in the parent's language, or `english` itself where there is no translation.
std::string Translate(const std::string& english);
// The language the catalogue chosen is in ("fr", "zh_CN"); empty for English.
std::string TranslationLanguage();

}  // namespace tovik

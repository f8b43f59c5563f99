#include "media/subtitle_file.h"

#include <gtest/gtest.h>

#include <clocale>
#include <locale>
#include <string>
#include <vector>

namespace tovik {
namespace {

const std::string kHead = "<?xml version=\"1.0\"?>\n<!-- c -->\n<song>\n<lines>\n";
const std::string kTail = "</lines>\n</song>\n";

std::string File(const std::string& body) { return kHead + body + kTail; }

// texts and times run in parallel: entry i of one belongs to entry i of the other. Times stay as
// the raw text of the line, not as numbers.
struct Readable {
  const char* what;
  std::string file;
  std::vector<std::string> texts;
  std::vector<std::string> times;
};

TEST(SubtitleFileTest, ReadsEntriesAsThePackedFilesWriteThem) {
  const std::vector<Readable> cases = {
      {"only the envelope", kHead + kTail, {}, {}},
      {"envelope without a final line feed", kHead + "</lines>\n</song>\n", {}, {}},
      {"two lines", File("  <lyrics>Hop hop</lyrics>\n  <timing>1.5 2 3</timing>\n  <lyrics>Go</lyrics>\n  <timing>4 5</timing>\n"), {"Hop hop", "Go"}, {"1.5 2 3", "4 5"}},
      {"an entry of exactly 17 characters is empty", File("<lyrics></lyrics>\n<timing>2</timing>\n"), {""}, {"2"}},
      {"apostrophes decoded, other ampersand sequences kept",
       File("<lyrics>We&apos;re &amp; &apos &quot;here&quot;&apos;</lyrics>\n<timing>1 2 3 4</timing>\n"),
       {"We're &amp; &apos &quot;here&quot;'"},
       {"1 2 3 4"}},
      {"tabs and CR LF", File("\t\t<lyrics>Clap</lyrics>\r\n\t<timing>0.25</timing>\t\r\n"), {"Clap"}, {"0.25"}},
      {"other Unicode white space", File("\u00a0\u3000<lyrics>Clap</lyrics>\u2028\n\u2003<timing>0.25</timing>\u0085\n"), {"Clap"}, {"0.25"}},
      {"white space inside the markers is kept", File("<lyrics> Hi</lyrics>\n<timing>1 2</timing>\n"), {" Hi"}, {"1 2"}},
      {"more times than words", File("<lyrics>Jump</lyrics>\n<timing>1 2 3.5</timing>\n"), {"Jump"}, {"1 2 3.5"}},
      {"two spaces make an empty word with a time of its own", File("<lyrics>a  b</lyrics>\n<timing>1 2 3</timing>\n"), {"a  b"}, {"1 2 3"}},
  };
  for (const Readable& c : cases) {
    SCOPED_TRACE(c.what);
    SubtitleFile f;
    std::string error;
    ASSERT_TRUE(ReadSubtitleFile(c.file, f, error)) << error;
    EXPECT_EQ(f.texts, c.texts);
    EXPECT_EQ(f.times, c.times);
  }
}

// The second marker case is 16 characters long, one short of the 17 that both markers need. "1  2"
// splits into "1", "" and "2", and the empty part is refused although one time would be enough for
// the one word.
TEST(SubtitleFileTest, RefusesMalformedFilesWithTheReason) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"<?xml?>\n<song>\n</song>\n", "envelope"},
      {"", "envelope"},
      {File("<lyrics>Hop</ly\n<timing>1</timing>\n"), "shorter than its markers"},
      {File("<lyrics></lyrics\n<timing>1</timing>\n"), "shorter than its markers"},
      {File("  <lyrics>Hop</lyrics>\n"), "no times"},
      {File("<lyrics>Hop hop</lyrics>\n<timing>1</timing>\n"), "2 words but 1 times"},
      {File("<lyrics>Hop</lyrics>\n<timing>1,5</timing>\n"), "\"1,5\""},
      {File("<lyrics>Hop</lyrics>\n<timing>one</timing>\n"), "\"one\""},
      {File("<lyrics>Hop</lyrics>\n<timing>1  2</timing>\n"), "\"\""},
      {File("<lyrics>Hop</lyrics>\n<timing>nan</timing>\n"), "\"nan\""},
      {File("<lyrics>Hop</lyrics>\n<timing>2s</timing>\n"), "\"2s\""},
      {File("<lyrics></lyrics>\n<timing></timing>\n"), "\"\""},
  };
  for (const auto& [file, reason] : cases) {
    SCOPED_TRACE(file);
    SubtitleFile f;
    std::string error;
    EXPECT_FALSE(ReadSubtitleFile(file, f, error));
    // Only a fragment of the message is matched, so its other wording may change freely.
    EXPECT_NE(error.find(reason), std::string::npos) << error;
  }
}

// A number format whose decimal separator is a comma, for the C++ streams.
struct CommaDecimals : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
};

// The loop keeps the first locale that is installed. C.UTF-8 itself uses a dot, so where only that
// one exists the comma comes from the stream facet alone.
TEST(SubtitleFileTest, TimesUseADotWhateverTheLocale) {
  // The C library's too, where such a locale is installed.
  for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "C.UTF-8"})
    if (std::setlocale(LC_ALL, name)) break;
  // The new locale owns the facet and deletes it with its last copy. The call returns the previous
  // global locale, which is kept for restoring.
  const std::locale before = std::locale::global(std::locale(std::locale::classic(), new CommaDecimals));
  EXPECT_EQ(ReadSeconds("2.5"), 2.5f);
  EXPECT_EQ(ReadSeconds("12"), 12.f);
  EXPECT_EQ(ReadSeconds("-0.5"), -0.5f);
  EXPECT_FALSE(ReadSeconds("2,5"));
  EXPECT_FALSE(ReadSeconds(" 2"));
  EXPECT_FALSE(ReadSeconds(""));
  // Locales are process-wide and would leak into later tests. The checks above are EXPECT, not
  // ASSERT, so a failure still reaches these two lines.
  std::locale::global(before);
  std::setlocale(LC_ALL, "C");
}

TEST(SubtitleFileTest, TrimsOnlyWhiteSpaceAtTheEnds) {
  EXPECT_EQ(TrimWhiteSpace(" \t\r\n\v\f x y \u00a0\u202f\u205f"), "x y");
  EXPECT_EQ(TrimWhiteSpace("\u200bx"), "\u200bx");  // a zero-width space is not white space
  EXPECT_EQ(TrimWhiteSpace("\u3000\u1680"), "");
  // In UTF-8 both the accented letter and U+2029 end in the byte A9, so trimming byte by byte
  // would damage the letter.
  EXPECT_EQ(TrimWhiteSpace("caf\u00e9\u2029"), "caf\u00e9");
  // Each space separates, so n spaces give n + 1 parts, and an empty string gives one empty part.
  EXPECT_EQ(SplitAtSpaces("a  b"), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(SplitAtSpaces(""), (std::vector<std::string>{""}));
}

}  // namespace
}  // namespace tovik

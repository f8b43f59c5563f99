#include "media/subtitle_file.h"

#include <cmath>

#include "platform/core/numbers.h"

namespace tovik {

namespace {

constexpr size_t kHeadPieces = 4, kTailPieces = 3;
constexpr size_t kOpenMarker = 8, kCloseMarker = 9;

// Length in bytes of the UTF-8 character starting at s[i]; a stray byte counts as one.
size_t CharLength(std::string_view s, size_t i) {
  const auto b = static_cast<unsigned char>(s[i]);
  size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2
                        : (b >> 4) == 0xE   ? 3
                        : (b >> 3) == 0x1E  ? 4
                                            : 1;
  if (i + n > s.size()) return 1;
  for (size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
  return n;
}

// Takes one character as cut by CharStarts, never an empty view, since b(0) is read in every case.
// Bytes C2 A0 give 0x02 << 6 | 0x20 = 0xA0, the no-break space.
char32_t CodePoint(std::string_view c) {
  const auto b = [&](size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(c[k])); };
  switch (c.size()) {
    case 2: return (b(0) & 0x1F) << 6 | (b(1) & 0x3F);
    case 3: return (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
    case 4: return (b(0) & 0x07) << 18 | (b(1) & 0x3F) << 12 | (b(2) & 0x3F) << 6 | (b(3) & 0x3F);
    default: return b(0);
  }
}

bool IsWhiteSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The byte offsets at which each character of `s` starts.
std::vector<size_t> CharStarts(std::string_view s) {
  std::vector<size_t> starts;
  for (size_t i = 0; i < s.size(); i += CharLength(s, i)) starts.push_back(i);
  return starts;
}

std::string ReplaceAll(std::string s, std::string_view from, std::string_view to) {
  // The search goes on behind the inserted text, so a replacement is not itself replaced. `from`
  // must not be empty: it would match at every position and the loop would not end.
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
  return s;
}

}  // namespace

std::string TrimWhiteSpace(std::string_view s) {
  const std::vector<size_t> starts = CharStarts(s);
  auto charAt = [&](size_t k) {
    const size_t end = k + 1 < starts.size() ? starts[k + 1] : s.size();
    return s.substr(starts[k], end - starts[k]);
  };
  size_t first = 0, last = starts.size();
  while (first < last && IsWhiteSpace(CodePoint(charAt(first)))) ++first;
  while (last > first && IsWhiteSpace(CodePoint(charAt(last - 1)))) --last;
  // Empty or all-white text has to leave here, because starts[first] below may not exist.
  if (first == last) return {};
  const size_t end = last < starts.size() ? starts[last] : s.size();
  return std::string(s.substr(starts[first], end - starts[first]));
}

std::vector<std::string> SplitAtSpaces(std::string_view s) {
  std::vector<std::string> out;
  size_t from = 0;
  // n spaces give n + 1 pieces, so an empty text still gives one empty piece.
  for (size_t at = s.find(' '); at != std::string_view::npos; at = s.find(' ', from)) {
    out.emplace_back(s.substr(from, at - from));
    from = at + 1;
  }
  out.emplace_back(s.substr(from));
  return out;
}

std::optional<float> ReadSeconds(std::string_view token) {
  float value = 0;
  if (token.starts_with('+') || !ParseNumber(token, value)) return std::nullopt;
  return value;
}

bool ReadSubtitleFile(std::string_view text, SubtitleFile& out, std::string& error) {
  out = SubtitleFile{};
  size_t from = 0;
  for (size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', from)) {
    out.pieces.emplace_back(text.substr(from, at - from));
    from = at + 1;
  }
  out.pieces.emplace_back(text.substr(from));
  // Exactly 7 pieces pass: the file then holds no entries and reads as valid with empty lists. A
  // line feed at the very end makes one more, empty piece, which counts among the last three.
  if (out.pieces.size() < kHeadPieces + kTailPieces) {
    error = "only " + std::to_string(out.pieces.size()) + " lines, fewer than its envelope";
    return false;
  }
  for (size_t i = kHeadPieces; i + kTailPieces < out.pieces.size(); ++i) {
    // Trimming must come before the markers are counted: a CR left from a CRLF line end would take
    // the place of one of the nine closing characters.
    std::string entry = TrimWhiteSpace(ReplaceAll(out.pieces[i], "&apos;", "'"));
    const std::vector<size_t> starts = CharStarts(entry);
    if (starts.size() < kOpenMarker + kCloseMarker) {
      error = "line " + std::to_string(i + 1) + " is shorter than its markers";
      return false;
    }
    // With 20 characters the content runs from character 8 up to character 11, so three remain.
    // With exactly 17 both offsets are equal and the content is empty.
    const size_t begin = starts[kOpenMarker], end = starts[starts.size() - kCloseMarker];
    out.contents.push_back(entry.substr(begin, end - begin));
    out.entries.push_back(std::move(entry));
  }
  if (out.contents.size() % 2 != 0) {
    error = "the last line's words have no times";
    return false;
  }
  for (size_t k = 0; k < out.contents.size(); k += 2) {
    const size_t words = SplitAtSpaces(out.contents[k]).size();
    const std::vector<std::string> tokens = SplitAtSpaces(out.contents[k + 1]);
    const std::string where = "subtitle line " + std::to_string(k / 2 + 1);
    // Spare times are accepted, missing ones are not. Empty words count as one word and so still
    // need a time.
    if (tokens.size() < words) {
      error = where + " has " + std::to_string(words) + " words but " + std::to_string(tokens.size()) + " times";
      return false;
    }
    for (const std::string& t : tokens)
      if (!ReadSeconds(t)) {
        error = where + " has a time that is not a number: \"" + t + "\"";
        return false;
      }
    out.texts.push_back(out.contents[k]);
    out.times.push_back(out.contents[k + 1]);
  }
  return true;
}

}  // namespace tovik

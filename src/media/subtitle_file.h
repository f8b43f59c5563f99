#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovik {

// A song's subtitle file as the song controller reads it. The file is cut at every line feed;
// the first 4 and the last 3 pieces are a fixed envelope; every piece between is one entry,
// wrapped in an 8-character opening and a 9-character closing marker. Entries alternate: the
// words of a line, then the clip times (seconds) at which its words are reached.
struct SubtitleFile {
  std::vector<std::string> pieces;    // the text cut at every line feed
  std::vector<std::string> entries;   // the entry pieces, "&apos;" decoded, white space trimmed
  std::vector<std::string> contents;  // each entry without its markers
  std::vector<std::string> texts;     // the words of each line
  std::vector<std::string> times;     // the word times of each line
};

// Reads a subtitle file. False, with `error` saying what is wrong, when the file is malformed:
// then nothing of it is to be shown.
bool ReadSubtitleFile(std::string_view text, SubtitleFile& out, std::string& error);

// Cut at every single space; two spaces in a row give an empty piece.
std::vector<std::string> SplitAtSpaces(std::string_view s);

// A time token in seconds. The decimal separator is always a dot, whatever the device's locale.
std::optional<float> ReadSeconds(std::string_view token);

// Without the white space at both ends: every Unicode white-space character, CR included.
std::string TrimWhiteSpace(std::string_view s);

}  // namespace tovik

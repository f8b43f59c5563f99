// Any bytes as a song's subtitle file: read as lines, or refused with a reason, with no crash.
#include <string>
#include <string_view>

#include "media/subtitle_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tovik::SubtitleFile file;
  std::string error;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!tovik::ReadSubtitleFile(text, file, error)) return 0;
  if (file.texts.size() < file.times.size()) __builtin_trap();
  for (const std::string& times : file.times)
    for (const std::string& token : tovik::SplitAtSpaces(times)) (void)tovik::ReadSeconds(token);
  return 0;
}

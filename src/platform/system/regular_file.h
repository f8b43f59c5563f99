#pragma once

// Reading a whole file the content or the user names, bounded: what the app reads into memory is
// never larger than its kind allows, and never a FIFO, a device or a socket.

#include <cstddef>
#include <filesystem>
#include <string>

namespace tovik::system {

struct FileRead {
  enum class Status { Read,
                      Missing,
                      Refused };
  Status status = Status::Missing;
  std::string bytes;    // Read: the whole file
  std::string problem;  // Refused: why, as "is not a regular file" or "is larger than 4 MB"
};

// The whole of a regular file (links followed) of at most `maxBytes`. A folder, FIFO, device or
// socket is refused without a byte read, so nothing waits on a FIFO's writer or reads a device
// that never ends; so is a file that is, or grows while it is read, longer than `maxBytes`.
// Plain: checked by std::filesystem before it is opened.
FileRead ReadRegularFile(const std::filesystem::path& file, std::size_t maxBytes);

// Replaces `file` with `bytes` as one step: a reader (or a run killed meanwhile) finds the old
// file or the new one, never a part. Linux: written beside it, synced, renamed over it. False,
// with why in `problem`, when it could not be written.
bool ReplaceFile(const std::filesystem::path& file, const std::string& bytes, std::string& problem);

// "4 MB", "64 KB", "100 bytes": a bound as a message gives it.
inline std::string SizeText(std::size_t bytes) {
  if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MB";
  if (bytes >= (1u << 10) && bytes % (1u << 10) == 0) return std::to_string(bytes >> 10) + " KB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace tovik::system

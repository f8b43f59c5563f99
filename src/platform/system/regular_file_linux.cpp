#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/system/regular_file.h"

namespace tovik::system {

FileRead ReadRegularFile(const std::filesystem::path& file, std::size_t maxBytes) {
  FileRead r;
  // Not blocking: opening a FIFO for reading would otherwise wait for a writer.
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return r;
    r.status = FileRead::Status::Refused;
    r.problem = std::strerror(errno);
    return r;
  }
  struct stat st {};
  r.status = FileRead::Status::Refused;
  if (fstat(fd, &st) != 0) {
    r.problem = std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    r.problem = "is not a regular file";
  } else if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
    r.problem = "is larger than " + SizeText(maxBytes);
  } else {
    // One byte more than the bound is asked for, so a file that grew since fstat is caught too.
    r.bytes.resize(static_cast<std::size_t>(st.st_size) + 1);
    std::size_t got = 0;
    while (got <= maxBytes) {
      if (got == r.bytes.size()) r.bytes.resize(std::min(r.bytes.size() * 2, maxBytes + 1));
      const ssize_t n = read(fd, r.bytes.data() + got, r.bytes.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        r.problem = std::strerror(errno);
        break;
      }
      if (n == 0) {
        r.status = FileRead::Status::Read;
        break;
      }
      got += static_cast<std::size_t>(n);
    }
    if (r.status == FileRead::Status::Read) {
      r.bytes.resize(got);
    } else {
      if (r.problem.empty()) r.problem = "is larger than " + SizeText(maxBytes);
      r.bytes.clear();
    }
  }
  close(fd);
  return r;
}

bool ReplaceFile(const std::filesystem::path& file, const std::string& bytes, std::string& problem) {
  const std::string temporary = file.string() + ".new";
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return problem = std::strerror(errno), false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    done += static_cast<std::size_t>(n);
  }
  const bool written = done == bytes.size() && fsync(fd) == 0;
  if (!written) problem = std::strerror(errno);
  close(fd);
  if (!written || rename(temporary.c_str(), file.c_str()) != 0) {
    if (problem.empty()) problem = std::strerror(errno);
    unlink(temporary.c_str());
    return false;
  }
  // The rename itself is on disk once the folder is.
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
  if (const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return true;
}

}  // namespace tovik::system

#include <fstream>
#include <system_error>

#include "platform/system/regular_file.h"

namespace tovik::system {

FileRead ReadRegularFile(const std::filesystem::path& file, std::size_t maxBytes) {
  FileRead r;
  std::error_code ec;
  const auto status = std::filesystem::status(file, ec);
  if (status.type() == std::filesystem::file_type::not_found) return r;
  r.status = FileRead::Status::Refused;
  if (ec) return r.problem = ec.message(), r;
  if (status.type() != std::filesystem::file_type::regular) return r.problem = "is not a regular file", r;
  std::ifstream in(file, std::ios::binary);
  if (!in) return r.problem = "cannot be opened", r;
  char block[1 << 16];
  while (in.read(block, sizeof block) || in.gcount() > 0) {
    r.bytes.append(block, static_cast<std::size_t>(in.gcount()));
    if (r.bytes.size() > maxBytes) return r.bytes.clear(), r.problem = "is larger than " + SizeText(maxBytes), r;
  }
  if (in.bad()) return r.bytes.clear(), r.problem = "cannot be read", r;
  r.status = FileRead::Status::Read;
  return r;
}

bool ReplaceFile(const std::filesystem::path& file, const std::string& bytes, std::string& problem) {
  const std::filesystem::path temporary = file.string() + ".new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) return problem = "cannot be written", false;
  }
  std::error_code ec;
  std::filesystem::rename(temporary, file, ec);
  if (ec) std::filesystem::remove(temporary, ec);
  return ec ? (problem = ec.message(), false) : true;
}

}  // namespace tovik::system

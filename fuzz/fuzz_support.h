#pragma once

// What the fuzz targets share: a scratch folder of their own for the files they hand the app.

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace tovik::fuzz {

inline const std::filesystem::path& Scratch() {
  static const std::filesystem::path folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "tovik-fuzz-XXXXXX").string();
    return std::filesystem::path(mkdtemp(pattern.data()) ? pattern : "/tmp");
  }();
  return folder;
}

inline void WriteFile(const std::filesystem::path& file, const uint8_t* data, size_t size) {
  std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace tovik::fuzz

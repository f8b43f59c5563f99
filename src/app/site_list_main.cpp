// Lists the content for the browser build's site: every file with its size, which the page
// fetches by, and every clip with what its header says, which the app reads instead of the clip:
// the browser plays a clip from its address, so its file never comes into the app.
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/video/clip_decoding.h"
#include "platform/video/video_clip.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tovik_site_list CONTENT > files.json\n");
    return 2;
  }
  const fs::path root = argv[1];
  nlohmann::json files = nlohmann::json::object(), clips = nlohmann::json::object();
  std::error_code ec;
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const std::string relative = it->path().lexically_relative(root).generic_string();
    if (relative == "files.json") continue;
    files[relative] = it->file_size(ec);
    if (tovik::VideoClip::IsVideoFile(it->path())) {
      // A clip the app could not read is listed as one of no size, which its player reports.
      const tovik::ClipInfo info = tovik::ProbeClip(it->path());
      clips[relative] = info.readable ? nlohmann::json::array({info.width, info.height, info.duration})
                                      : nlohmann::json::array({0, 0, 0.0});
    }
  }
  if (ec) {
    std::fprintf(stderr, "tovik_site_list: cannot list %s: %s\n", root.c_str(), ec.message().c_str());
    return 1;
  }
  const std::string text = nlohmann::json{{"files", files}, {"clips", clips}}.dump();
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}

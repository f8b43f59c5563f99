// Picture decoding over the real content, from the file's bytes in memory to the RGBA32 surface a
// sprite keeps.
//   TOVIK_CONTENT=build/content build/bench/picture_bench
//   PngDecode/NAME        one picture of each kind: a background, a character, a word picture
//   PngDecode/AllContent  every PNG of the content, once each (what a run decodes at most)
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/pictures/png_decoder.h"

namespace {

namespace fs = std::filesystem;

fs::path ContentRoot() {
  const char* dir = std::getenv("TOVIK_CONTENT");
  return dir ? fs::path(dir) : fs::path(TOVIK_BUILD_CONTENT_DIR);
}

std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::vector<std::string> ContentPngs() {
  std::vector<fs::path> files;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(ContentRoot(), ec), end; !ec && it != end; it.increment(ec))
    if (it->path().extension() == ".png") files.push_back(it->path());
  std::sort(files.begin(), files.end());
  std::vector<std::string> out;
  for (const auto& f : files) out.push_back(ReadBytes(f));
  return out;
}

void DecodeAll(benchmark::State& state, const std::vector<std::string>* files) {
  int64_t pixels = 0;
  for (auto _ : state) {
    for (const auto& bytes : *files) {
      std::string error;
      SDL_Surface* s = tovik::DecodePng(bytes, error);
      if (!s) {
        state.SkipWithError(("a picture did not decode: " + error).c_str());
        return;
      }
      pixels += int64_t{s->w} * s->h;
      SDL_FreeSurface(s);
    }
  }
  state.counters["Mpixel/s"] = benchmark::Counter(static_cast<double>(pixels) / 1e6, benchmark::Counter::kIsRate);
}

void Register() {
  static const std::vector<std::string> all = ContentPngs();
  static std::vector<std::pair<std::string, std::vector<std::string>>> sets;
  for (const char* name : {"Backgrounds/Unit1", "Characters/Lion", "Words/Ball"}) {
    const fs::path file = ContentRoot() / (std::string(name) + ".png");
    if (fs::is_regular_file(file)) sets.push_back({name, {ReadBytes(file)}});
  }
  if (!all.empty()) sets.push_back({"AllContent", all});
  for (const auto& [name, files] : sets) {
    benchmark::RegisterBenchmark(("PngDecode/" + name).c_str(), DecodeAll, &files)->Unit(benchmark::kMillisecond);
  }
}

}  // namespace

int main(int argc, char** argv) {
  Register();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

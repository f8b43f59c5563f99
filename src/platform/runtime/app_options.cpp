#include "platform/runtime/app_options.h"

#include <charconv>

#include "platform/device/device.h"

namespace tovik {

namespace {
// Accepts a string only if all of it is one number in range for N: "12" passes, while "", "12px",
// " 12" and "+12" fail. `out` may have been written even on failure, as with "12px".
template <class N>
bool ParseNumber(const std::string& s, N& out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return !s.empty() && ec == std::errc() && p == s.data() + s.size();
}
}  // namespace

std::string AppUsage() {
  return "Usage: tovik [options]\n"
         "A touch-screen app that teaches English words to young children.\n"
         "\n"
         "  --headless           run without a window on a fixed 1/60 s clock\n"
         "  --script FILE        drive a headless run with a script (/usr/share/doc/tovik/scripts.md)\n"
         "  --scene NAME         start in this scene instead of the intro\n"
         "  --content DIR        the content tree (default: the build's, or the installed one)\n"
         "  --prefs FILE         the preference store (default: in the user's data folder)\n"
         "  --seed N             seed the random source, for repeatable runs\n"
         "  --size WxH           window or offscreen size in pixels, at most 7680x4320 (default: 1920x1080\n"
         "                       headless, a window four fifths of the screen)\n"
         "  --fullscreen         start full screen (F11 toggles)\n"
         "  --screenshot FILE    headless: write a PNG of the last frame at the end of the run\n"
         "  --frames N           headless without a script: run N frames\n"
         "  --time-limit SECONDS a scripted run fails after this many seconds (default 600)\n"
         "  --audio-dump FILE    write everything the run played to a WAV file\n"
         "  --monkey SECONDS     press, drag and go back at random for this many seconds of app time,\n"
         "                       checking the app as it goes (with --seed N to repeat a run)\n"
         "  --about-host HOST    host name of the about page (default: the content's app settings)\n"
         "  --version            print the version\n"
         "  --help               show this text\n";
}

// Starting from a std::string makes each + join text rather than add pointers.
std::string AppVersion() { return std::string("tovik ") + TOVIK_VERSION + "\n"; }

bool ParseAppOptions(const std::vector<std::string>& args, AppOptions& o, std::string& error) {
  constexpr long long kMaxSide = 7680, kMaxPixels = 7680LL * 4320;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) return error = a + " needs a value", false;
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--headless") o.headless = true;
    else if (a == "--fullscreen")
      o.fullscreen = true;
    else if (a == "--help" || a == "-h")
      o.help = true;
    else if (a == "--version")
      o.version = true;
    else if (a == "--script") {
      if (!value(v)) return false;
      o.script = v;
    } else if (a == "--content") {
      if (!value(v)) return false;
      o.content = v;
    } else if (a == "--prefs") {
      if (!value(v)) return false;
      o.prefs = v;
    } else if (a == "--screenshot") {
      if (!value(v)) return false;
      o.screenshot = v;
    } else if (a == "--audio-dump") {
      if (!value(v)) return false;
      o.audioDump = v;
    } else if (a == "--scene") {
      if (!value(v)) return false;
      o.scene = v;
    } else if (a == "--about-host") {
      if (!value(v)) return false;
      if (!Device::IsPlainHostName(v))
        return error = "--about-host needs a plain host name (labels of letters, digits and inner hyphens), got " + v, false;
      o.aboutHost = v;
    } else if (a == "--seed") {
      if (!value(v)) return false;
      uint64_t n;
      if (!ParseNumber(v, n)) return error = "--seed needs a whole number from 0 to 18446744073709551615, got " + v, false;
      o.seed = n;
    } else if (a == "--monkey") {
      if (!value(v)) return false;
      long long n;
      if (!ParseNumber(v, n) || n < 1 || n > 10000000) return error = "--monkey needs a number of seconds, got " + v, false;
      o.monkey = static_cast<double>(n);
    } else if (a == "--frames") {
      if (!value(v)) return false;
      long long n;
      if (!ParseNumber(v, n) || n < 0 || n > 100000000) return error = "--frames needs a whole number, got " + v, false;
      o.frames = static_cast<int>(n);
    } else if (a == "--time-limit") {
      if (!value(v)) return false;
      long long n;
      if (!ParseNumber(v, n) || n < 1 || n > 10000000)
        return error = "--time-limit needs a number of seconds from 1 to 10000000, got " + v, false;
      o.timeLimit = static_cast<double>(n);
    } else if (a == "--size") {
      if (!value(v)) return false;
      const size_t x = v.find('x');
      long long w, h;
      // An 8K screen at most: the offscreen picture alone would otherwise take gigabytes.
      if (x == std::string::npos || !ParseNumber(v.substr(0, x), w) || !ParseNumber(v.substr(x + 1), h) || w < 64 ||
          h < 64 || w > kMaxSide || h > kMaxSide || w * h > kMaxPixels)
        return error = "--size needs WxH in pixels, 64 to 7680 a side and 7680x4320 in all, got " + v, false;
      o.width = static_cast<int>(w);
      o.height = static_cast<int>(h);
      o.sizeGiven = true;
    } else {
      return error = "unknown option " + a, false;
    }
  }
  return true;
}

}  // namespace tovik

#include "platform/core/numbers.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace tovik {

namespace {

// The browser build's standard library has no floating-point from_chars and to_chars; its
// locale is always the C one, so the C functions read and write the same form there.
#ifdef __EMSCRIPTEN__
template <class T>
bool Parse(std::string_view text, T& out) {
  // strtod also takes leading spaces and hexadecimal, which from_chars does not.
  if (text.empty() || text.find_first_of(" \t\n\r\f\vxX") != std::string_view::npos) return false;
  const std::string s(text.front() == '+' ? text.substr(1) : text);
  if (s.empty() || s.front() == '+') return false;
  char* end = nullptr;
  const double value = std::strtod(s.c_str(), &end);
  if (end != s.c_str() + s.size()) return false;
  out = static_cast<T>(value);
  return std::isfinite(out);
}
#else
template <class T>
bool Parse(std::string_view text, T& out) {
  if (text.empty()) return false;
  const char* first = text.data() + (text.front() == '+' ? 1 : 0);
  const char* last = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(first, last, out, std::chars_format::general);
  return ec == std::errc() && ptr == last && std::isfinite(out);
}
#endif

}  // namespace

bool ParseNumber(std::string_view text, double& out) { return Parse(text, out); }
bool ParseNumber(std::string_view text, float& out) { return Parse(text, out); }

std::string ShortestText(float value) {
  char buf[32];
#ifdef __EMSCRIPTEN__
  for (int digits = 1; digits <= 9; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(value));
    if (std::strtof(buf, nullptr) == value) break;
  }
  return buf;
#else
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
#endif
}

}  // namespace tovik

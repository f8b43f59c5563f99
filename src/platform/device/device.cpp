#include "platform/device/device.h"

#include <cctype>
#include <string_view>

#include "platform/backend/backend.h"
#include "platform/log/log.h"

namespace tovik {

int Device::ScreenWidth() const { return backend_.Width(); }
int Device::ScreenHeight() const { return backend_.Height(); }

void Device::SetNeverSleep(bool never) {
  neverSleep_ = never;
  backend_.SetScreenSaver(!never);
}

bool Device::IsPlainHostName(const std::string& host) {
  // Labels of 1 to 63 letters, digits and inner hyphens, joined by dots; 253 characters at most.
  if (host.empty() || host.size() > 253) return false;
  // Each turn checks one label, up to the next dot or the end. Empty labels are refused, so
  // "a..b", ".a" and "a." all fail.
  size_t start = 0;
  while (true) {
    const size_t dot = host.find('.', start);
    const std::string_view label = std::string_view(host).substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
    for (char ch : label)
      if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '-') return false;
    if (dot == std::string::npos) return true;
    start = dot + 1;
  }
}

bool Device::IsSafeHttpsURL(const std::string& url) {
  const std::string scheme = "https://";
  // The match is case-sensitive and anchored at the start.
  if (url.rfind(scheme, 0) != 0) return false;
  const std::string rest = url.substr(scheme.size());
  const size_t slash = rest.find('/');
  // Without a slash, npos takes the whole rest as host. A port, user name or query before the
  // first slash stays in the host and fails there.
  const std::string host = rest.substr(0, slash);
  if (!IsPlainHostName(host)) return false;
  if (slash == std::string::npos) return true;
  for (char ch : rest.substr(slash)) {
    const unsigned char c = static_cast<unsigned char>(ch);
    // Queries, fragments and percent escapes are refused, as ?, # and % are not listed.
    if (!std::isalnum(c) && std::string_view("/-._~").find(ch) == std::string_view::npos) return false;
  }
  return true;
}

bool Device::OpenURL(const std::string& url) {
  if (!IsSafeHttpsURL(url)) {
    Log("Refused to open address: " + url);
    return false;
  }
  lastURL_ = url;
  return backend_.OpenURL(url);
}

bool Device::TakeURLFailure() { return backend_.TakeURLFailure(); }

void Device::Quit() { quit_(); }

}  // namespace tovik

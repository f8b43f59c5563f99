// Any text given to --script is parsed without a crash: a step list or one error message.
#include <string>
#include <vector>

#include "platform/script/script_parser.h"
#include "platform/script/script_step.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<tovik::Step> steps;
  std::string error;
  const bool ok = tovik::ParseScript(std::string(reinterpret_cast<const char*>(data), size), "fuzz", steps, error);
  if (ok == !error.empty()) __builtin_trap();  // exactly one of a script and a reason
  return 0;
}

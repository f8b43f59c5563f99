#include "platform/script/script_driver.h"

namespace tovik {

// Replaced by the script interpreter; until then a script is refused with a clear message.
std::unique_ptr<ScriptDriver> ScriptDriver::Load(const std::filesystem::path& file, std::string& error) {
  error = file.string() + ": scripts are not available in this build yet";
  return nullptr;
}

}  // namespace tovik

#include "platform/scene/services.h"

#include <cstdlib>
#include <string>

#include "platform/log/log.h"

namespace tovik {

void Services::Missing(const char* type) {
  Log(std::string("No service of type ") + type + " was provided");
  std::abort();
}

}  // namespace tovik

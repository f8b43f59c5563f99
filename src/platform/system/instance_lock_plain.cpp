// Where the system offers no lock that ends with the process and no way for two copies to speak,
// nothing stops a second copy: SQLite's own locking keeps each write to the store whole.
#include "platform/system/instance_lock.h"

namespace tovik {

InstanceLock::InstanceLock(const std::filesystem::path&) : owned_(true) {}
InstanceLock::~InstanceLock() = default;
bool InstanceLock::AskOwnerToShow() const { return false; }
bool InstanceLock::TakeShowRequest() { return false; }
void InstanceLock::WakeOnRequest(std::function<void()>) {}
void InstanceLock::Watch() {}

}  // namespace tovik

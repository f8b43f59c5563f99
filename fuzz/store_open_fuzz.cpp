// Any bytes where the preference store lives, and as the changes an earlier run left waiting
// beside it: the store opens (moving a damaged file aside), takes those changes and a write, with
// no crash.
#include <filesystem>

#include "fuzz_support.h"
#include "platform/log/log.h"
#include "platform/store/preference_store.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tovik::SetLogEcho(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace fs = std::filesystem;
  const fs::path folder = tovik::fuzz::Scratch() / "store";
  std::error_code ec;
  fs::remove_all(folder, ec);
  fs::create_directories(folder, ec);
  const fs::path file = folder / "preferences.db";
  tovik::fuzz::WriteFile(file, data, size);
  tovik::fuzz::WriteFile(tovik::PreferenceStore::WaitingFile(file), data, size);
  {
    auto store = tovik::PreferenceStore::Open(file);
    for (const auto& [key, value] : store->Entries()) (void)store->GetInt(key, 0);
    store->SetString("isZebra1Completed", "true");
    if (store->GetString("isZebra1Completed", "") != "true") __builtin_trap();
  }
  return 0;
}

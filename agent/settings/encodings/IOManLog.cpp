// The installed user-interface manager.
#include "agent/settings/encodings/IOManLog.h"

#include <atomic>

namespace {

std::atomic<IOManLog*> installed{nullptr};

} // namespace

IOManLog* GetIOManPtr() {
    return installed;
}

void SetIOManPtr(IOManLog* manager) {
    installed = manager;
}

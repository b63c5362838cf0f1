// The crypto set-up context of ovk.
#include "tools/query/ovk/OVKCryptoSetUpContext.h"

#include "agent/crypto/fipscontext/ClientFipsModeConfiguration.h"
#include "agent/crypto/fipscontext/EvalFipsContext.h"
#include "files/storage/StoragePath.h"

FipsModeConfiguration
OVKCryptoSetUpContext::ClientFipsModeConfiguration(const FileLocation& masthead) {
    return ::ClientFipsModeConfiguration(masthead);
}

void OVKCryptoSetUpContext::SetEvalFipsContext(bool desired, const char* status) {
    ::SetEvalFipsContext(desired, status);
}

std::optional<FileLocation> OVKCryptoSetUpContext::ExecutableLocation() {
    const FileLocation& location = StoragePath::GetExecutableLocation();
    if (location.IsEmpty()) return std::nullopt;
    return location;
}

// The crypto set-up context of ovk.
#include "tools/query/ovk/OVKCryptoSetUpContext.h"

#include "agent/crypto/fipscontext/ClientFipsModeConfiguration.h"
#include "agent/crypto/fipscontext/EvalFipsContext.h"
#include "agent/crypto/names/EquivalentSubjects.h"
#include "agent/settings/process/ExecutableLocation.h"

FipsModeConfiguration
OVKCryptoSetUpContext::ClientFipsModeConfiguration(const FileLocation& masthead) {
    return ::ClientFipsModeConfiguration(masthead);
}

void OVKCryptoSetUpContext::SetEvalFipsContext(bool desired, const char* status) {
    ::SetEvalFipsContext(desired, status);
}

std::optional<FileLocation> OVKCryptoSetUpContext::ExecutableLocation() {
    // Not the location made from the first argument: run through PATH that is a bare name, which
    // would put the caller's current folder in the library search.
    const FileLocation location = RunningProgramLocation();
    if (location.IsEmpty()) return std::nullopt;
    return location;
}

void OVKCryptoSetUpContext::InitializeEquivalentSubjectHolder() {
    ::InitializeEquivalentSubjectHolder();
}

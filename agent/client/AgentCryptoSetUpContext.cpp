// The agent's side of the crypto set-up.
#include "agent/client/AgentCryptoSetUpContext.h"

#include "agent/crypto/fipscontext/ClientFipsModeConfiguration.h"
#include "agent/crypto/fipscontext/EvalFipsContext.h"
#include "agent/crypto/names/EquivalentSubjects.h"
#include "files/storage/StoragePath.h"

FipsModeConfiguration
AgentCryptoSetUpContext::ClientFipsModeConfiguration(const FileLocation& masthead) {
    return ::ClientFipsModeConfiguration(masthead);
}

void AgentCryptoSetUpContext::SetEvalFipsContext(bool desired, const char* status) {
    ::SetEvalFipsContext(desired, status);
}

std::optional<FileLocation> AgentCryptoSetUpContext::ExecutableLocation() {
    return StoragePath::GetExecutableLocation();
}

void AgentCryptoSetUpContext::InitializeEquivalentSubjectHolder() {
    ::InitializeEquivalentSubjectHolder();
}

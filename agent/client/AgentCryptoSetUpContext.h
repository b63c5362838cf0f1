// AgentCryptoSetUpContext: what the agent gives its crypto set-up: the desired FIPS mode from the
// setting and the action masthead, the status for the relevance inspectors, the library builds
// beside the installed program, and the table of equivalent certificate subjects, made as soon
// as the set-up has entered FIPS mode so that a table that cannot be read fails the set-up.
#pragma once

#include "agent/crypto/CryptoSetUpContext.h"

class AgentCryptoSetUpContext final : public CryptoSetUpContext {
public:
    FipsModeConfiguration ClientFipsModeConfiguration(const FileLocation& masthead) override;
    void SetEvalFipsContext(bool desired, const char* status) override;
    std::optional<FileLocation> ExecutableLocation() override;
    void InitializeEquivalentSubjectHolder() override;
};

// CryptoSetUpContext: what the crypto set-up needs from higher layers of the agent (its settings,
// the relevance evaluation context, its own location, the certificate name rules), given to it
// by the agent at start-up (SetCryptoSetUpContext in CryptoSetUp.h).
#pragma once

#include "agent/crypto/FipsModeConfiguration.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <optional>

class CryptoSetUpContext {
public:
    virtual ~CryptoSetUpContext() = default;

    // The desired FIPS mode: from the setting _ZELClient_Cryptography_FipsMode and, when the
    // setting leaves the choice, from whether the masthead file requires FIPS cryptography.
    virtual FipsModeConfiguration ClientFipsModeConfiguration(const FileLocation& masthead) = 0;
    // Records the desired mode and a status text for the relevance inspectors.
    virtual void SetEvalFipsContext(bool desired, const char* status) = 0;
    // The agent's executable file, beside which the library builds are installed; nullopt when
    // it was never set.
    virtual std::optional<FileLocation> ExecutableLocation() = 0;
    // Builds the table of equivalent certificate subjects now, after FIPS mode was entered.
    virtual void InitializeEquivalentSubjectHolder() = 0;
};

// The context of a process whose agent gave none: no setting and no masthead requirement (FIPS
// disabled by default), nothing recorded, no executable location, no subject table.
// optional: such a process has no inspectors to tell the mode, and makes its table of equivalent
// subjects at its first use.
class DefaultCryptoSetUpContext : public CryptoSetUpContext {
public:
    FipsModeConfiguration ClientFipsModeConfiguration(const FileLocation&) override {
        return FipsDisabledByDefault;
    }
    void SetEvalFipsContext(bool, const char*) override {}
    std::optional<FileLocation> ExecutableLocation() override { return std::nullopt; }
    void InitializeEquivalentSubjectHolder() override {}
};

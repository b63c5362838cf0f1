// OVKCryptoSetUpContext: what ovk gives the crypto set-up. The desired FIPS mode is the agent's:
// the setting "_ZELClient_Cryptography_FipsMode", and when it leaves the choice, the action
// masthead's requirement. The library builds are looked for beside the ovk program, as
// installed; the outcome is recorded for the "cryptography" inspectors. Once FIPS mode is entered
// the table of equivalent certificate subjects is made at once.
#pragma once

#include "agent/crypto/CryptoSetUpContext.h"

class OVKCryptoSetUpContext : public CryptoSetUpContext {
public:
    FipsModeConfiguration ClientFipsModeConfiguration(const FileLocation& masthead) override;
    void SetEvalFipsContext(bool desired, const char* status) override;
    std::optional<FileLocation> ExecutableLocation() override;
    void InitializeEquivalentSubjectHolder() override;
};

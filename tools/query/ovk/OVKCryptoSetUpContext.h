// OVKCryptoSetUpContext: what ovk gives the crypto set-up. The desired FIPS mode comes from the
// agent's setting "_ZELClient_Cryptography_FipsMode" ("required" or "none", ASCII case ignored);
// any other value leaves the choice to the masthead, which ovk does not read, so the mode is then
// off by default. The library builds are looked for beside the ovk program, as installed; the
// outcome is recorded for the "cryptography" inspectors.
#pragma once

#include "agent/crypto/CryptoSetUpContext.h"

#include <string_view>

class OVKCryptoSetUpContext : public CryptoSetUpContext {
public:
    FipsModeConfiguration ClientFipsModeConfiguration(const FileLocation& masthead) override;
    void SetEvalFipsContext(bool desired, const char* status) override;
    std::optional<FileLocation> ExecutableLocation() override;
    void InitializeEquivalentSubjectHolder() override {}
};

// The configuration for the setting's value (nothing when the setting is absent).
FipsModeConfiguration FipsModeConfigurationOfSetting(const std::string_view* setting);

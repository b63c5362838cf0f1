// cryptography: the relevance "cryptography", a snapshot of the crypto library's facts that the
// host reports through its InspectorFipsContext: whether FIPS mode is on and wanted, the message
// of the last change of mode, and the library's version text. The snapshot is taken once per
// evaluation of "cryptography", so the properties of one value agree with each other.
#pragma once

#include "relevance/engine/registry/InspectorString.h"
#include "relevance/types/core/Boolean.h"

#include <string>

class cryptography {
public:
    static constexpr const char* inspectorTypeName = "cryptography";

    cryptography(bool fipsMode, bool desiredFipsMode, std::string failureMessage,
                 std::string version);

    bool FipsMode() const { return fipsMode; }
    bool DesiredFipsMode() const { return desiredFipsMode; }
    const std::string& FailureMessage() const { return failureMessage; }
    const std::string& Version() const { return version; }

private:
    bool fipsMode;
    bool desiredFipsMode;
    std::string failureMessage;
    std::string version;
};

// The snapshot from the current context; NoInspectorContext when there is no context or it does
// not report the facts.
cryptography cryptography_of_world();
boolean FipsMode_of(const cryptography& facts);
boolean DFipsMode_of(const cryptography& facts);
// NoSuchObject when the text is empty.
inspector_string FailureMessage_of(const cryptography& facts);
inspector_string Version_of(const cryptography& facts);

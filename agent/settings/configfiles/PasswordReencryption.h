// The re-protection of stored passwords under the present computer-bound key, installed by the
// layer that owns the keys beside the TextObfuscator. Without one, nothing is re-protected.
#pragma once

#include "foundation/core/textview/UStringRef.h"
#include "foundation/text/strings/AutoUString.h"

namespace textobfuscator {

class PasswordReencryptor {
public:
    virtual ~PasswordReencryptor() = default;
    // The value protected again under the present key, or the empty text when nothing is to be
    // done (not protected, already under the present key, or no earlier key opens it).
    virtual AutoUString<UTF8> CheckAndReencryptPassword(const UStringRef<UTF8>& text) const = 0;
};

// Installs `reencryptor` (not owned; null removes it), at start-up.
void InstallPasswordReencryptor(const PasswordReencryptor* reencryptor);
bool PasswordReencryptorInstalled();

} // namespace textobfuscator

// ClientFipsModeConfiguration: the FIPS mode the agent's configuration asks for, from the client
// setting "_ZELClient_Cryptography_FipsMode" and, when the setting leaves the choice, from the
// action site's masthead header "x-zel-require-fips-cryptography". The masthead is read before
// the crypto library is loaded (the answer decides which build is loaded), so its signature is
// not checked.
#pragma once

#include "agent/crypto/FipsModeConfiguration.h"
#include "foundation/io/filelocation/FileLocation.h"

// The setting decides when it is "required" or "none" (ASCII case ignored); any other value, or
// no setting, leaves the choice to `mastheadRequiresFips`.
FipsModeConfiguration ClientFipsModeConfiguration(bool mastheadRequiresFips);

// As above, with the masthead's answer read from the file at `masthead` when a regular file is
// there; a missing file, or something other than a regular file, does not require FIPS. Failures
// of reading a regular file propagate, as MastheadRequiresFIPSCryptography's.
FipsModeConfiguration ClientFipsModeConfiguration(const FileLocation& masthead);

// Whether the masthead file's "x-zel-require-fips-cryptography" header is not 0 (absent counts as
// 0). Throws the file layer's errors for a file that cannot be read and the masthead reader's
// (NotASignedMessage, NotAMasthead, ...) for one that is not a masthead.
bool MastheadRequiresFIPSCryptography(const FileLocation& masthead);

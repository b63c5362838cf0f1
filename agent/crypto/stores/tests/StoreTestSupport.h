// The test CA's certificates and keys by role, for the store tests.
#pragma once

#include "agent/crypto/certificates/Certificates.h"
#include "agent/crypto/keys/Keys.h"
#include "foundation/io/cryptoseam/AutoBIO.h"
#include "testing/TestCertificateAuthority.h"

#include <string>

namespace StoreTesting {

// Maps a role name to the test CA's parsed objects: the certificate from the role's .pem path, the
// key from the text of its .key file.
inline FileLocation At(const std::string& path) {
    return FileLocation(EncodingCast<UStringRef<UTF8>>(path));
}

inline AutoX509 CAcertificate(const std::string& role) {
    return ReadX509File(At(Testing::TestCAFile(role, ".pem")));
}

inline AutoEVP_PKEY CAKey(const std::string& role) {
    const std::string pem = Testing::ReadTestCAFile(role + ".key");
    // The BIO reads from pem, which is declared first and so outlives it.
    AutoBIO bio = NewBIO(ConstData(pem.data(), pem.size()));
    return ReadPrivateKey(bio.Get(), ConstData());
}

} // namespace StoreTesting

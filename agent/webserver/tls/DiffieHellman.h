// DiffieHellman: the five finite-field groups of RFC 7919 as new OpenSSL DH objects, each given
// the group's prime and the generator 2 and no key pair. The crypto library recognises the
// published groups and adds their subgroup order itself. The server's TLS contexts use ffdhe3072.
#pragma once

#include "foundation/io/cryptoseam/CryptoTypes.h"
#include "foundation/io/platformhelpers/OwnedFile.h"

namespace DiffieHellman {

struct DisposeDH {
    static void Dispose(dh_st* group) noexcept;
};

using AutoDH = Owned<dh_st*, DisposeDH>;

// Each makes its own object; throws OpenSSLError when the object or its numbers cannot be made.
AutoDH RFC7919_ffdhe2048();
AutoDH RFC7919_ffdhe3072();
AutoDH RFC7919_ffdhe4096();
AutoDH RFC7919_ffdhe6144();
AutoDH RFC7919_ffdhe8192();

} // namespace DiffieHellman

// DiffieHellman: the RFC 7919 groups. The primes are the published ones as the crypto library
// holds them under their object identifiers; each group here is a fresh object given only the
// prime and the generator (the library then recognises the group and fills in its order).
#include "agent/webserver/tls/DiffieHellman.h"

#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/io/cryptoseam/CryptoOwner.h"
#include "foundation/io/cryptoseam/OpenSSLError.h"

namespace DiffieHellman {

namespace {

// The library's numeric identifiers of the groups.
constexpr int cNidFfdhe2048 = 1126;
constexpr int cNidFfdhe3072 = 1127;
constexpr int cNidFfdhe4096 = 1128;
constexpr int cNidFfdhe6144 = 1129;
constexpr int cNidFfdhe8192 = 1130;

void DisposeBignum(BIGNUM* number) noexcept {
    if (number) Crypto().BN_free(number);
}

using AutoBignum = CryptoOwner<BIGNUM, DisposeBignum>;

AutoDH GroupOf(int nid) {
    const AutoDH published(Crypto().DH_new_by_nid(nid));
    if (!published) throw OpenSSLError();
    AutoBignum prime(Crypto().BN_dup(Crypto().DH_get0_p(published.Get())));
    AutoBignum generator(Crypto().BN_new());
    if (!prime.Get() || !generator.Get() || !Crypto().BN_set_word(generator.Get(), 2))
        throw OpenSSLError();
    AutoDH group(Crypto().DH_new());
    if (!group || !Crypto().DH_set0_pqg(group.Get(), prime.Get(), nullptr, generator.Get()))
        throw OpenSSLError();
    // The group owns both numbers now.
    prime.Release();
    generator.Release();
    return group;
}

} // namespace

void DisposeDH::Dispose(dh_st* group) noexcept {
    if (group) Crypto().DH_free(group);
}

AutoDH RFC7919_ffdhe2048() {
    return GroupOf(cNidFfdhe2048);
}
AutoDH RFC7919_ffdhe3072() {
    return GroupOf(cNidFfdhe3072);
}
AutoDH RFC7919_ffdhe4096() {
    return GroupOf(cNidFfdhe4096);
}
AutoDH RFC7919_ffdhe6144() {
    return GroupOf(cNidFfdhe6144);
}
AutoDH RFC7919_ffdhe8192() {
    return GroupOf(cNidFfdhe8192);
}

} // namespace DiffieHellman

// The cipher list of a connection compared with the suites it can negotiate. The stacks are read
// and freed through the crypto binding; the suites are named by the TLS library.
#include "agent/net/http/tls/TlsCipherCoverage.h"

#include "agent/net/http/tls/TlsLibrary.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"

namespace {

bool Holds(const OPENSSL_STACK* stack, const void* suite) {
    const int count = stack ? Crypto().sk_num(stack) : 0;
    for (int index = 0; index < count; ++index)
        if (Crypto().sk_value(stack, index) == suite) return true;
    return false;
}

TlsCipherCoverage Compare(const OPENSSL_STACK* listed, const OPENSSL_STACK* negotiable) {
    TlsCipherCoverage coverage;
    const int count = listed ? Crypto().sk_num(listed) : 0;
    for (int index = 0; index < count; ++index) {
        const void* suite = Crypto().sk_value(listed, index);
        if (TlsLibrary::IsTls13Suite(suite)) continue;
        coverage.listed.emplace_back(TlsLibrary::SuiteName(suite));
        if (!Holds(negotiable, suite)) coverage.leftOut.push_back(coverage.listed.back());
    }
    return coverage;
}

} // namespace

TlsCipherCoverage CipherCoverageOf(ssl_ctx_st* context) {
    ssl_st* connection = context ? TlsLibrary::NewConnection(context) : nullptr;
    if (!connection) return {};
    OPENSSL_STACK* negotiable = TlsLibrary::NegotiableCiphers(connection);
    TlsCipherCoverage coverage = Compare(TlsLibrary::CipherList(connection), negotiable);
    if (negotiable) Crypto().sk_free(negotiable);
    TlsLibrary::FreeConnection(connection);
    return coverage;
}

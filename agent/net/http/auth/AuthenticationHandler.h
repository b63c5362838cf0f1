// AuthenticationHandler: everything about a connection that is not the URL: the proxy and its
// credentials, the server credentials, the TLS 1.2 requirement, the address-family order, the
// client-authentication material, and what the last challenge led to. The only scheme answered
// is Basic; Negotiate, NTLM and Digest challenges are recognised and passed over.
#pragma once

#include "agent/net/http/auth/ClientAuthenticationCredentials.h"
#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/io/net/ResolveHostAddressesOrderingMode.h"
#include "foundation/text/strings/CopiedUString.h"

#include <cstdint>

class AuthenticationHandler {
public:
    // No proxy, no credentials, scheme "None".
    AuthenticationHandler();
    AuthenticationHandler(const UStringRef<UTF8>& proxyUser, const UStringRef<UTF8>& proxyPassword,
                          const UStringRef<UTF8>& proxyDomain, const UStringRef<UTF8>& user,
                          const UStringRef<UTF8>& password, const UStringRef<UTF8>& proxyHost,
                          std::uint16_t proxyPort, bool encryptedProxyCredentialsInUse,
                          bool requireTLS12, ResolveHostAddressesOrderingMode ordering);

    // Replaces the ten settings. When any of them changes, the cached proxy authorization is
    // emptied; when none does, nothing changes. Client credentials, scheme and the Basic offered
    // flag are kept.
    void Set(const UStringRef<UTF8>& proxyUser, const UStringRef<UTF8>& proxyPassword,
             const UStringRef<UTF8>& proxyDomain, const UStringRef<UTF8>& user,
             const UStringRef<UTF8>& password, const UStringRef<UTF8>& proxyHost,
             std::uint16_t proxyPort, bool encryptedProxyCredentialsInUse, bool requireTLS12,
             ResolveHostAddressesOrderingMode ordering);

    // Answers a 401 (server credentials) or 407 (proxy credentials) challenge. Scans the
    // challenge text for the first line beginning with "basic" (any case); Negotiate, NTLM and
    // Digest lines are passed over, and other bytes are stepped over one by one. True when an
    // authorization was produced: `authorization` then holds "Basic " and the encoded
    // credentials, `realm` the realm as sent (quotes kept, cut at a comma). On false both are
    // left as they were. Basic is never answered when `allowBasic` is false or encrypted proxy
    // credentials are in use, nor without both a user name and a password. The method and the
    // path are for schemes that would need them.
    bool GetAuthorization(const UStringRef<UTF8>& method, const UStringRef<UTF8>& challenge,
                          const UStringRef<UTF8>& path, CopiedUString<UTF8>& authorization,
                          CopiedUString<UTF8>& realm, bool allowBasic, int status);

    UStringRef<UTF8> ProxyUser() const { return proxyUser_.Ref(); }
    UStringRef<UTF8> ProxyPassword() const { return proxyPassword_.Ref(); }
    UStringRef<UTF8> ProxyDomain() const { return proxyDomain_.Ref(); }
    UStringRef<UTF8> User() const { return user_.Ref(); }
    UStringRef<UTF8> Password() const { return password_.Ref(); }
    UStringRef<UTF8> ProxyHost() const { return proxyHost_.Ref(); }
    std::uint16_t ProxyPort() const { return proxyPort_; }
    bool EncryptedProxyCredentialsInUse() const { return encryptedProxyCredentials_; }
    bool BasicOffered() const { return basicOffered_; }
    bool RequireTLS12() const { return requireTLS12_; }
    ResolveHostAddressesOrderingMode AddressOrdering() const { return ordering_; }
    UStringRef<UTF8> Scheme() const { return scheme_.Ref(); }

    ClientAuthenticationCredentials& ClientCredentials() { return clientCredentials_; }
    const ClientAuthenticationCredentials& ClientCredentials() const { return clientCredentials_; }

    // A proxy authorization that led to a successful answer, sent again with later requests.
    UStringRef<UTF8> CachedProxyAuthorization() const { return cachedProxyAuthorization_.Ref(); }
    void SetCachedProxyAuthorization(const UStringRef<UTF8>& value) {
        cachedProxyAuthorization_ = value;
    }

private:
    CopiedUString<UTF8> proxyUser_;
    CopiedUString<UTF8> proxyPassword_;
    CopiedUString<UTF8> proxyDomain_;
    CopiedUString<UTF8> user_;
    CopiedUString<UTF8> password_;
    CopiedUString<UTF8> proxyHost_;
    std::uint16_t proxyPort_ = 0;
    bool encryptedProxyCredentials_ = false;
    bool basicOffered_ = false;
    bool requireTLS12_ = false;
    ClientAuthenticationCredentials clientCredentials_;
    ResolveHostAddressesOrderingMode ordering_ = ResolveHostAddressesOrderingMode::IPV4ThenIPV6;
    CopiedUString<UTF8> scheme_;
    CopiedUString<UTF8> cachedProxyAuthorization_;
};

// "Basic " and the Base64 text of the user name, a colon and the password, unchecked.
AutoUString<UTF8> EncodeBasicAuthorization(const UStringRef<UTF8>& user,
                                           const UStringRef<UTF8>& password);
// The Base64 text of the bytes.
AutoUString<UTF8> Base64EncodeU(ConstData bytes);
// Where the first CR or LF of `text` is, or its end.
const UTF8::Unit* GetEndOfLine(const UStringRef<UTF8>& text);
// The rest of `text` after its first line end and every CR and LF right after it; empty (at the
// end) when there is no line end.
UStringRef<UTF8> SkipEndOfLine(const UStringRef<UTF8>& text);

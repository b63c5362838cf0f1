// The connection settings and the Basic answer to authentication challenges.
#include "agent/net/http/auth/AuthenticationHandler.h"

#include "foundation/formats/base64/Base64.h"
#include "foundation/text/textops/TextOps.h"

#include <string>

namespace {

bool IsAsciiSpace(UTF8::Unit c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

UStringRef<UTF8> DropLeadingWhite(UStringRef<UTF8> text) {
    const UTF8::Unit* p = text.begin();
    while (p < text.end() && IsAsciiSpace(*p))
        ++p;
    return UStringRef<UTF8>(p, text.end());
}

bool BeginsWithIgnoringCase(UStringRef<UTF8> text, UStringRef<UTF8> word) {
    const std::size_t n = word.SizeInUnits();
    return text.SizeInUnits() >= n &&
           EqualIgnoringCase<UTF8>(UStringRef<UTF8>(text.begin(), text.begin() + n), word);
}

UStringRef<UTF8> After(UStringRef<UTF8> text, std::size_t count) {
    return UStringRef<UTF8>(text.begin() + count, text.end());
}

} // namespace

AuthenticationHandler::AuthenticationHandler() : scheme_(U8("None")) {}

AuthenticationHandler::AuthenticationHandler(
    const UStringRef<UTF8>& proxyUser, const UStringRef<UTF8>& proxyPassword,
    const UStringRef<UTF8>& proxyDomain, const UStringRef<UTF8>& user,
    const UStringRef<UTF8>& password, const UStringRef<UTF8>& proxyHost, std::uint16_t proxyPort,
    bool encryptedProxyCredentialsInUse, bool requireTLS12,
    ResolveHostAddressesOrderingMode ordering)
    : proxyUser_(proxyUser), proxyPassword_(proxyPassword), proxyDomain_(proxyDomain), user_(user),
      password_(password), proxyHost_(proxyHost), proxyPort_(proxyPort),
      encryptedProxyCredentials_(encryptedProxyCredentialsInUse), requireTLS12_(requireTLS12),
      ordering_(ordering), scheme_(U8("None")) {}

void AuthenticationHandler::Set(const UStringRef<UTF8>& proxyUser,
                                const UStringRef<UTF8>& proxyPassword,
                                const UStringRef<UTF8>& proxyDomain, const UStringRef<UTF8>& user,
                                const UStringRef<UTF8>& password, const UStringRef<UTF8>& proxyHost,
                                std::uint16_t proxyPort, bool encryptedProxyCredentialsInUse,
                                bool requireTLS12, ResolveHostAddressesOrderingMode ordering) {
    const bool same = proxyUser == proxyUser_.Ref() && proxyPassword == proxyPassword_.Ref() &&
                      proxyDomain == proxyDomain_.Ref() && user == user_.Ref() &&
                      password == password_.Ref() && proxyHost == proxyHost_.Ref() &&
                      proxyPort == proxyPort_ &&
                      encryptedProxyCredentialsInUse == encryptedProxyCredentials_ &&
                      requireTLS12 == requireTLS12_ && ordering == ordering_;
    if (same) return;
    cachedProxyAuthorization_ = CopiedUString<UTF8>();
    proxyUser_ = proxyUser;
    proxyPassword_ = proxyPassword;
    proxyDomain_ = proxyDomain;
    user_ = user;
    password_ = password;
    proxyHost_ = proxyHost;
    proxyPort_ = proxyPort;
    encryptedProxyCredentials_ = encryptedProxyCredentialsInUse;
    requireTLS12_ = requireTLS12;
    ordering_ = ordering;
}

bool AuthenticationHandler::GetAuthorization(
    const UStringRef<UTF8>&, const UStringRef<UTF8>& challenge, const UStringRef<UTF8>&,
    CopiedUString<UTF8>& authorization, CopiedUString<UTF8>& realm, bool allowBasic, int status) {
    scheme_ = U8("Not supported");
    basicOffered_ = false;
    UStringRef<UTF8> rest = challenge;
    while (!rest.IsEmpty()) {
        rest = DropLeadingWhite(rest);
        if (rest.IsEmpty()) break;
        if (BeginsWithIgnoringCase(rest, U8("basic"))) {
            basicOffered_ = true;
            if (!allowBasic || encryptedProxyCredentials_) {
                rest = SkipEndOfLine(rest);
                continue;
            }
            scheme_ = U8("basic");
            const UStringRef<UTF8> afterWord = After(rest, 5);
            UStringRef<UTF8> line =
                DropLeadingWhite(UStringRef<UTF8>(afterWord.begin(), GetEndOfLine(afterWord)));
            UStringRef<UTF8> realmText;
            if (BeginsWithIgnoringCase(line, U8("realm="))) {
                line = After(line, 6);
                const UTF8::Unit* comma = Find(line, static_cast<UTF8::Unit>(','));
                realmText = UStringRef<UTF8>(line.begin(), comma ? comma : line.end());
            }
            const bool proxy = status == 407;
            const UStringRef<UTF8> name = proxy ? proxyUser_.Ref() : user_.Ref();
            const UStringRef<UTF8> secret = proxy ? proxyPassword_.Ref() : password_.Ref();
            if (name.IsEmpty() || secret.IsEmpty()) return false;
            AutoUString<UTF8> encoded = EncodeBasicAuthorization(name, secret);
            if (encoded.IsEmpty()) return false;
            authorization = encoded.Ref();
            realm = realmText;
            return true;
        }
        if (BeginsWithIgnoringCase(rest, U8("Negotiate")) ||
            BeginsWithIgnoringCase(rest, U8("NTLM")) ||
            BeginsWithIgnoringCase(rest, U8("digest"))) {
            rest = SkipEndOfLine(rest);
            continue;
        }
        rest = After(rest, 1);
    }
    return false;
}

AutoUString<UTF8> Base64EncodeU(ConstData bytes) {
    const std::string text = Base64Encode(bytes);
    return MakeUString(EncodingCast<UStringRef<UTF8>>(text));
}

AutoUString<UTF8> EncodeBasicAuthorization(const UStringRef<UTF8>& user,
                                           const UStringRef<UTF8>& password) {
    AutoUString<UTF8> pair = user + U8(":");
    pair += password;
    const AutoUString<UTF8> encoded = Base64EncodeU(ConstData(pair.begin(), pair.end()));
    return U8("Basic ") + encoded.Ref();
}

const UTF8::Unit* GetEndOfLine(const UStringRef<UTF8>& text) {
    const UTF8::Unit* p = text.begin();
    while (p < text.end() && *p != '\r' && *p != '\n')
        ++p;
    return p;
}

UStringRef<UTF8> SkipEndOfLine(const UStringRef<UTF8>& text) {
    const UTF8::Unit* p = GetEndOfLine(text);
    while (p < text.end() && (*p == '\r' || *p == '\n'))
        ++p;
    return UStringRef<UTF8>(p, text.end());
}

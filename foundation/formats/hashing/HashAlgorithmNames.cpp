// The digest algorithm table and its name lookup.
#include "foundation/formats/hashing/HashAlgorithmNames.h"

#include "foundation/formats/hashing/OpenSSLHashValueErrors.h"

#include <cstddef>
#include <string_view>

namespace {

struct AlgorithmName {
    std::int32_t nid;
    std::string_view name;
};

constexpr AlgorithmName algorithms[] = {
    {nidMD5, "md5"},       {nidSHA1, "sha1"},     {nidSHA224, "sha224"},
    {nidSHA256, "sha256"}, {nidSHA384, "sha384"}, {nidSHA512, "sha512"},
};

// SHA variants by the digits that follow "sha" (or "sha-").
constexpr AlgorithmName shaVariants[] = {
    {nidSHA1, "1"}, {nidSHA224, "224"}, {nidSHA256, "256"}, {nidSHA384, "384"}, {nidSHA512, "512"},
};

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view lowerPrefix) {
    if (text.size() < lowerPrefix.size()) return false;
    for (std::size_t i = 0; i < lowerPrefix.size(); ++i)
        if (LowerAscii(text[i]) != lowerPrefix[i]) return false;
    return true;
}

bool EqualsIgnoringCase(std::string_view text, std::string_view lower) {
    return text.size() == lower.size() && StartsWithIgnoringCase(text, lower);
}

} // namespace

std::int32_t LookupHashAlgorithmNID(const UStringRef<UTF8>& name) {
    std::string_view rest(reinterpret_cast<const char*>(name.begin()), name.SizeInUnits());
    if (StartsWithIgnoringCase(rest, "pgp-") || StartsWithIgnoringCase(rest, "rsa-"))
        rest.remove_prefix(4);
    if (EqualsIgnoringCase(rest, "md5")) return nidMD5;
    if (!StartsWithIgnoringCase(rest, "sha")) return 0;
    rest.remove_prefix(3);
    if (rest.starts_with('-')) rest.remove_prefix(1);
    for (const AlgorithmName& variant : shaVariants)
        if (rest == variant.name) return variant.nid;
    return 0;
}

UStringRef<UTF8> LookupHashAlgorithmName(std::int32_t nid) {
    for (const AlgorithmName& algorithm : algorithms) {
        if (algorithm.nid != nid) continue;
        auto begin = reinterpret_cast<const UTF8::Unit*>(algorithm.name.data());
        return UStringRef<UTF8>(begin, begin + algorithm.name.size());
    }
    throw InvalidHashAlgorithmNID(nid);
}

bool IsValidHashAlgorithmNID(std::int32_t nid) {
    for (const AlgorithmName& algorithm : algorithms)
        if (algorithm.nid == nid) return true;
    return false;
}

bool IsValidHashAlgorithmName(const UStringRef<UTF8>& name) {
    return LookupHashAlgorithmNID(name) != 0;
}

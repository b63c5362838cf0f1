// Comparing certificate names by the system's rules, and the issuer check built on it.
//
// Letter case and white space are judged by ASCII alone, as the C locale does, so that the
// answer never depends on the locale a process runs under.
#include "agent/crypto/names/NameComparison.h"

#include "agent/crypto/certificates/Certificates.h"
#include "agent/crypto/names/EquivalentSubjects.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

constexpr int stringTypePrintable = 19;
constexpr int stringTypeIA5 = 22;
constexpr int nidEmailAddress = 48;
constexpr int objectTypeCertificate = 1;
constexpr int objectTypeCRL = 2;
constexpr int generalNameDirectory = 4;
constexpr int errorAKIDIssuerSerialMismatch = 31;
constexpr unsigned long flagCallbackIssuerCheck = 0x1;

constexpr std::string_view skippedPrefixes[] = {"CustomActions:", "CustomRetrievedProperties:"};

int Lower(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}

bool IsSpace(unsigned char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

std::string_view Value(const X509_NAME_ENTRY* entry) {
    const CryptoFunctions& crypto = Crypto();
    ASN1_STRING* data = crypto.X509_NAME_ENTRY_get_data(entry);
    const int length = crypto.ASN1_STRING_length(data);
    const unsigned char* bytes = crypto.ASN1_STRING_data(data);
    if (!bytes || length <= 0) return {};
    return std::string_view(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
}

int Type(const X509_NAME_ENTRY* entry) {
    const CryptoFunctions& crypto = Crypto();
    return crypto.ASN1_STRING_type(crypto.X509_NAME_ENTRY_get_data(entry));
}

bool ShouldSkipEntry(const X509_NAME_ENTRY* entry) {
    if (Type(entry) != stringTypePrintable) return false;
    const std::string_view value = Value(entry);
    for (std::string_view prefix : skippedPrefixes) {
        const std::size_t length = std::min(value.size(), prefix.size());
        if (value.substr(0, length) == prefix.substr(0, length)) return true;
    }
    return false;
}

int nocase_cmp(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return static_cast<int>(a.size()) - static_cast<int>(b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        const int difference = Lower(a[i]) - Lower(b[i]);
        if (difference) return difference;
    }
    return 0;
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

void SkipSpaces(std::string_view& text) {
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
}

int nocase_spacenorm_cmp(std::string_view a, std::string_view b) {
    a = Trimmed(a);
    b = Trimmed(b);
    while (!a.empty() && !b.empty()) {
        const int difference = Lower(a.front()) - Lower(b.front());
        if (difference) return difference;
        a.remove_prefix(1);
        b.remove_prefix(1);
        if (!a.empty() && !b.empty() && IsSpace(a.front()) && IsSpace(b.front())) {
            SkipSpaces(a);
            SkipSpaces(b);
        }
    }
    return static_cast<int>(a.size()) - static_cast<int>(b.size());
}

int CompareValues(const X509_NAME_ENTRY* a, const X509_NAME_ENTRY* b, int type) {
    const std::string_view first = Value(a);
    const std::string_view second = Value(b);
    if (type == stringTypePrintable) return nocase_spacenorm_cmp(first, second);
    if (type == stringTypeIA5 &&
        Crypto().OBJ_obj2nid(Crypto().X509_NAME_ENTRY_get_object(a)) == nidEmailAddress)
        return nocase_cmp(first, second);
    if (first.size() != second.size())
        return static_cast<int>(first.size()) - static_cast<int>(second.size());
    return first.empty() ? 0 : std::memcmp(first.data(), second.data(), first.size());
}

// The entry at `index`, skipping (and counting in `skipped`) the ones ShouldSkipEntry marks,
// towards the first; null when none is left.
const X509_NAME_ENTRY* NextEntry(const X509_NAME* name, int index, int& skipped) {
    const CryptoFunctions& crypto = Crypto();
    for (; index >= 0; --index, ++skipped) {
        const X509_NAME_ENTRY* entry = crypto.X509_NAME_get_entry(name, index);
        if (entry && !ShouldSkipEntry(entry)) return entry;
    }
    return nullptr;
}

bool EquivalentTo(const X509_NAME* name, const std::pair<X509*, X509*>& pair) {
    const CryptoFunctions& crypto = Crypto();
    return ZEL_x509_name_cmp_internal(name, crypto.X509_get_subject_name(pair.first)) == 0 ||
           ZEL_x509_name_cmp_internal(name, crypto.X509_get_subject_name(pair.second)) == 0;
}

// The directory name of the first general name of that type, as the list holds it.
GENERAL_NAME* DirectoryName(const GENERAL_NAMES* names) {
    const CryptoFunctions& crypto = Crypto();
    const int count = crypto.sk_num(names);
    for (int i = 0; i < count; ++i) {
        auto* name = static_cast<GENERAL_NAME*>(crypto.sk_value(names, i));
        if (name && name->type == generalNameDirectory) return name;
    }
    return nullptr;
}

// With the identifier's directory name equivalent to the issuer's issuer name, checks the copy
// again with that name in its place; otherwise returns `result`.
int AdjustAKIDAndCheckIssued(X509* copy, X509* issuer, int result) {
    if (!copy || !issuer) return result;
    const CryptoFunctions& crypto = Crypto();
    // Reading the identifier decodes the copy's extensions first.
    const GENERAL_NAMES* names = crypto.X509_get0_authority_issuer(copy);
    if (!names) return result;
    GENERAL_NAME* directory = DirectoryName(names);
    if (!directory) return result;
    const X509_NAME* issuerIssuer = crypto.X509_get_issuer_name(issuer);
    if (ZEL_x509_name_cmp(static_cast<const X509_NAME*>(directory->value), issuerIssuer) != 0)
        return result;
    AutoX509_NAME replacement(crypto.X509_NAME_dup(issuerIssuer));
    if (!replacement.Get()) return result;
    // The copy is ours alone: its decoded identifier is changed in place and put back.
    void* own = directory->value;
    directory->value = replacement.Get();
    const int checked = crypto.X509_check_issued(issuer, copy);
    directory->value = own;
    return checked;
}

int CheckIssued(X509_STORE_CTX* context, X509* x, X509* issuer) {
    const CryptoFunctions& crypto = Crypto();
    const X509_NAME* subject = crypto.X509_get_subject_name(issuer);
    const X509_NAME* named = crypto.X509_get_issuer_name(x);
    AutoX509 copy;
    if (crypto.X509_NAME_cmp(subject, named) != 0 && ZEL_x509_name_cmp(subject, named) == 0) {
        copy = DuplicateX509(x);
        SetIssuerName(copy.Get(), const_cast<X509_NAME*>(subject));
    }
    int result = crypto.X509_check_issued(issuer, copy.Get() ? copy.Get() : x);
    if (result == 0) return 1;
    if (result == errorAKIDIssuerSerialMismatch) {
        if (!copy.Get()) copy = DuplicateX509(x);
        result = AdjustAKIDAndCheckIssued(copy.Get(), issuer, result);
        if (result == 0) return 1;
    }
    const unsigned long flags =
        crypto.X509_VERIFY_PARAM_get_flags(crypto.X509_STORE_CTX_get0_param(context));
    if (!(flags & flagCallbackIssuerCheck)) return 0;
    // The library of this build keeps the current issuer to itself: the error and the current
    // certificate are what the callback gets.
    crypto.X509_STORE_CTX_set_error(context, result);
    crypto.X509_STORE_CTX_set_current_cert(context, x);
    X509VerifyCallback* callback = crypto.X509_STORE_CTX_get_verify_cb(context);
    return callback ? callback(0, context) : 0;
}

} // namespace

int ZEL_x509_object_cmp(const X509_OBJECT* const* a, const X509_OBJECT* const* b) {
    const CryptoFunctions& crypto = Crypto();
    const int typeA = crypto.X509_OBJECT_get_type(*a);
    const int typeB = crypto.X509_OBJECT_get_type(*b);
    if (typeA != typeB) return typeA - typeB;
    if (typeA == objectTypeCertificate)
        return ZEL_x509_name_cmp(crypto.X509_get_subject_name(crypto.X509_OBJECT_get0_X509(*a)),
                                 crypto.X509_get_subject_name(crypto.X509_OBJECT_get0_X509(*b)));
    if (typeA == objectTypeCRL)
        return crypto.X509_CRL_cmp(crypto.X509_OBJECT_get0_X509_CRL(*a),
                                   crypto.X509_OBJECT_get0_X509_CRL(*b));
    return 0;
}

int ZEL_x509_name_cmp(const X509_NAME* a, const X509_NAME* b) {
    return ZEL_x509_name_cmp(a, b, TheEquivalentSubjectHolder());
}

int ZEL_x509_name_cmp(const X509_NAME* a, const X509_NAME* b,
                      const EquivalentSubjectHolder& equivalents) {
    for (const auto& pair : equivalents.Pairs())
        if (EquivalentTo(a, pair) && EquivalentTo(b, pair)) return 0;
    return ZEL_x509_name_cmp_internal(a, b);
}

int ZEL_x509_name_cmp_internal(const X509_NAME* a, const X509_NAME* b) {
    const CryptoFunctions& crypto = Crypto();
    const int na = crypto.X509_NAME_entry_count(a);
    const int nb = crypto.X509_NAME_entry_count(b);
    int sa = 0;
    int sb = 0;
    for (int i = 0; i < na - sa && i < nb - sb; ++i) {
        const X509_NAME_ENTRY* ea = NextEntry(a, na - 1 - i - sa, sa);
        const X509_NAME_ENTRY* eb = NextEntry(b, nb - 1 - i - sb, sb);
        if (!ea || !eb) break;
        const int type = Type(ea);
        if (type != Type(eb)) return type - Type(eb);
        if (const int difference = CompareValues(ea, eb, type)) return difference;
        const int setA = crypto.X509_NAME_ENTRY_set(ea);
        const int setB = crypto.X509_NAME_ENTRY_set(eb);
        if (setA != setB) return setA - setB;
        if (const int difference = crypto.OBJ_cmp(crypto.X509_NAME_ENTRY_get_object(ea),
                                                  crypto.X509_NAME_ENTRY_get_object(eb)))
            return difference;
    }
    return (na - sa) - (nb - sb);
}

int ZEL_check_issued(X509_STORE_CTX* context, X509* x, X509* issuer) {
    try {
        return CheckIssued(context, x, issuer);
    } catch (...) {
        // A copy that could not be made: the library's own answer for the certificate stands.
        try {
            return Crypto().X509_check_issued(issuer, x) == 0 ? 1 : 0;
        } catch (...) {
            return 0;
        }
    }
}

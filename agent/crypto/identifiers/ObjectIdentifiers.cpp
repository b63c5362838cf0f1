// The private identifiers: one library object record per identifier, made once, and the map of
// the records already added to the library's tables.
#include "agent/crypto/identifiers/ObjectIdentifiers.h"

#include "foundation/core/threads/MutexGuarded.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"

#include <array>
#include <cstddef>
#include <map>
#include <mutex>

namespace {

// The content bytes of 1.3.6.1.4.1.30517.
constexpr std::array<unsigned char, 8> rightTarnelPath = {0x2B, 0x06, 0x01, 0x04,
                                                          0x01, 0x81, 0xEE, 0x35};

MutexGuarded<std::map<const ASN1_OBJECT*, int>>& ObjectMap() {
    static MutexGuarded<std::map<const ASN1_OBJECT*, int>> objectMap;
    return objectMap;
}

// One identifier: its final arcs under the arc (none, one, or two below 128), its names, and the
// record made for it at the first call with a NID of its own. The library copies the record's
// bytes and names when it makes it, so the record owns them.
struct Identifier {
    unsigned char arcCount;
    unsigned char arcs[2];
    const char* shortName;
    const char* longName;
};

ASN1_OBJECT& MakeRecord(const Identifier& identifier) {
    std::array<unsigned char, 10> content{};
    std::size_t length = 0;
    for (unsigned char byte : rightTarnelPath)
        content[length++] = byte;
    for (unsigned char i = 0; i < identifier.arcCount; ++i)
        content[length++] = identifier.arcs[i];
    ASN1_OBJECT* record = Crypto().ASN1_OBJECT_create(Crypto().OBJ_new_nid(1), content.data(),
                                                      static_cast<int>(length),
                                                      identifier.shortName, identifier.longName);
    // Without memory for one small record nothing of the identifiers can work.
    if (!record) throw AddObjectToOpenSSLTablesFailed();
    return *record;
}

// The identifier's record is made once per process, under a once-flag, so that two first calls
// never take two NIDs; the record stays for the life of the process.
template <const Identifier& identifier>
int IdentifierNID() {
    static std::once_flag made;
    static ASN1_OBJECT* record = nullptr;
    std::call_once(made, [] { record = &MakeRecord(identifier); });
    return AddObjectToOpenSSLTables(*record);
}

constexpr Identifier rightTarnel{0, {}, "tarnel", "Tarnel"};
constexpr Identifier indirectRevocation{
    1, {4}, "zel indirect revocation list", "ZEL Indirect Revocation List"};
constexpr Identifier actionAuthorization{1, {5}, "zel action authorized", "ZEL Action Authorized"};
constexpr Identifier role{1, {6}, "zel role", "ZEL Role"};
constexpr Identifier customSiteOwner{2, {6, 1}, "zel custom site owner", "ZEL Custom Site Owner"};
constexpr Identifier customSiteUser{2, {6, 2}, "zel custom site user", "ZEL Custom Site User"};
constexpr Identifier supportingCertificates{
    1, {7}, "zel crl supporting certificates", "ZEL CRL Supporting Certificates"};
constexpr Identifier intendedSite{1, {9}, "zel intended site", "ZEL Intended Site"};
constexpr Identifier clientCertificateVersion{
    1, {13}, "zel client certificate version", "ZEL Client Certificate Version"};

} // namespace

int AddObjectToOpenSSLTables(ASN1_OBJECT& object) {
    auto map = ObjectMap().Acquire();
    auto known = map->find(&object);
    if (known != map->end()) return known->second;
    const int nid = Crypto().OBJ_add_object(&object);
    if (nid == 0) throw AddObjectToOpenSSLTablesFailed();
    map->emplace(&object, nid);
    return nid;
}

int RightTarnelNID() {
    return IdentifierNID<rightTarnel>();
}
int ZELIndirectRevocationNID() {
    return IdentifierNID<indirectRevocation>();
}
int ZELActionAuthorizationNID() {
    return IdentifierNID<actionAuthorization>();
}
int ZELRoleNID() {
    return IdentifierNID<role>();
}
int ZELRoleCustomSiteOwnerNID() {
    ZELRoleNID();
    return IdentifierNID<customSiteOwner>();
}
int ZELRoleCustomSiteUserNID() {
    ZELRoleNID();
    return IdentifierNID<customSiteUser>();
}
int TarnelSupportingCertificatesNID() {
    return IdentifierNID<supportingCertificates>();
}
int ZELIntendedSiteNID() {
    return IdentifierNID<intendedSite>();
}
int ZELClientCertificateVersionNID() {
    return IdentifierNID<clientCertificateVersion>();
}

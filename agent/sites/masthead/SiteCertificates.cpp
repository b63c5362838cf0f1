/*
 * Makes the built-in certificates from compiled-in bytes, reads site facts from certificate
 * subjects, and decides whether a signer belongs to the owner of a site. The fact readers share
 * one search over the subject's name entries, which takes the first entry that begins with a given
 * head. Chains are read from the root end, so the owner is found at the same position whether or
 * not an operator stands below it. The publishing check compares the owner found that way with the
 * owners of the authorised signers, so the signature set must have been authorised beforehand.
 */
#include "agent/sites/masthead/SiteCertificates.h"

#include "agent/crypto/asn1/ASN1Values.h"
#include "agent/crypto/certificates/Certificates.h"
#include "agent/crypto/stores/CertificateStacks.h"
#include "foundation/formats/mime/ContentType.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/text/errors/ExceptionCopier.h"

#include <cstring>
#include <optional>
#include <string_view>

#include <zel_trust_anchors.h>

namespace {

// The subject attribute type "name", 2.5.4.41.
constexpr int nidName = 173;

AutoX509 BuiltIn(const std::uint8_t* der, std::size_t size) {
    // An unset certificate has size 0 and gives an empty AutoX509 instead of going to the parser.
    if (size == 0) return AutoX509();
    return CreateX509(ConstData(der, der + size));
}

bool BeginsWith(ConstData bytes, ConstData head) {
    // The size is compared first, so memcmp cannot read past the end of a short value.
    return bytes.Size() >= head.Size() &&
           std::memcmp(bytes.begin(), head.begin(), head.Size()) == 0;
}

bool Equals(ConstData bytes, std::string_view text) {
    return bytes.Size() == text.size() && std::memcmp(bytes.begin(), text.data(), text.size()) == 0;
}

// The bytes after `head` of the first name entry that begins with it; nothing when none does.
std::optional<ConstData> ValueAfterHead(X509_NAME* name, ConstData head) {
    if (!name) return std::nullopt;
    const CryptoFunctions& crypto = Crypto();
    const int count = crypto.X509_NAME_entry_count(name);
    for (int i = 0; i < count; ++i) {
        X509_NAME_ENTRY* entry = crypto.X509_NAME_get_entry(name, i);
        // Entries of other types are skipped, so a common name that happens to read "Server:x" is
        // not taken for a site fact.
        if (!entry || crypto.OBJ_obj2nid(crypto.X509_NAME_ENTRY_get_object(entry)) != nidName)
            continue;
        const ConstData value = AsConstData(crypto.X509_NAME_ENTRY_get_data(entry));
        // For the head "Server:" the entry "Server:relay" gives "relay". An entry that is just the
        // head gives an empty value, which is still a match and ends the search.
        if (BeginsWith(value, head)) return ConstData(value.begin() + head.Size(), value.end());
    }
    return std::nullopt;
}

// The entry is absent, or its value is exactly `enabled`.
bool AbsentOr(X509* certificate, ConstData head, std::string_view enabled) {
    if (!certificate) return true;
    const auto value = ValueAfterHead(Crypto().X509_get_subject_name(certificate), head);
    // Absent and empty differ here: without a "Type:" entry the answer is true, but a bare "Type:"
    // has an empty value, which is not "Administrator", and gives false.
    return !value || Equals(*value, enabled);
}

X509* FromEnd(stack_st_X509* chain, int position) {
    // Position 1 is the last certificate. In a chain of 4, position 3 is index 1; in a chain of 3
    // it is index 0, the leaf itself; a chain of 2 gives null.
    const int count = X509StackCount(chain);
    return count >= position ? X509StackAt(chain, count - position) : nullptr;
}

} // namespace

AutoX509 TarnelCertificate() {
    return BuiltIn(tarnel1024_der, tarnel1024_size);
}
AutoX509 Tarnel4096Certificate() {
    return BuiltIn(tarnel4096_der, tarnel4096_size);
}
AutoX509 TarnelSentrelRegistarCertificate() {
    return BuiltIn(companionRegistrar_der, companionRegistrar_size);
}
AutoX509 ActionSiteRegistrarCertificate() {
    return BuiltIn(actionSiteRegistrar1024_der, actionSiteRegistrar1024_size);
}
AutoX509 ActionSiteRegistrar4096Certificate() {
    return BuiltIn(actionSiteRegistrar4096_der, actionSiteRegistrar4096_size);
}

bool TestCertificatesEnabled() {
    return false;
}
AutoX509 TestRootSha1Certificate() {
    return AutoX509();
}
AutoX509 TestRegistrarSha1Certificate() {
    return AutoX509();
}
AutoX509 TestRootSha256Certificate() {
    return AutoX509();
}
AutoX509 TestRegistrarSha256Certificate() {
    return AutoX509();
}
AutoX509 TestRootSha384Certificate() {
    return AutoX509();
}
AutoX509 TestRegistrarSha384Certificate() {
    return AutoX509();
}

ConstData FirstNameWithHead(X509_NAME* name, ConstData head) {
    // Here an absent entry and an entry with an empty value become the same empty result.
    return ValueAfterHead(name, head).value_or(ConstData());
}

ConstData FirstNameWithHead(X509* certificate, ConstData head) {
    if (!certificate) return ConstData();
    return FirstNameWithHead(Crypto().X509_get_subject_name(certificate), head);
}

ConstData GatherURL(X509* certificate) {
    return FirstNameWithHead(certificate, "GatherURL:");
}
ConstData Server(X509* certificate) {
    return FirstNameWithHead(certificate, "Server:");
}
ConstData HashName(X509* certificate) {
    return FirstNameWithHead(certificate, "Hash:");
}
ConstData SiteName(X509* certificate) {
    return FirstNameWithHead(certificate, "Sitename:");
}
ConstData AdministratorType(X509* certificate) {
    return FirstNameWithHead(certificate, "Type:");
}

bool CustomActions(X509* certificate) {
    return AbsentOr(certificate, "CustomActions:", "Enable");
}

bool CustomRetrievedProperties(X509* certificate) {
    return AbsentOr(certificate, "CustomRetrievedProperties:", "Enable");
}

bool IsAdministrator(X509* certificate) {
    return AbsentOr(certificate, "Type:", "Administrator");
}

HashAlgorithmSet Hash(X509* certificate) {
    HashAlgorithmSet set;
    HashAlgorithmReceiver reader;
    try {
        StartReceiveAndEnd(reader(set), HashName(certificate));
    } catch (const DataOverflow&) {
        // A name longer than any digest's: the list names nothing usable.
        set.Clear();
    }
    return set;
}

X509* RootCertificate(stack_st_X509* chain) {
    return FromEnd(chain, 1);
}
X509* RegistrarCertificate(stack_st_X509* chain) {
    return FromEnd(chain, 2);
}
X509* OwnerCertificate(stack_st_X509* chain) {
    return FromEnd(chain, 3);
}

X509* OwnerCertificate(const PKCS7SignatureSet& signatures) {
    if (signatures.AuthorizedSignerCount() == 0) return nullptr;
    return OwnerCertificate(signatures.AuthorizedSigner(0));
}

bool SiteOwnersAreSimilar(X509* a, X509* b) {
    if (!a || !b) return false;
    // An identical certificate needs no further comparison; the checks below are for a reissued
    // one.
    if (Crypto().X509_cmp(a, b) == 0) return true;
    if (!SerialNumbersAreEqual(a, b)) return false;
    if (!PublicKeysAreEqual(a, b)) return false;
    const ConstData first = GatherURL(a);
    const ConstData second = GatherURL(b);
    // Two certificates without a gather URL agree on it, and the IsEmpty test keeps memcmp away
    // from empty views. The comparison is by bytes, so a difference in letter case makes different
    // owners.
    return first.Size() == second.Size() &&
           (first.IsEmpty() || std::memcmp(first.begin(), second.begin(), first.Size()) == 0);
}

bool IsCertificateAuthorizedToPublish(const PKCS7SignatureSet& signatures, stack_st_X509* chain) {
    const int count = X509StackCount(chain);
    // With 3 certificates the owner signs directly; with 4 an operator or administrator certified
    // by the owner does.
    if (count < 3 || count > 4) return false;
    X509* owner = OwnerCertificate(chain);
    for (unsigned long i = 0; i < signatures.AuthorizedSignerCount(); ++i) {
        stack_st_X509* signer = signatures.AuthorizedSigner(i);
        // A signer whose chain has fewer than 3 certificates has no owner position and is passed
        // over; one matching signer is enough.
        if (X509StackCount(signer) >= 3 && SiteOwnersAreSimilar(OwnerCertificate(signer), owner))
            return true;
    }
    return false;
}

void CheckCertificateAuthorizedToPublish(const PKCS7SignatureSet& signatures,
                                         stack_st_X509* chain) {
    RegisterExceptionCopier<CertificateNotAuthorizedToPublish>();
    if (!IsCertificateAuthorizedToPublish(signatures, chain))
        throw CertificateNotAuthorizedToPublish();
}

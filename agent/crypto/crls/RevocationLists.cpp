// Certificate revocation lists through the crypto library.
#include "agent/crypto/crls/RevocationLists.h"

#include "agent/crypto/certificates/Certificates.h"
#include "agent/crypto/keys/Keys.h"
#include "agent/crypto/stores/TaggedSets.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/formats/hashing/ASN1Time.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/io/cryptoseam/CryptoFailures.h"

namespace {

// The authority key identifier extension.
constexpr int authorityKeyIdentifierNID = 90;

// Stack and set functions call back with a void pointer, so the typed free function needs this
// adapter.
void FreeRevocationListElement(void* crl) {
    Crypto().X509_CRL_free(static_cast<X509_CRL*>(crl));
}

void* DecodeRevocationListElement(void** object, const unsigned char** in, long length) {
    return Crypto().d2i_X509_CRL(reinterpret_cast<X509_CRL**>(object), in, length);
}
int EncodeRevocationListElement(const void* object, unsigned char** out) {
    return Crypto().i2d_X509_CRL(static_cast<X509_CRL*>(const_cast<void*>(object)), out);
}

// The library's comparison gives 0 for equal strings, so the result is turned round here.
bool SameOctets(ASN1_OCTET_STRING* a, const ASN1_OCTET_STRING* b) {
    return Crypto().ASN1_OCTET_STRING_cmp(a, b) == 0;
}

} // namespace

void DisposeX509_CRL(X509_CRL* crl) noexcept {
    if (crl) Crypto().X509_CRL_free(crl);
}

void DisposeX509_CRLStack(stack_st_X509_CRL* stack) noexcept {
    // Freeing only the stack would leave its CRLs allocated; this call runs the element function
    // on each of them first.
    if (stack) Crypto().sk_pop_free(stack, FreeRevocationListElement);
}

void DisposeX509_REVOKED(X509_REVOKED* entry) noexcept {
    if (entry) Crypto().X509_REVOKED_free(entry);
}

AutoX509_CRL CreateX509_CRL() {
    AutoX509_CRL crl(Crypto().X509_CRL_new());
    if (!crl.Get()) throw CreateX509_CRL_Failed();
    return crl;
}

AutoX509_CRL DuplicateX509_CRL(X509_CRL* crl) {
    // A null CRL takes the same path as a failed copy and ends in the same exception.
    AutoX509_CRL copy(crl ? Crypto().X509_CRL_dup(crl) : nullptr);
    if (!copy.Get()) throw DuplicateX509_CRL_Failed();
    return copy;
}

AutoX509_CRLStack CreateX509_CRLStack() {
    AutoX509_CRLStack stack(Crypto().sk_new_null());
    if (!stack.Get()) throw CreateX509_CRLStackFailed();
    return stack;
}

int X509_CRLStackCount(stack_st_X509_CRL* stack) {
    return CryptoStackCount(stack);
}

X509_CRL* X509_CRLStackAt(stack_st_X509_CRL* stack, int index) {
    // The result is borrowed: the stack still owns the CRL, and the pointer is good only while the
    // CRL is in it.
    if (index < 0 || index >= X509_CRLStackCount(stack)) return nullptr;
    return static_cast<X509_CRL*>(Crypto().sk_value(stack, index));
}

AutoX509_CRLStack DuplicateX509_CRLStack(stack_st_X509_CRL* stack) {
    // Each CRL is duplicated, not shared, because both stacks free their elements. If a
    // duplication throws halfway, `copy` frees the ones already added.
    AutoX509_CRLStack copy = CreateX509_CRLStack();
    for (int i = 0; i < X509_CRLStackCount(stack); ++i)
        AddX509_CRL(copy, DuplicateX509_CRL(X509_CRLStackAt(stack, i)));
    return copy;
}

void AddX509_CRL(AutoX509_CRLStack& stack, AutoX509_CRL crl) {
    // The push returns the new element count, so 0 means failure. On the throw `crl` still owns
    // the CRL and frees it.
    if (!Crypto().sk_push(stack.Get(), crl.Get())) throw AddX509_CRLFailed();
    // Ownership is given up only after the push has worked; without this the CRL would be freed
    // twice, by the wrapper and by the stack.
    crl.Release();
}

AutoX509_CRL RemoveX509_CRL(AutoX509_CRLStack& stack, X509_CRL* crl) {
    // The search compares addresses, so an equal CRL at another address is not found and counts as
    // a failure. The removed CRL now belongs to the caller.
    void* removed = crl && stack.Get() ? Crypto().sk_delete_ptr(stack.Get(), crl) : nullptr;
    if (!removed) throw RemoveX509_CRLFailed();
    return AutoX509_CRL(static_cast<X509_CRL*>(removed));
}

void SetIssuerName(X509_CRL* crl, X509_NAME* name) {
    // The library stores a copy of the name, so the caller keeps its own; the time setters below
    // copy as well.
    if (!Crypto().X509_CRL_set_issuer_name(crl, name)) throw SetCRLIssuerName_Failed();
}

void SetLastUpdate(X509_CRL* crl, ASN1_TIME* time) {
    if (!Crypto().X509_CRL_set1_lastUpdate(crl, time)) throw SetCRLLastUpdate_Failed();
}

AutoX509_REVOKED NewX509_REVOKED(ASN1_INTEGER* serial, ASN1_TIME* time) {
    AutoX509_REVOKED entry(Crypto().X509_REVOKED_new());
    // The order of the tests matters: a failed allocation stops the chain before a setter gets a
    // null entry. The wrapper frees a half-filled entry on the throw.
    if (!entry.Get() || !Crypto().X509_REVOKED_set_serialNumber(entry.Get(), serial) ||
        !Crypto().X509_REVOKED_set_revocationDate(entry.Get(), time))
        throw AddX509_REVOKED_Failed();
    return entry;
}

void AddX509_REVOKED(X509_CRL* crl, AutoX509_REVOKED& entry) {
    // This call takes the entry itself, not a copy, so the wrapper must let go on success and only
    // then.
    if (!Crypto().X509_CRL_add0_revoked(crl, entry.Get())) throw AddX509_REVOKED_Failed();
    entry.Release();
}

void Sort(X509_CRL* crl) {
    // Sorting orders the entries by serial number and so changes the bytes that get signed; it
    // belongs before Sign.
    if (!Crypto().X509_CRL_sort(crl)) throw SortCRL_Failed();
}

void Sign(X509_CRL* crl, EVP_PKEY* key, const EVP_MD* digest) {
    // The signature covers the CRL as it stands now, so entries, times and extensions have to be
    // in place before this call.
    if (!Crypto().X509_CRL_sign(crl, key, digest)) throw SignCRL_Failed();
}

void AddExtension(X509_CRL* crl, X509_EXTENSION* extension) {
    // Position -1 appends. The library adds a copy, so the caller still owns `extension`.
    if (!Crypto().X509_CRL_add_ext(crl, extension, -1)) throw AddCRLExtension_Failed();
}

void AddExtension(X509_CRL_INFO* info, X509_EXTENSION* extension) {
    // The address of the field is passed because the library creates the stack there when the
    // first extension is added to a null one.
    if (!info || !Crypto().X509v3_add_ext(&info->extensions, extension, -1))
        throw AddCRL_INFOExtension_Failed();
}

AutoAuthorityKeyID KeyIDExtension(X509_CRL* crl) {
    if (!crl) return AutoAuthorityKeyID();
    // The null last argument asks for a sole occurrence: with two such extensions the library
    // returns null instead of the first. The result is a new object that the wrapper frees.
    return AutoAuthorityKeyID(static_cast<AUTHORITY_KEYID*>(
        Crypto().X509_CRL_get_ext_d2i(crl, authorityKeyIdentifierNID, nullptr, nullptr)));
}

AutoAuthorityKeyID KeyIDExtension(X509_CRL_INFO* info) {
    if (!info) return AutoAuthorityKeyID();
    return AutoAuthorityKeyID(static_cast<AUTHORITY_KEYID*>(
        Crypto().X509V3_get_d2i(info->extensions, authorityKeyIdentifierNID, nullptr, nullptr)));
}

void DeleteExtensionsByNID(X509_CRL* crl, int nid) {
    const ASN1_OBJECT* object = Crypto().OBJ_nid2obj(nid);
    if (!object) throw DeleteCRLExtensionsByNID_Failed();
    // Backwards, so that the positions still to visit stay valid.
    for (int i = Crypto().X509_CRL_get_ext_count(crl) - 1; i >= 0; --i) {
        X509_EXTENSION* extension = Crypto().X509_CRL_get_ext(crl, i);
        // The comparison gives 0 for the same object, so anything else is kept.
        if (Crypto().OBJ_cmp(Crypto().X509_EXTENSION_get_object(extension), object) != 0) continue;
        // Deleting only detaches the extension and hands it back, so it has to be freed here. For
        // extensions A, B, A the loop removes index 2, keeps 1 and removes 0.
        Crypto().X509_EXTENSION_free(Crypto().X509_CRL_delete_ext(crl, i));
    }
}

void CacheExtensions(X509* certificate) {
    // Purpose -1 checks no purpose; the call is made only for its side effect of filling the
    // cache.
    if (certificate) Crypto().X509_check_purpose(certificate, -1, 0);
}

bool IsSignedBy(X509_CRL* crl, EVP_PKEY* key) {
    // The library may return a negative value on error, which would count as true without the
    // comparison with 0.
    return key && Crypto().X509_CRL_verify(crl, key) > 0;
}

X509* FindIssuingCertificate(X509_CRL* crl, stack_st_X509* candidates) {
    X509_NAME* issuer = Crypto().X509_CRL_get_issuer(crl);
    AutoAuthorityKeyID authority = KeyIDExtension(crl);
    // An authority key identifier can be present without a key identifier, so this may still be
    // null. It points into `authority`, which has to outlive the loop.
    ASN1_OCTET_STRING* keyID = authority.Get() ? authority.Get()->keyid : nullptr;
    for (int i = 0; i < X509StackCount(candidates); ++i) {
        X509* candidate = X509StackAt(candidates, i);
        // A nonzero comparison means that the names differ.
        if (!candidate || Crypto().X509_NAME_cmp(Crypto().X509_get_subject_name(candidate), issuer))
            continue;
        if (keyID) {
            // The subject key identifier below is read from the cached data, so the cache must be
            // filled first.
            CacheExtensions(candidate);
            const ASN1_OCTET_STRING* subjectKeyID = Crypto().X509_get0_subject_key_id(candidate);
            // Only a differing identifier rules a candidate out. One without an identifier goes on
            // to the signature check.
            if (subjectKeyID && !SameOctets(keyID, subjectKeyID)) continue;
        }
        // This is a reference of our own, released at the end of each round. It is null when the
        // key cannot be read, which IsSignedBy answers with false.
        AutoEVP_PKEY key(Crypto().X509_get_pubkey(candidate));
        if (IsSignedBy(crl, key.Get())) return candidate;
    }
    // Failed verifications leave entries in the library's error queue; they are dropped so that a
    // later error report does not pick them up.
    Crypto().ERR_clear_error();
    return nullptr;
}

bool ShouldReplace(X509_CRL* candidate, X509_CRL* existing) {
    // Equal times give false, so a CRL with the same this-update time does not displace the
    // existing one.
    return ReadASN1_TIME(Crypto().X509_CRL_get0_lastUpdate(existing)) <
           ReadASN1_TIME(Crypto().X509_CRL_get0_lastUpdate(candidate));
}

bool CRLHasUnhandledCriticalExtension(X509_CRL* crl) {
    // The search starts before the first extension (-1) and returns an index, so 0 is a hit and a
    // negative value means none.
    return Crypto().X509_CRL_get_ext_by_critical(crl, 1, -1) >= 0;
}

bool RevocationHasUnhandledCriticalExtension(X509_REVOKED* entry) {
    return Crypto().X509_REVOKED_get_ext_by_critical(entry, 1, -1) >= 0;
}

bool CRLHasUnhandledCriticalExtension(X509_CRL_INFO* info) {
    // A list without extensions has a null stack, for which the library reports nothing found.
    return info && Crypto().X509v3_get_ext_by_critical(info->extensions, 1, -1) >= 0;
}

namespace {

// Whether the entries of a CRL or TBSCertList revoke the serial: its first entry decides.
template <class List>
bool FirstEntryRevokes(OPENSSL_STACK* entries, List* list, ASN1_INTEGER* serial) {
    // A CRL without entries may have no stack at all; it then revokes nothing.
    const int count = entries ? Crypto().sk_num(entries) : 0;
    for (int i = 0; i < count; ++i) {
        auto* entry = static_cast<X509_REVOKED*>(Crypto().sk_value(entries, i));
        // Nonzero means another serial. If serial 7 is listed twice and the first entry has a
        // critical extension, the answer is false and the second entry is not looked at.
        if (Crypto().ASN1_INTEGER_cmp(Crypto().X509_REVOKED_get0_serialNumber(entry), serial))
            continue;
        // No critical extension is understood: such a CRL or entry revokes nothing.
        return !CRLHasUnhandledCriticalExtension(list) &&
               !RevocationHasUnhandledCriticalExtension(entry);
    }
    return false;
}

} // namespace

bool RevokesSerialNumber(X509_CRL* crl, ASN1_INTEGER* serial) {
    return FirstEntryRevokes(Crypto().X509_CRL_get_REVOKED(crl), crl, serial);
}

bool RevokesSerialNumber(X509_CRL_INFO* info, ASN1_INTEGER* serial) {
    return info && FirstEntryRevokes(info->revoked, info, serial);
}

unsigned long X509_CRLWrittenSizeBound(X509_CRL* crl) {
    // Without an output pointer the library only measures. An encoding error counts as 0 bytes.
    const int length = Crypto().i2d_X509_CRL(crl, nullptr);
    return length > 0 ? static_cast<unsigned long>(length) : 0;
}

void WriteX509_CRL(Buffer& out, X509_CRL* crl) {
    // The encoder writes without knowing the end of the buffer, so the room must be checked before
    // it runs.
    if (out.RoomSize() < X509_CRLWrittenSizeBound(crl)) throw DataOverflow();
    unsigned char* at = out.Cursor();
    // The encoder moves the local pointer only; the buffer's own cursor is advanced below by the
    // length returned.
    const int length = Crypto().i2d_X509_CRL(crl, &at);
    if (length > 0) out.Advance(static_cast<std::uint32_t>(length));
}

AutoX509_CRL ReadX509_CRL(const ConstBuffer& in) {
    // Since the library moves this copy, the buffer's cursor stays put. Bytes after the CRL are
    // not an error.
    const unsigned char* at = in.Cursor();
    AutoX509_CRL crl(Crypto().d2i_X509_CRL(nullptr, &at, in.Size()));
    if (!crl.Get()) throw ReadX509_CRLFailed();
    return crl;
}

unsigned long X509_CRLStackWrittenSizeBound(stack_st_X509_CRL* stack) {
    // Measuring and writing have to use the same element encoder, or the size would not fit what
    // is written.
    return TaggedSetSize(stack, EncodeRevocationListElement);
}

void WriteX509_CRLStack(Buffer& out, stack_st_X509_CRL* stack) {
    if (!WriteTaggedSet(out, stack, EncodeRevocationListElement)) throw WriteX509_CRLStackFailed();
}

std::string WriteX509_CRLStackString(stack_st_X509_CRL* stack) {
    std::string bytes(X509_CRLStackWrittenSizeBound(stack), '\0');
    if (bytes.empty()) return bytes;
    // The buffer writes straight into the string's storage, so the string must not be resized
    // while `out` is in use.
    Buffer out(Data(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()));
    WriteX509_CRLStack(out, stack);
    return bytes;
}

void ReadX509_CRLStack(const ConstBuffer& in, stack_st_X509_CRL* stack) {
    if (!AppendTaggedSet(in, stack, DecodeRevocationListElement, FreeRevocationListElement))
        throw ReadX509_CRLStackFailed();
}

// The revocation store: a stack that owns the stored CRLs, two vectors that index them by the
// issuing key's identifier (sorted) or list them (without one), and the index of the indirect
// revocations they carry; all three change together under the store's lock.
#include "agent/crypto/revocations/RevocationStore.h"

#include "agent/crypto/CryptoInitialisationState.h"
#include "agent/crypto/extensions/ProductExtensions.h"
#include "agent/crypto/keys/Keys.h"
#include "agent/crypto/pkcs7/PKCS7Objects.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/io/fileio/FileReader.h"
#include "foundation/io/fileio/UnixFileInfo.h"
#include "foundation/io/fileio/UnixFileReadingPath.h"
#include "foundation/io/fileio/UnixFileReplacement.h"
#include "foundation/io/fileio/UnixFileWriter.h"
#include "foundation/text/errors/ExceptionCopier.h"

#include <algorithm>
#include <cstdint>

namespace {

int CompareOctets(ASN1_OCTET_STRING* a, ASN1_OCTET_STRING* b) {
    return Crypto().ASN1_OCTET_STRING_cmp(a, b);
}

X509_NAME* IssuerOf(const IndirectRevocationIndexEntry& entry) {
    return entry.revocation.Get()->issuer;
}

// The certificate's key verifies the CRL.
bool Signed(X509* certificate, X509_CRL* crl) {
    AutoEVP_PKEY key(certificate ? Crypto().X509_get_pubkey(certificate) : nullptr);
    const bool verified = IsSignedBy(crl, key.Get());
    // A failed verification only means another signer; its reasons are not kept.
    if (!verified) Crypto().ERR_clear_error();
    return verified;
}

// True unless both the certificate's subject key identifier and `keyID` exist and differ.
bool MatchesID(X509* certificate, ASN1_OCTET_STRING* keyID) {
    CacheExtensions(certificate);
    const ASN1_OCTET_STRING* subjectKeyID = Crypto().X509_get0_subject_key_id(certificate);
    return !subjectKeyID || !keyID || Crypto().ASN1_OCTET_STRING_cmp(subjectKeyID, keyID) == 0;
}

bool RevokesWithAuthority(X509_CRL* crl, X509* certificate, X509* issuer) {
    return RevokesSerialNumber(crl, Crypto().X509_get_serialNumber(certificate)) &&
           Signed(issuer, crl);
}

// The first certificate, of the CRL's own supporting certificates and then of `certificates`,
// whose key identifier fits and whose key verifies the CRL; a copy, or null.
AutoX509 FindIssuer(X509_CRL* crl, ASN1_OCTET_STRING* keyID, stack_st_X509* certificates) {
    AutoX509Stack supporting = GetSupportingCertificates(crl);
    for (stack_st_X509* candidates : {supporting.Get(), certificates})
        for (int i = 0; i < X509StackCount(candidates); ++i) {
            X509* candidate = X509StackAt(candidates, i);
            if (candidate && MatchesID(candidate, keyID) && Signed(candidate, crl))
                return DuplicateX509(candidate);
        }
    return AutoX509();
}

AutoX509_CRL BetterCRL(AutoX509_CRL a, X509_CRL* b) {
    if (!b) return a;
    if (!a.Get() || ShouldReplace(b, a.Get())) return DuplicateX509_CRL(b);
    return a;
}

} // namespace

bool operator<(const CRLWithKeyID& a, const CRLWithKeyID& b) {
    return CompareOctets(a.KeyOctets(), b.KeyOctets()) < 0;
}
bool operator<(const CRLWithKeyID& a, ASN1_OCTET_STRING* b) {
    return CompareOctets(a.KeyOctets(), b) < 0;
}
bool operator<(ASN1_OCTET_STRING* a, const CRLWithKeyID& b) {
    return CompareOctets(a, b.KeyOctets()) < 0;
}

bool operator<(const IndirectRevocationIndexEntry& a, const IndirectRevocationIndexEntry& b) {
    return Crypto().X509_NAME_cmp(IssuerOf(a), IssuerOf(b)) < 0;
}
bool operator<(const IndirectRevocationIndexEntry& a, X509_NAME* b) {
    return Crypto().X509_NAME_cmp(IssuerOf(a), b) < 0;
}
bool operator<(X509_NAME* a, const IndirectRevocationIndexEntry& b) {
    return Crypto().X509_NAME_cmp(a, IssuerOf(b)) < 0;
}

// ---- The indirect revocation index --------------------------------------------------------------

void IndirectRevocationIndex::AddIndirectRevocations(X509_CRL* crl) {
    const auto added = static_cast<std::ptrdiff_t>(entries_.size());
    int position = -1;
    for (AutoX509_CRL_INFO revocation = GetFirstZELIndirectRevocation(crl, position);
         revocation.Get(); revocation = GetNextZELIndirectRevocation(crl, position))
        entries_.push_back({crl, std::move(revocation)});
    std::stable_sort(entries_.begin() + added, entries_.end());
    std::inplace_merge(entries_.begin(), entries_.begin() + added, entries_.end());
}

void IndirectRevocationIndex::RemoveIndirectRevocations(X509_CRL* crl) {
    std::erase_if(entries_, [crl](const IndirectRevocationIndexEntry& e) { return e.crl == crl; });
}

bool IndirectRevocationIndex::IsIndirectlyRevoked(X509* certificate,
                                                  const IndirectRevocationPolicy& policy) const {
    auto [first, last] = std::equal_range(entries_.begin(), entries_.end(),
                                          Crypto().X509_get_issuer_name(certificate));
    ASN1_INTEGER* serial = Crypto().X509_get_serialNumber(certificate);
    for (auto entry = first; entry != last; ++entry) {
        try {
            if (RevokesSerialNumber(entry->revocation.Get(), serial) &&
                policy.IndirectRevocationIsAuthorized(certificate, entry->crl))
                return true;
        } catch (...) {
            // One entry never fails the check: it is only not believed.
        }
    }
    return false;
}

// ---- The store ----------------------------------------------------------------------------------

X509RevocationStore::X509RevocationStore() {
    CheckOpenSSLInitialized();
    stack_ = CreateX509_CRLStack();
}

X509RevocationStore& X509RevocationStore::The() {
    static X509RevocationStore store;
    return store;
}

X509RevocationStore::Range X509RevocationStore::FindCRLsWithIDsMatching(ASN1_OCTET_STRING* keyID) {
    if (!keyID) return {crlsByKeyID_.begin(), crlsByKeyID_.end()};
    return std::equal_range(crlsByKeyID_.begin(), crlsByKeyID_.end(), keyID);
}

X509RevocationStore::ConstRange
X509RevocationStore::FindCRLsWithIDsMatching(ASN1_OCTET_STRING* keyID) const {
    if (!keyID) return {crlsByKeyID_.begin(), crlsByKeyID_.end()};
    return std::equal_range(crlsByKeyID_.begin(), crlsByKeyID_.end(), keyID);
}

void X509RevocationStore::DeleteCRLs(Entries::iterator first, Entries::iterator last) {
    for (auto entry = first; entry != last; ++entry) {
        index_.RemoveIndirectRevocations(entry->crl);
        entry->keyID = AutoAuthorityKeyID();
        RemoveX509_CRL(stack_, entry->crl);
    }
}

bool X509RevocationStore::DropSuperseded(Entries& entries, Entries::iterator first,
                                         Entries::iterator last, X509_CRL* crl, X509* issuer) {
    auto superseded = std::stable_partition(first, last, [&](const CRLWithKeyID& e) {
        return !(Signed(issuer, e.crl) && ShouldReplace(crl, e.crl));
    });
    if (superseded == last) return false;
    DeleteCRLs(superseded, last);
    entries.erase(superseded, last);
    ++changes_;
    return true;
}

void X509RevocationStore::Add(X509_CRL* crl, stack_st_X509* certificates) {
    const CriticalSectionTokenPL token = lock_.GetToken();
    AutoAuthorityKeyID akid = KeyIDExtension(crl);
    ASN1_OCTET_STRING* keyID = akid.Get() ? akid.Get()->keyid : nullptr;
    AutoX509 issuer = FindIssuer(crl, keyID, certificates);
    if (!issuer.Get()) return;

    auto [first, last] = FindCRLsWithIDsMatching(keyID);
    DropSuperseded(crlsByKeyID_, first, last, crl, issuer.Get());
    DropSuperseded(crlsWithoutKeyID_, crlsWithoutKeyID_.begin(), crlsWithoutKeyID_.end(), crl,
                   issuer.Get());

    const auto holdsAsNew = [&](const CRLWithKeyID& e) {
        return Signed(issuer.Get(), e.crl) && !ShouldReplace(crl, e.crl);
    };
    auto [kept, keptEnd] = FindCRLsWithIDsMatching(keyID);
    if (std::any_of(kept, keptEnd, holdsAsNew) ||
        std::any_of(crlsWithoutKeyID_.begin(), crlsWithoutKeyID_.end(), holdsAsNew))
        return;

    AutoX509_CRL copy = DuplicateX509_CRL(crl);
    X509_CRL* stored = copy.Get();
    AddX509_CRL(stack_, std::move(copy));
    ++changes_;
    if (keyID) {
        auto at = std::upper_bound(crlsByKeyID_.begin(), crlsByKeyID_.end(), keyID);
        crlsByKeyID_.insert(at, CRLWithKeyID{stored, std::move(akid)});
    } else {
        crlsWithoutKeyID_.push_back(CRLWithKeyID{stored, AutoAuthorityKeyID()});
    }
    index_.AddIndirectRevocations(stored);
}

bool X509RevocationStore::IsRevoked(X509* certificate, X509* issuer) const {
    if (!certificate || !issuer) return false;
    const CriticalSectionTokenPL token = lock_.GetToken();
    CacheExtensions(issuer);
    CacheExtensions(certificate);
    auto* keyID = const_cast<ASN1_OCTET_STRING*>(Crypto().X509_get0_subject_key_id(issuer));
    if (!keyID)
        keyID = const_cast<ASN1_OCTET_STRING*>(Crypto().X509_get0_authority_key_id(certificate));
    auto [first, last] = FindCRLsWithIDsMatching(keyID);
    const auto revokes = [&](const CRLWithKeyID& e) {
        return RevokesWithAuthority(e.crl, certificate, issuer);
    };
    return std::any_of(first, last, revokes) ||
           std::any_of(crlsWithoutKeyID_.begin(), crlsWithoutKeyID_.end(), revokes);
}

void X509RevocationStore::CheckRevocation(X509* certificate, X509* issuer) const {
    RegisterExceptionCopier<CertificateRevoked>();
    if (IsRevoked(certificate, issuer)) throw CertificateRevoked();
}

bool X509RevocationStore::IsIndirectlyRevoked(X509* certificate,
                                              const IndirectRevocationPolicy& policy) const {
    const CriticalSectionTokenPL token = lock_.GetToken();
    return index_.IsIndirectlyRevoked(certificate, policy);
}

void X509RevocationStore::CheckIndirectRevocation(X509* certificate,
                                                  const IndirectRevocationPolicy& policy) const {
    RegisterExceptionCopier<CertificateRevoked>();
    RegisterExceptionCopier<CertificateIndirectlyRevoked>();
    if (IsIndirectlyRevoked(certificate, policy)) throw CertificateIndirectlyRevoked();
}

AutoX509_CRL X509RevocationStore::GetBestCRL(X509* issuer) const {
    if (!issuer) return AutoX509_CRL();
    const CriticalSectionTokenPL token = lock_.GetToken();
    CacheExtensions(issuer);
    auto* keyID = const_cast<ASN1_OCTET_STRING*>(Crypto().X509_get0_subject_key_id(issuer));
    AutoX509_CRL best;
    const auto fold = [&](const CRLWithKeyID& e) {
        if (Signed(issuer, e.crl)) best = BetterCRL(std::move(best), e.crl);
    };
    auto [first, last] = FindCRLsWithIDsMatching(keyID);
    std::for_each(first, last, fold);
    std::for_each(crlsWithoutKeyID_.begin(), crlsWithoutKeyID_.end(), fold);
    return best;
}

AutoX509_CRLStack X509RevocationStore::GetRevocationStack() const {
    const CriticalSectionTokenPL token = lock_.GetToken();
    return DuplicateX509_CRLStack(stack_.Get());
}

bool X509RevocationStore::IsEmpty() const {
    const CriticalSectionTokenPL token = lock_.GetToken();
    return crlsByKeyID_.empty() && crlsWithoutKeyID_.empty();
}

void X509RevocationStore::Clear() {
    Clear(lock_.GetToken());
}

std::uint64_t X509RevocationStore::ChangeCount() const {
    const CriticalSectionTokenPL token = lock_.GetToken();
    return changes_;
}

void X509RevocationStore::Clear(const CriticalSectionTokenPL&) {
    ++changes_;
    index_.Clear();
    crlsByKeyID_.clear();
    crlsWithoutKeyID_.clear();
    stack_ = CreateX509_CRLStack();
}

unsigned long X509RevocationStore::WrittenSizeBound() const {
    const CriticalSectionTokenPL token = lock_.GetToken();
    return X509_CRLStackWrittenSizeBound(stack_.Get());
}

void X509RevocationStore::Write(Buffer& out) const {
    const CriticalSectionTokenPL token = lock_.GetToken();
    WriteX509_CRLStack(out, stack_.Get());
}

std::string X509RevocationStore::Write() const {
    const CriticalSectionTokenPL token = lock_.GetToken();
    return WriteX509_CRLStackString(stack_.Get());
}

void X509RevocationStore::Read(const ConstBuffer& in) {
    const CriticalSectionTokenPL token = lock_.GetToken();
    // Decoded before anything is cleared: a form that does not decode changes nothing.
    AutoX509_CRLStack read = CreateX509_CRLStack();
    if (in.Size()) ReadX509_CRLStack(in, read.Get());
    Clear(token);
    stack_ = std::move(read);
    const int count = X509_CRLStackCount(stack_.Get());
    crlsByKeyID_.reserve(count);
    crlsWithoutKeyID_.reserve(count);
    for (int i = 0; i < count; ++i) {
        X509_CRL* crl = X509_CRLStackAt(stack_.Get(), i);
        AutoAuthorityKeyID akid = KeyIDExtension(crl);
        if (akid.Get() && akid.Get()->keyid)
            crlsByKeyID_.push_back(CRLWithKeyID{crl, std::move(akid)});
        else
            crlsWithoutKeyID_.push_back(CRLWithKeyID{crl, AutoAuthorityKeyID()});
        index_.AddIndirectRevocations(crl);
    }
    std::stable_sort(crlsByKeyID_.begin(), crlsByKeyID_.end());
}

// ---- Free functions -----------------------------------------------------------------------------

void StoreRevocations(PKCS7* signature, stack_st_X509* certificates, X509RevocationStore& store) {
    PKCS7_SIGNED* sign = GetSigned(signature);
    for (int i = 0; sign && i < X509_CRLStackCount(sign->crl); ++i)
        store.Add(X509_CRLStackAt(sign->crl, i), certificates);
}

bool IsRevoked(stack_st_X509* chain, const X509RevocationStore& store) {
    for (int i = 1; i < X509StackCount(chain); ++i)
        if (store.IsRevoked(X509StackAt(chain, i - 1), X509StackAt(chain, i))) return true;
    return false;
}

void CheckRevocation(stack_st_X509* chain, const X509RevocationStore& store) {
    RegisterExceptionCopier<CertificateRevoked>();
    if (IsRevoked(chain, store)) throw CertificateRevoked();
}

bool IsIndirectlyRevoked(stack_st_X509* chain, const IndirectRevocationPolicy& policy,
                         const X509RevocationStore& store) {
    for (int i = 0; i < X509StackCount(chain); ++i)
        if (store.IsIndirectlyRevoked(X509StackAt(chain, i), policy)) return true;
    return false;
}

void CheckIndirectRevocation(stack_st_X509* chain, const IndirectRevocationPolicy& policy,
                             const X509RevocationStore& store) {
    RegisterExceptionCopier<CertificateRevoked>();
    RegisterExceptionCopier<CertificateIndirectlyRevoked>();
    if (IsIndirectlyRevoked(chain, policy, store)) throw CertificateIndirectlyRevoked();
}

void LoadRevocations(const FileLocation& file, X509RevocationStore& store) {
    UnixPlatform::UnixFileInfo info;
    info.Set(file);
    if (!info.Exists()) return;
    // The size is the opened file's: the file may be replaced by a new one after its status was
    // read, and the one opened is read whole.
    UnixPlatform::FileReadingPath path(file, false);
    const std::uint64_t size = path.Length();
    if (size > 0xFFFFFFFFull) throw RevocationStoreTooLarge();
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (!bytes.empty()) {
        FileReader reader(path, 0);
        reader >> Data(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size());
    }
    store.Read(ConstBuffer(ConstData(bytes.data(), bytes.size())));
}

std::string RevocationFileContent(const X509RevocationStore& store) {
    // The bound, the emptiness and the writing in one lock period: an Add on another thread
    // cannot grow the stack between them.
    const CriticalSectionTokenPL token = store.Lock();
    const unsigned long bound = store.WrittenSizeBound();
    if (bound == 0 || store.IsEmpty()) return {};
    std::string bytes(bound, '\0');
    Buffer out(Data(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()));
    store.Write(out);
    bytes.resize(
        static_cast<std::size_t>(out.Cursor() - reinterpret_cast<std::uint8_t*>(bytes.data())));
    return bytes;
}

void StoreRevocations(const FileLocation& file, X509RevocationStore& store) {
    const std::string bytes = RevocationFileContent(store);
    if (bytes.empty()) return;
    UnixPlatform::FileReplacement replacement(file);
    UnixPlatform::FileWriter(replacement.Path(), 0) << ConstData(bytes.data(), bytes.size());
    replacement.Commit();
}

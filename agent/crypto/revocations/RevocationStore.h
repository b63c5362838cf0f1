// The agent's memory of certificate revocations: every CRL it has accepted, indexed by the
// issuing key, with the indirect revocations those CRLs carry, persisted in one file (the DER
// stack form of the revocation lists). A CRL is accepted only when one of its candidate issuers
// verifies its signature, and it replaces the older CRLs of the same signer; revocation is then
// decided by serial number and by the signer's key, never by names alone.
//
// One process-wide store (The()) serves the agent; every member holds the store's lock for its
// whole run, so it is used from any thread.
#pragma once

#include "agent/crypto/certificates/Certificates.h"
#include "agent/crypto/crls/RevocationLists.h"
#include "agent/crypto/revocations/IndirectRevocationPolicy.h"
#include "foundation/core/bytes/Buffer.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/io/platformhelpers/CriticalSection.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class CertificateRevoked : public DebuggableException {};
class CertificateIndirectlyRevoked : public DebuggableException {};
class RevocationStoreTooLarge : public DebuggableException {};

// One stored CRL with its decoded authority key identifier (none in the list of CRLs without a
// key identifier). Ordered by the identifier's key identifier octets.
struct CRLWithKeyID {
    X509_CRL* crl = nullptr; // owned by the store's stack
    AutoAuthorityKeyID keyID;

    ASN1_OCTET_STRING* KeyOctets() const { return keyID.Get() ? keyID.Get()->keyid : nullptr; }
};
bool operator<(const CRLWithKeyID& a, const CRLWithKeyID& b);
bool operator<(const CRLWithKeyID& a, ASN1_OCTET_STRING* b);
bool operator<(ASN1_OCTET_STRING* a, const CRLWithKeyID& b);

// One indirect revocation, with the CRL that carries it. Ordered by the revocation's issuer name.
struct IndirectRevocationIndexEntry {
    X509_CRL* crl = nullptr; // the carrier, owned by the store's stack
    AutoX509_CRL_INFO revocation;
};
bool operator<(const IndirectRevocationIndexEntry& a, const IndirectRevocationIndexEntry& b);
bool operator<(const IndirectRevocationIndexEntry& a, X509_NAME* b);
bool operator<(X509_NAME* a, const IndirectRevocationIndexEntry& b);

// The indirect revocations of the stored CRLs, kept sorted by issuer name; among equal names the
// earlier added come first.
class IndirectRevocationIndex {
public:
    void Clear() { entries_.clear(); }
    // One entry per indirect revocation that `crl` carries.
    void AddIndirectRevocations(X509_CRL* crl);
    // Removes the entries carried by that very CRL (by pointer).
    void RemoveIndirectRevocations(X509_CRL* crl);
    // An entry of the certificate's issuer name lists its serial and the policy authorises its
    // carrier; an entry whose checks throw is skipped.
    bool IsIndirectlyRevoked(X509* certificate, const IndirectRevocationPolicy& policy) const;
    bool IsEmpty() const { return entries_.empty(); }

private:
    std::vector<IndirectRevocationIndexEntry> entries_;
};

class X509RevocationStore {
public:
    using Entries = std::vector<CRLWithKeyID>;
    using Range = std::pair<Entries::iterator, Entries::iterator>;
    using ConstRange = std::pair<Entries::const_iterator, Entries::const_iterator>;

    // Throws OpenSSLNotInitialized before the crypto set-up.
    X509RevocationStore();
    X509RevocationStore(const X509RevocationStore&) = delete;
    X509RevocationStore& operator=(const X509RevocationStore&) = delete;

    // The process-wide store, made at the first call.
    static X509RevocationStore& The();

    // Offers a CRL with candidate issuers (its own supporting certificates are tried first);
    // stores a copy when an issuer verifies it and no equally new CRL of that signer is held,
    // dropping the older ones of the signer. The caller keeps both arguments.
    void Add(X509_CRL* crl, stack_st_X509* certificates);
    // A stored CRL signed by `issuer` revokes `certificate`.
    bool IsRevoked(X509* certificate, X509* issuer) const;
    // Throws CertificateRevoked when IsRevoked.
    void CheckRevocation(X509* certificate, X509* issuer) const;
    bool IsIndirectlyRevoked(X509* certificate, const IndirectRevocationPolicy& policy) const;
    // Throws CertificateIndirectlyRevoked when IsIndirectlyRevoked.
    void CheckIndirectRevocation(X509* certificate, const IndirectRevocationPolicy& policy) const;
    // A copy of the newest stored CRL signed by `issuer` (the first met among equally new ones);
    // null when none.
    AutoX509_CRL GetBestCRL(X509* issuer) const;
    // A deep copy of every stored CRL.
    AutoX509_CRLStack GetRevocationStack() const;
    bool IsEmpty() const;
    // How many times the stored lists have changed (a list stored or dropped, the store cleared or
    // read) since the store was made. A caller that keeps an answer it drew from the store keeps
    // the count with it: while the count is the same, the store answers every question as before.
    std::uint64_t ChangeCount() const;
    void Clear();
    // For a caller that holds the lock already.
    void Clear(const CriticalSectionTokenPL& token);

    // The DER stack form of the stored CRLs.
    unsigned long WrittenSizeBound() const;
    void Write(Buffer& out) const;
    std::string Write() const;
    // Replaces the content with the CRLs of a DER stack form. The bytes are decoded first: when
    // they do not decode, ReadX509_CRLStackFailed leaves the store as it was. Empty bytes leave
    // it empty. No signature is verified: the form holds what Add accepted earlier.
    void Read(const ConstBuffer& in);

    // The entries of CRLs with that key identifier; every entry with a key identifier for null.
    Range FindCRLsWithIDsMatching(ASN1_OCTET_STRING* keyID);
    ConstRange FindCRLsWithIDsMatching(ASN1_OCTET_STRING* keyID) const;

    // Holds the store's lock while the token lives, so that a caller can make several calls in
    // one lock period (the lock is recursive).
    CriticalSectionTokenPL Lock() const { return lock_.GetToken(); }

private:
    void DeleteCRLs(Entries::iterator first, Entries::iterator last);
    // Drops the entries of `range` that the new CRL of `issuer` supersedes; whether there were any.
    bool DropSuperseded(Entries& entries, Entries::iterator first, Entries::iterator last,
                        X509_CRL* crl, X509* issuer);

    AutoX509_CRLStack stack_;
    Entries crlsByKeyID_;
    Entries crlsWithoutKeyID_;
    IndirectRevocationIndex index_;
    std::uint64_t changes_ = 0;
    CriticalSectionPL lock_;
};

// Offers every CRL of the signature's signed data to the store, in order; nothing without a CRL
// list.
void StoreRevocations(PKCS7* signature, stack_st_X509* certificates,
                      X509RevocationStore& store = X509RevocationStore::The());
// Certificate i-1 revoked by a CRL of certificate i, for each pair of the chain (end entity
// first); the last certificate is only ever an issuer.
bool IsRevoked(stack_st_X509* chain, const X509RevocationStore& store = X509RevocationStore::The());
// Throws CertificateRevoked when IsRevoked.
void CheckRevocation(stack_st_X509* chain,
                     const X509RevocationStore& store = X509RevocationStore::The());
// Any certificate of the chain, root included, indirectly revoked.
bool IsIndirectlyRevoked(stack_st_X509* chain, const IndirectRevocationPolicy& policy,
                         const X509RevocationStore& store = X509RevocationStore::The());
// Throws CertificateIndirectlyRevoked when IsIndirectlyRevoked; direct revocation is not checked.
void CheckIndirectRevocation(stack_st_X509* chain, const IndirectRevocationPolicy& policy,
                             const X509RevocationStore& store = X509RevocationStore::The());

// Reads the persistent file into the store; a missing file leaves the store as it was. Throws
// RevocationStoreTooLarge for a file of 4 GiB or more, the file layer's errors, and
// ReadX509_CRLStackFailed (the store then keeps its CRLs).
void LoadRevocations(const FileLocation& file,
                     X509RevocationStore& store = X509RevocationStore::The());
// The bytes of the persistent file for the store, taken in one lock period; empty when the store
// is empty and nothing is to be written.
std::string RevocationFileContent(const X509RevocationStore& store);
// Writes the store to the persistent file, replacing it in one step; an empty store writes
// nothing and leaves an existing file alone. The content is taken in one lock period.
void StoreRevocations(const FileLocation& file,
                      X509RevocationStore& store = X509RevocationStore::The());

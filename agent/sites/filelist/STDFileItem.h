// STDFileItem: one entry of a site file list: where the file is fetched, its name (and, for
// "NONCLIENTFILEPATH" items, the directory part before it), kind, time, size, hashes, the site
// versions at which it was created and last modified, and how the agent stores it (transform,
// stored size and hashes, possibly still encrypted to the agent's key).
//
// Also here: the per-file metadata record that an entry's encrypted data carries once
// decrypted: version byte, serialised transform, 8-byte big-endian stored size, then a SHA-1
// digest (version 1) or "algorithm:digest" (version 2).
#pragma once

#include "agent/sites/filelist/transform/STDFileTransform.h"
#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/core/time/Instant.h"
#include "foundation/formats/hashing/OpenSSLHashValue.h"
#include "foundation/formats/url/URL.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/io/filelocation/FileName.h"
#include "foundation/text/strings/AutoUString.h"
#include "foundation/text/strings/CopiedUString.h"
#include "foundation/text/versions/ManyVersion.h"

#include <cstdint>
#include <string>
#include <vector>

struct evp_pkey_st;

class STDFileItem {
public:
    // The three item kinds: "FILE", "NONCLIENTFILE" and "NONCLIENTFILEPATH".
    static UStringRef<UTF8> ClientFileType();
    static UStringRef<UTF8> NonClientFileType();
    static UStringRef<UTF8> NonClientFilePathType();

    // An entry as a list gives it: type, URL, name (split at its last "/" or "\"), time, size,
    // hashes, creation and modification versions, relay name. Stored as published (plain).
    STDFileItem(const UStringRef<UTF8>& type, const URL& url, const UStringRef<UTF8>& name,
                const Instant& modified, std::uint64_t size,
                const std::vector<OpenSSLHashValue>& hashes, ConstManyVersionRef creation,
                ConstManyVersionRef modification, const UStringRef<UTF8>& haurlname);
    // A "FILE" entry for a file on the local disk: its URL is the file URL of the location.
    STDFileItem(const FileLocation& location, const UStringRef<UTF8>& name, const Instant& modified,
                std::uint64_t size, ConstManyVersionRef creation, ConstManyVersionRef modification);

    UStringRef<UTF8> Type() const { return type_; }
    UStringRef<UTF8> DirectoryPart() const { return directory_; }
    UStringRef<UTF8> HAURLName() const { return haurlname_; }
    const FileName& Name() const { return name_; }
    const Instant& Modified() const { return modified_; }
    const URL& GetURL() const { return url_; }
    std::uint64_t Size() const { return size_; }
    const std::vector<OpenSSLHashValue>& Hashes() const { return hashes_; }
    const ManyVersion& CreationVersions() const { return creation_; }
    const ManyVersion& ModificationVersions() const { return modification_; }
    // For "NONCLIENTFILEPATH" items the directory part and the name, else the name alone.
    AutoUString<UTF8> FilePath() const;

    const std::string& EncryptedMetadata() const { return encrypted_; }
    std::uint64_t StoredSize() const { return storedSize_; }
    const std::vector<OpenSSLHashValue>& StoredHashes() const { return storedHashes_; }
    const STDFileTransform& Transform() const { return transform_; }
    bool IsDecrypted() const { return decrypted_; }

    // The storage members, as a list's "agent-..." fields give them.
    void SetStorage(const STDFileTransform& transform, std::uint64_t storedSize,
                    const std::vector<OpenSSLHashValue>& storedHashes);
    // Metadata encrypted to the agent's key, read by Decrypt.
    void SetEncryptedMetadata(ConstData bytes) { encrypted_.assign(bytes.begin(), bytes.end()); }

    // Decrypts the encrypted metadata with the agent's private key into the transform, the
    // stored size and the stored hashes, then forgets it. Does nothing without encrypted
    // metadata. Throws the RSA and record errors; a failure leaves the item unchanged.
    void Decrypt(evp_pkey_st* key) const;
    // Empties the encrypted metadata and the stored size and hashes, and makes the transform
    // plain; the decrypted flag stays.
    void ClearAgentTransform();

    // Equal times (as the file system keeps them), sizes, hashes, names and directory parts.
    friend bool operator==(const STDFileItem& a, const STDFileItem& b);

private:
    void SplitName(const UStringRef<UTF8>& name);

    CopiedUString<UTF8> type_;
    CopiedUString<UTF8> directory_;
    CopiedUString<UTF8> haurlname_;
    FileName name_;
    Instant modified_;
    URL url_;
    std::uint64_t size_ = 0;
    std::vector<OpenSSLHashValue> hashes_;
    ManyVersion creation_;
    ManyVersion modification_;
    mutable std::string encrypted_;
    mutable std::uint64_t storedSize_ = 0;
    mutable std::vector<OpenSSLHashValue> storedHashes_;
    mutable STDFileTransform transform_;
    mutable bool decrypted_ = false;
};

// The record of a transform, a stored size and one hash (version 1 for SHA-1, else 2).
std::string WriteSTDFileMetadata(const STDFileTransform& transform, std::uint64_t storedSize,
                                 const OpenSSLHashValue& hash);
// Reads a record into the three; throws InvalidSTDFileMetadata, the transform reader's and the
// hash value's errors. On failure the three are left as they were.
void ReadSTDFileMetadata(ConstData record, STDFileTransform& transform, std::uint64_t& storedSize,
                         std::vector<OpenSSLHashValue>& hashes);

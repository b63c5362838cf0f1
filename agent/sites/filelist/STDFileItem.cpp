// Site file list entries: the name split, equality, and the per-file metadata record that an
// entry's encrypted data carries.
#include "agent/sites/filelist/STDFileItem.h"

#include "agent/crypto/certificates/Certificates.h"
#include "agent/sites/filelist/FileListErrors.h"
#include "foundation/core/bytes/Buffer.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/hashing/HashAlgorithmNames.h"
#include "foundation/formats/url/UnixFileURL.h"
#include "foundation/io/fileio/UnixFileItem.h"
#include "foundation/text/textops/TextComparison.h"

#include <algorithm>

// Builds, compares and decodes the entries of a file list. A constructor splits the published name
// into directory and plain name, and FilePath joins them again. How the agent stores the file
// arrives either directly through SetStorage or as encrypted bytes that Decrypt turns into a
// metadata record and parses. WriteSTDFileMetadata and ReadSTDFileMetadata are the two sides of
// that record and must agree byte for byte.
InvalidSTDFileMetadata::InvalidSTDFileMetadata(const char* reason)
    : ExceptionPL(StdToUTF8Ref(reason)) {}

BadFileListEntry::BadFileListEntry(const std::string& reason) : ExceptionPL(reason) {}

std::string QuotedEntryName(const UStringRef<UTF8>& name) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text = "\"";
    // The unsigned byte type matters: with a signed char, a byte above 0x7f would be negative and
    // fall under the control-character test.
    for (const std::uint8_t byte : UTF8ToStd(name)) {
        // The percent sign is escaped too, so that an escape can be told from literal text: a
        // newline becomes %0A and "%" becomes %25. Bytes from 0x80 up pass unchanged.
        if (byte < 0x20 || byte == 0x7f || byte == '%') {
            text += '%';
            text += digits[byte >> 4];
            text += digits[byte & 0x0f];
        } else {
            text += static_cast<char>(byte);
        }
    }
    return text + "\"";
}

void RequirePlainFileName(const UStringRef<UTF8>& name) {
    const std::string text = UTF8ToStd(name);
    const bool plain = !text.empty() && text != "." && text != ".." &&
                       text.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
    if (!plain) throw BadFileListEntry(QuotedEntryName(name) + " is not a plain file name");
}

UStringRef<UTF8> STDFileItem::ClientFileType() {
    return StdToUTF8Ref("FILE");
}

UStringRef<UTF8> STDFileItem::NonClientFileType() {
    return StdToUTF8Ref("NONCLIENTFILE");
}

UStringRef<UTF8> STDFileItem::NonClientFilePathType() {
    return StdToUTF8Ref("NONCLIENTFILEPATH");
}

STDFileItem::STDFileItem(const UStringRef<UTF8>& type, const URL& url, const UStringRef<UTF8>& name,
                         const Instant& modified, std::uint64_t size,
                         const std::vector<OpenSSLHashValue>& hashes, ConstManyVersionRef creation,
                         ConstManyVersionRef modification, const UStringRef<UTF8>& haurlname)
    : type_(type), haurlname_(haurlname), modified_(modified), url_(url), size_(size),
      hashes_(hashes), creation_(creation), modification_(modification) {
    // This has to run once type_ is set, because SplitName reads it to decide whether the
    // directory is kept.
    SplitName(name);
}

STDFileItem::STDFileItem(const FileLocation& location, const UStringRef<UTF8>& name,
                         const Instant& modified, std::uint64_t size, ConstManyVersionRef creation,
                         ConstManyVersionRef modification)
    : type_(ClientFileType()), modified_(modified), url_(MakeFileURL(location)), size_(size),
      creation_(creation), modification_(modification) {
    SplitName(name);
}

void STDFileItem::SplitName(const UStringRef<UTF8>& name) {
    directory_ = UStringRef<UTF8>();
    const auto* begin = name.begin();
    const auto* end = begin + name.SizeInUnits();
    // The end position stands for "no separator found"; the loop has no early exit, so the last
    // separator wins.
    const auto* separator = end;
    for (const auto* p = begin; p != end; ++p) {
        if (*p == '/' || *p == '\\') separator = p;
    }
    if (separator == end) {
        name_ = FileName(name);
        return;
    }
    // The name "a/b\c.txt" gives "c.txt" here. A name that ends in a separator gives an empty file
    // name.
    name_ = FileName(UStringRef<UTF8>(separator + 1, end));
    // The separator stays with the directory ("a/b\"), so FilePath can join the parts without
    // adding one. For the other kinds the directory is dropped.
    if (type_.Ref() == NonClientFilePathType()) directory_ = UStringRef<UTF8>(begin, separator + 1);
}

AutoUString<UTF8> STDFileItem::FilePath() const {
    AutoUString<UTF8> path = MakeUString(UStringRef<UTF8>());
    if (type_.Ref() == NonClientFilePathType()) path += directory_.Ref();
    path += name_.NameURef();
    return path;
}

// Neither the encrypted bytes nor the decrypted flag is touched, so a later Decrypt with metadata
// present overwrites these values.
void STDFileItem::SetStorage(const STDFileTransform& transform, std::uint64_t storedSize,
                             const std::vector<OpenSSLHashValue>& storedHashes) {
    transform_ = transform;
    storedSize_ = storedSize;
    storedHashes_ = storedHashes;
}

void STDFileItem::Decrypt(evp_pkey_st* key) const {
    // A second call ends here, because a successful one empties the encrypted bytes.
    if (encrypted_.empty()) return;
    std::vector<unsigned char> plain;
    RSADecryptWithPrivateKey(ConstData(encrypted_), plain, key);
    ReadSTDFileMetadata(ConstData(plain.data(), plain.size()), transform_, storedSize_,
                        storedHashes_);
    // The encrypted bytes go only after both decryption and parsing have succeeded; if either
    // throws, they are still there for another try.
    encrypted_.clear();
    decrypted_ = true;
}

void STDFileItem::ClearAgentTransform() {
    encrypted_.clear();
    storedSize_ = 0;
    storedHashes_.clear();
    transform_ = STDFileTransform();
}

bool operator==(const STDFileItem& a, const STDFileItem& b) {
    using UnixPlatform::FileItem;
    // Times are rounded first, so that a difference the file system cannot store does not make two
    // entries unequal. Type, URL, versions and storage members are not compared: the same file
    // under a new URL is still equal.
    return FileItem::RoundToFileSystem(a.modified_) == FileItem::RoundToFileSystem(b.modified_) &&
           a.size_ == b.size_ && a.hashes_ == b.hashes_ && a.name_ == b.name_ &&
           a.directory_.Ref() == b.directory_.Ref();
}

std::string WriteSTDFileMetadata(const STDFileTransform& transform, std::uint64_t storedSize,
                                 const OpenSSLHashValue& hash) {
    // The hash algorithm alone decides the version byte, and with it whether the algorithm's name
    // is written.
    const bool sha1 = hash.GetAlgorithm() == nidSHA1;
    std::string record(1, sha1 ? '\1' : '\2');
    record += WriteSTDFileTransform(transform);
    // The highest byte goes first: a size of 258 is written as six zero bytes, then 01 and 02.
    for (int shift = 56; shift >= 0; shift -= 8)
        record += static_cast<char>((storedSize >> shift) & 0xff);
    if (!sha1) {
        record += UTF8ToStd(hash.GetAlgorithmName());
        record += ':';
    }
    const ConstData digest = hash.Bytes();
    record.append(digest.begin(), digest.end());
    return record;
}

void ReadSTDFileMetadata(ConstData record, STDFileTransform& transform, std::uint64_t& storedSize,
                         std::vector<OpenSSLHashValue>& hashes) {
    ConstBuffer in(record);
    if (in.IsEmpty()) throw InvalidSTDFileMetadata("Invalid file-metadata (missing version)");
    // Each read moves the buffer on, so version, transform, size and hash must be taken in this
    // order.
    const std::uint8_t version = in.Get();
    if (version != 1 && version != 2)
        throw InvalidSTDFileMetadata("Invalid file-metadata (incompatible version)");
    // Read into temporaries: a record that fails leaves the caller's values as they were.
    const STDFileTransform readTransform = ReadSTDFileTransform(in);
    // One test covers the eight single-byte reads below.
    if (in.Size() < 8)
        throw InvalidSTDFileMetadata("Invalid file-metadata (file size is missing or invalid)");
    std::uint64_t size = 0;
    for (int i = 0; i < 8; ++i)
        size = (size << 8) | in.Get();
    const ConstData rest = in.Unread();
    OpenSSLHashValue hash;
    if (version == 1) {
        // The length must match exactly, so bytes after a version 1 digest are refused as well as
        // a short one.
        if (rest.Size() != 20)
            throw InvalidSTDFileMetadata("Invalid file-metadata (file sha1 is missing or invalid)");
        hash = OpenSSLHashValue(rest, nidSHA1);
    } else {
        // The search takes the first colon, because the raw digest may itself contain the byte
        // 0x3A.
        const auto* colon = std::find(rest.begin(), rest.end(), ':');
        // An empty algorithm name, a missing colon and an empty digest are refused. The test for a
        // missing colon precedes colon + 1, which would otherwise step past the end.
        if (colon == rest.begin() || colon == rest.end() || colon + 1 == rest.end())
            throw InvalidSTDFileMetadata("Invalid file-metadata (bad hash format))");
        hash = OpenSSLHashValue(ConstData(colon + 1, rest.end()),
                                UStringRef<UTF8>(rest.begin(), colon));
    }
    transform = readTransform;
    storedSize = size;
    // Hashes held from before are replaced, so the result has exactly one.
    hashes.assign(1, hash);
}

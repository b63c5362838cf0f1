// Site file list entries and header sets: the per-file metadata record (written and read, and its
// malformed forms), decrypting it to the agent's key (once, and without changing the item when
// it fails), the name split, equality, the difference-archive rule and the action-site epoch.
#include "agent/sites/filelist/STDFileItem.h"
#include "agent/sites/filelist/FileListErrors.h"
#include "agent/sites/filelist/FileListHeaderSet.h"
#include "agent/sites/filelist/tests/FileListTestSupport.h"

#include "agent/crypto/certificates/Certificates.h"
#include "agent/crypto/keys/Keys.h"
#include "agent/crypto/stores/tests/StoreTestSupport.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/hashing/HashAlgorithmNames.h"
#include "foundation/formats/hashing/OpenSSLHashValueErrors.h"
#include "foundation/text/textops/TextComparison.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using FileListTesting::Text;

// Builds metadata records, items and header sets by hand and compares what the readers make of
// them with expected values. A record is one version byte, the transform (two bytes when plain),
// this eight-byte size with the highest byte first, and then the digest, so SizeBytes(5) is seven
// zero bytes and a 5. The record tests read such bytes directly. The decryption tests first
// encrypt them to the owner's public key and let an item read them with the matching private key.
// The remaining tests cover name splitting, equality, difference URLs and the epoch.
std::string SizeBytes(std::uint64_t size) {
    std::string bytes;
    for (int shift = 56; shift >= 0; shift -= 8)
        bytes += static_cast<char>((size >> shift) & 0xff);
    return bytes;
}

// The digest is filler of the right length, not a computed hash; a different letter makes a
// different value.
OpenSSLHashValue Hash(const std::string& digest, std::int32_t nid = nidSHA1) {
    return OpenSSLHashValue(ConstData(digest), nid);
}

// The defaults matter to the equality test: two items built with the same name and size also share
// their time, one second after the start of 1970, and their empty hash list.
STDFileItem Item(const std::string& type, const std::string& name, std::uint64_t size = 10,
                 const std::string& url = "http://relay/f") {
    return STDFileItem(StdToUTF8Ref(type), URL(StdToUTF8Ref(url)), StdToUTF8Ref(name),
                       Instant(1000000), size, {}, ManyVersion{1}, ManyVersion{2},
                       StdToUTF8Ref(""));
}

struct RecordCase {
    const char* what;
    // A std::string because records contain zero bytes; a plain C string would end at the first
    // one.
    std::string record;
    const char* error; // null: the record reads
};

TEST(STDFileMetadataTest, MalformedRecordsNameTheirFault) {
    // Brace initialisation gives two real zero bytes, the code of the plain transform. A literal
    // such as "\0\0" would convert to an empty string.
    const std::string plain{'\0', '\0'};
    const std::string size = SizeBytes(5);
    const std::vector<RecordCase> cases = {
        {"empty", "", "Invalid file-metadata (missing version)"},
        {"version 3", std::string("\3") + plain + size + std::string(20, 'h'),
         "Invalid file-metadata (incompatible version)"},
        {"size cut", std::string("\1") + plain + std::string(7, '\0'),
         "Invalid file-metadata (file size is missing or invalid)"},
        {"21 digest bytes", std::string("\1") + plain + size + std::string(21, 'h'),
         "Invalid file-metadata (file sha1 is missing or invalid)"},
        {"19 digest bytes", std::string("\1") + plain + size + std::string(19, 'h'),
         "Invalid file-metadata (file sha1 is missing or invalid)"},
        {"colon first", std::string("\2") + plain + size + ":" + std::string(32, 'h'),
         "Invalid file-metadata (bad hash format))"},
        {"no colon", std::string("\2") + plain + size + "sha256",
         "Invalid file-metadata (bad hash format))"},
        {"colon last",
         std::string("\2") + plain + size + "sha256:", "Invalid file-metadata (bad hash format))"},
        {"sha256", std::string("\2") + plain + size + "sha256:" + std::string(32, 'h'), nullptr},
        {"sha1", std::string("\1") + plain + size + std::string(20, 'h'), nullptr},
    };
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The outputs start with values no record here contains, so both a successful read and an
        // untouched output can be told apart from the starting state.
        STDFileTransform transform = STDFileTransform::Compressed();
        std::uint64_t storedSize = 99;
        std::vector<OpenSSLHashValue> hashes = {Hash(std::string(20, 'o'))};
        if (c.error == nullptr) {
            ReadSTDFileMetadata(ConstData(c.record), transform, storedSize, hashes);
            EXPECT_EQ(transform.Type(), STDFileTransform::plain);
            EXPECT_EQ(storedSize, 5u);
            // Still one hash: the reader replaces the caller's list and does not append to it.
            ASSERT_EQ(hashes.size(), 1u);
            // Index 11 is the first byte after the version, transform and size. In a version 2
            // record it is the 's' of "sha256:", so 32 digest bytes are expected; in the version 1
            // record it is the filler 'h' of a bare 20-byte digest.
            EXPECT_EQ(hashes[0].Bytes().Size(), c.record[1 + 2 + 8] == 's' ? 32u : 20u);
            continue;
        }
        // Caught by hand because the message has to be compared as well as the type; several
        // faults share this one exception type.
        try {
            ReadSTDFileMetadata(ConstData(c.record), transform, storedSize, hashes);
            ADD_FAILURE() << "no error";
        } catch (const InvalidSTDFileMetadata& e) {
            EXPECT_EQ(Text(e.uwhat()), c.error);
        }
        // Nothing the caller holds changes on failure.
        EXPECT_EQ(transform.Type(), STDFileTransform::compressed);
        EXPECT_EQ(storedSize, 99u);
        EXPECT_EQ(hashes.size(), 1u);
    }
}

// These two faults surface as the exceptions of the hash and transform code, not as
// InvalidSTDFileMetadata, so code that catches just the latter misses them.
TEST(STDFileMetadataTest, UnknownAlgorithmAndBadTransformPassTheirErrors) {
    std::vector<OpenSSLHashValue> hashes;
    STDFileTransform transform;
    std::uint64_t size = 0;
    const std::string unknown = std::string("\2") + std::string{'\0', '\0'} + SizeBytes(1) +
                                "nohash:" + std::string(20, 'x');
    EXPECT_THROW(ReadSTDFileMetadata(ConstData(unknown), transform, size, hashes),
                 OpenSSLBadHashValueAlgorithm);
    // The transform code 3 is rejected although the record also has no digest, which shows that
    // the transform is judged before the digest.
    const std::string badTransform = std::string("\1") + std::string{'\0', '\3'} + SizeBytes(1);
    EXPECT_THROW(ReadSTDFileMetadata(ConstData(badTransform), transform, size, hashes),
                 InvalidSTDFileTransform);
    EXPECT_TRUE(hashes.empty());
}

// Covers both record versions with a transform that carries data of its own, 16 and 32 bytes, so
// the size and digest no longer sit at the offsets they have in a plain record.
TEST(STDFileMetadataTest, WrittenRecordsReadBack) {
    const STDFileTransform encrypted = STDFileTransform::Encrypted(ConstData(std::string(16, 'i')),
                                                                   ConstData(std::string(32, 'k')));
    for (const OpenSSLHashValue& hash :
         {Hash(std::string(20, 'a')), Hash(std::string(32, 'b'), 672)}) {
        // Every byte of this size is different, so a swapped or dropped byte would change the
        // value read back.
        const std::string record = WriteSTDFileMetadata(encrypted, 0x0102030405060708ull, hash);
        // The writer picks the version from the algorithm: SHA-1 gives version 1 with a bare
        // digest, and the other hash gives version 2, which puts the algorithm's name before it.
        EXPECT_EQ(record[0], hash.GetAlgorithm() == nidSHA1 ? 1 : 2);
        STDFileTransform transform;
        std::uint64_t size = 0;
        std::vector<OpenSSLHashValue> hashes;
        ReadSTDFileMetadata(ConstData(record), transform, size, hashes);
        // The transforms are compared through their written form, which covers the data they carry
        // as well as their type.
        EXPECT_EQ(WriteSTDFileTransform(transform), WriteSTDFileTransform(encrypted));
        EXPECT_EQ(size, 0x0102030405060708ull);
        ASSERT_EQ(hashes.size(), 1u);
        EXPECT_TRUE(hashes[0] == hash);
    }
}

// The record encrypted to the owner's public key, as a list's "encrypted-data" carries it.
std::string EncryptedToOwner(const std::string& record) {
    // The certificate must belong to the same role as the private key the tests pass to Decrypt,
    // here "owner".
    AutoX509 owner = StoreTesting::CAcertificate("owner");
    AutoEVP_PKEY publicKey = GetPublicKey(owner.Get());
    std::vector<unsigned char> out;
    RSAEncryptWithPublicKey(ConstData(record), out, publicKey.Get());
    return std::string(out.begin(), out.end());
}

TEST(STDFileItemDecryptTest, DecryptsOnceIntoTheStorageMembers) {
    AutoEVP_PKEY key = StoreTesting::CAKey("owner");
    STDFileItem item = Item("FILE", "a.txt");
    item.Decrypt(key.Get());
    // Without encrypted metadata the call returns quietly and does not mark the item as decrypted.
    EXPECT_FALSE(item.IsDecrypted()) << "nothing to decrypt";

    const STDFileTransform encrypted = STDFileTransform::Encrypted(ConstData(std::string(16, 'i')),
                                                                   ConstData(std::string(32, 'k')));
    const OpenSSLHashValue hash = Hash(std::string(20, 's'));
    item.SetEncryptedMetadata(
        ConstData(EncryptedToOwner(WriteSTDFileMetadata(encrypted, 48, hash))));
    item.Decrypt(key.Get());
    EXPECT_TRUE(item.IsDecrypted());
    // The ciphertext is dropped once it has been read, which is what makes a later call do
    // nothing.
    EXPECT_TRUE(item.EncryptedMetadata().empty());
    EXPECT_EQ(item.Transform().Type(), STDFileTransform::encrypted);
    EXPECT_EQ(item.StoredSize(), 48u);
    ASSERT_EQ(item.StoredHashes().size(), 1u);
    EXPECT_TRUE(item.StoredHashes()[0] == hash);

    // A second call has nothing left to read: even a null key is not touched.
    item.Decrypt(nullptr);
    EXPECT_EQ(item.StoredSize(), 48u);

    // Resets the transform, stored size and stored hashes, but the item still counts as decrypted.
    item.ClearAgentTransform();
    EXPECT_EQ(item.Transform().Type(), STDFileTransform::plain);
    EXPECT_EQ(item.StoredSize(), 0u);
    EXPECT_TRUE(item.StoredHashes().empty());
    EXPECT_TRUE(item.IsDecrypted());
}

TEST(STDFileItemDecryptTest, AFailedRecordLeavesTheItemUnchanged) {
    AutoEVP_PKEY key = StoreTesting::CAKey("owner");
    STDFileItem item = Item("FILE", "a.txt");
    const OpenSSLHashValue before = Hash(std::string(20, 'p'));
    // Gives the item storage values that differ from both the defaults and the record, so a
    // partial update would show.
    item.SetStorage(STDFileTransform::Compressed(), 77, {before});
    // The transform and the size read, then the digest is one byte too long.
    const std::string record = std::string("\1") + std::string{'\0', '\2'} + std::string(48, 'k') +
                               SizeBytes(5) + std::string(21, 'h');
    const std::string encrypted = EncryptedToOwner(record);
    item.SetEncryptedMetadata(ConstData(encrypted));
    EXPECT_THROW(item.Decrypt(key.Get()), InvalidSTDFileMetadata);
    EXPECT_EQ(item.Transform().Type(), STDFileTransform::compressed);
    EXPECT_EQ(item.StoredSize(), 77u);
    ASSERT_EQ(item.StoredHashes().size(), 1u);
    EXPECT_TRUE(item.StoredHashes()[0] == before);
    // The ciphertext stays in place after the failure, and the item is not marked as decrypted.
    EXPECT_EQ(item.EncryptedMetadata(), encrypted);
    EXPECT_FALSE(item.IsDecrypted());
}

struct NameCase {
    const char* type;
    const char* name;
    const char* fileName;
    const char* directory;
    const char* path;
};

// Either slash separates, and the last one of either kind wins: a/b\c.txt splits after the
// backslash. Just the NONCLIENTFILEPATH type keeps the directory part; for the other two types it
// is dropped, and FilePath is the bare file name.
TEST(STDFileItemTest, NamesSplitAtTheLastSeparator) {
    const std::vector<NameCase> cases = {
        {"NONCLIENTFILEPATH", "a/b\\c.txt", "c.txt", "a/b\\", "a/b\\c.txt"},
        {"FILE", "a/b\\c.txt", "c.txt", "", "c.txt"},
        {"NONCLIENTFILE", "dir/sub/file.txt", "file.txt", "", "file.txt"},
        {"NONCLIENTFILEPATH", "dir/sub/file.txt", "file.txt", "dir/sub/", "dir/sub/file.txt"},
        {"NONCLIENTFILEPATH", "plain", "plain", "", "plain"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.name);
        const STDFileItem item = Item(c.type, c.name);
        EXPECT_EQ(Text(item.Name().NameURef()), c.fileName);
        EXPECT_EQ(Text(item.DirectoryPart()), c.directory);
        EXPECT_EQ(Text(item.FilePath()), c.path);
    }
}

TEST(STDFileItemTest, EqualityIgnoresURLTypeAndVersions) {
    const STDFileItem base = Item("FILE", "a.txt");
    EXPECT_TRUE(base == Item("NONCLIENTFILE", "a.txt", 10, "http://elsewhere/x"));
    // Differs from the base in its URL, both version lists and the last argument, and still
    // compares equal.
    STDFileItem other(StdToUTF8Ref("FILE"), URL(), StdToUTF8Ref("a.txt"), Instant(1000000), 10, {},
                      ManyVersion{7}, ManyVersion{8, 1}, StdToUTF8Ref("relay"));
    EXPECT_TRUE(base == other);
    EXPECT_FALSE(base == Item("FILE", "a.txt", 11));
    EXPECT_FALSE(base == Item("FILE", "A.txt"));
    // The file names are both a.txt, so the directory part alone makes these unequal.
    EXPECT_FALSE(Item("NONCLIENTFILEPATH", "d/a.txt") == Item("NONCLIENTFILEPATH", "e/a.txt"));
    const STDFileItem hashed(StdToUTF8Ref("FILE"), URL(), StdToUTF8Ref("a.txt"), Instant(1000000),
                             10, {Hash(std::string(20, 'x'))}, {}, {}, StdToUTF8Ref(""));
    EXPECT_FALSE(base == hashed);
    const STDFileItem later(StdToUTF8Ref("FILE"), URL(), StdToUTF8Ref("a.txt"), Instant(2000000),
                            10, {}, {}, {}, StdToUTF8Ref(""));
    EXPECT_FALSE(base == later);
}

struct DifferenceCase {
    std::uint32_t version;
    const char* list;
    unsigned long from;
    const char* url;
};

// The flag at position i stands for the version i + 1 steps back. With version 10 and "101", 9
// reads the first flag and gets a URL, 8 reads the '0' and gets none, 7 reads the last '1', and 6
// lies past the end. The current version, newer ones and 0 give an empty URL.
TEST(FileListHeaderSetTest, DifferenceArchivesFollowTheFlags) {
    // 300 flags, so the cut is what decides the last two cases: version 744 uses position 255, the
    // last one kept, while 743 would use position 256, which holds a '1' before the cut.
    const std::string longList = "0" + std::string(299, '1');
    const std::vector<DifferenceCase> cases = {
        {10, "101", 9, "http://d/9"},
        {10, "101", 8, ""},
        {10, "101", 7, "http://d/7"},
        {10, "101", 6, ""},
        {10, "101", 10, ""},
        {10, "101", 0, ""},
        {10, "101", 11, ""},
        {5, "1", 4, "http://d/4"},
        {5, "1", 3, ""},
        {0, "1", 1, ""},
        // A list longer than 256 bytes is cut: only 256 versions back can have archives.
        {1000, longList.c_str(), 1000 - 256, "http://d/744"},
        {1000, longList.c_str(), 1000 - 257, ""},
    };
    for (const DifferenceCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.version) + " " + std::to_string(c.from));
        FileListHeaderSet headers;
        headers.SetVersion(c.version);
        headers.SetSiteDifferences(ConstData("http://d/"), ConstData(std::string(c.list)));
        EXPECT_EQ(Text(headers.SiteDifferenceURL(c.from).UText()), c.url);
    }
    // The flag for version 4 is set, yet an empty base address yields no URL.
    FileListHeaderSet noBase;
    noBase.SetVersion(5);
    noBase.SetSiteDifferences(ConstData(""), ConstData("1"));
    EXPECT_TRUE(noBase.SiteDifferenceURL(4).UText().IsEmpty());
}

// Setting the text does not parse it, so a bad time goes unnoticed until the flag is asked for.
TEST(FileListHeaderSetTest, TheEpochIsParsedOnDemand) {
    FileListHeaderSet headers;
    EXPECT_FALSE(headers.UseActionSiteEpochFlag());
    EXPECT_EQ(Instant(headers.ActionSiteEpoch()), Instant::Jan_1_1970_GMT());

    headers.SetEpochText(StdToUTF8Ref("not a time"));
    EXPECT_ANY_THROW(headers.UseActionSiteEpochFlag());
    // The failure is not remembered as a plain "no epoch": each of the two calls throws.
    EXPECT_ANY_THROW(headers.UseActionSiteEpochFlag()) << "tried again";
    // Reading the epoch itself does not throw after the failed parse; it still gives the 1970
    // default.
    EXPECT_EQ(Instant(headers.ActionSiteEpoch()), Instant::Jan_1_1970_GMT());

    headers.SetEpochText(StdToUTF8Ref("Tue, 01 Jan 2002 00:00:00 +0000"));
    EXPECT_TRUE(headers.UseActionSiteEpochFlag());
    // Instant counts microseconds since 1970: 11688 days of 86400 seconds make 1009843200 seconds,
    // times one million.
    EXPECT_EQ(Instant(headers.ActionSiteEpoch()), Instant(1009843200LL * 1000000));

    // Clearing also discards an epoch that has already been parsed, so the flag falls back to
    // false.
    headers.Clear();
    EXPECT_FALSE(headers.UseActionSiteEpochFlag());
    EXPECT_EQ(headers.Version(), 0u);
}

} // namespace

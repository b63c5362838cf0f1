// Algorithm sets, hash sets over files (against sha1sum and sha256sum), the binary form of hash
// values with its malformed inputs, and the algorithm names the set and table answer.
#include "foundation/formats/hashing/HashSet.h"

#include "foundation/formats/hashing/EVPInitializer.h"
#include "foundation/formats/hashing/HashAlgorithmNames.h"
#include "foundation/formats/hashing/OpenSSLHashValueErrors.h"
#include "foundation/formats/hashing/tests/HashingTestSupport.h"
#include "foundation/formats/serialise/DataSerialize.h"
#include "foundation/io/cryptoseam/OpenSSLError.h"
#include "foundation/io/fileerrors/FormatError.h"
#include "foundation/text/streams/ConstDataReader.h"
#include "foundation/text/streams/StringReceiver.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using HashingTest::At;

std::string Text(const UStringRef<UTF8>& text) {
    return std::string(text.begin(), text.end());
}

std::vector<std::int32_t> Members(const HashAlgorithmSet& set) {
    return std::vector<std::int32_t>(set.begin(), set.end());
}

TEST(HashAlgorithmSetTest, InsertsUnitesAndIntersects) {
    EXPECT_TRUE(HashAlgorithmSet(0).Empty());
    EXPECT_EQ(HashAlgorithmSet(64, 64).Size(), 1u);
    EXPECT_EQ(Members(HashAlgorithmSet(672, 4, 64)), (std::vector<std::int32_t>{4, 64, 672}));

    struct Case {
        HashAlgorithmSet a;
        HashAlgorithmSet b;
        std::vector<std::int32_t> both;
        std::vector<std::int32_t> either;
    };
    const Case cases[] = {
        {HashAlgorithmSet(4, 64, 672),
         HashAlgorithmSet(64, 672, 674),
         {64, 672},
         {4, 64, 672, 674}},
        {HashAlgorithmSet(4), HashAlgorithmSet(674), {}, {4, 674}},
        {HashAlgorithmSet(), HashAlgorithmSet(64), {}, {64}},
        {HashAlgorithmSet(64, 672), HashAlgorithmSet(64, 672), {64, 672}, {64, 672}},
    };
    for (const Case& c : cases) {
        HashAlgorithmSet intersection = c.a;
        intersection &= c.b;
        EXPECT_EQ(Members(intersection), c.both);
        HashAlgorithmSet reversed = c.b;
        reversed &= c.a;
        EXPECT_EQ(Members(reversed), c.both);
        HashAlgorithmSet united = c.a;
        united |= c.b;
        EXPECT_EQ(Members(united), c.either);
    }
    HashAlgorithmSet set(4, 64);
    set.Erase(4);
    EXPECT_FALSE(set.Contains(4));
    EXPECT_TRUE(set.Contains(64));
    set.Clear();
    EXPECT_TRUE(set.Empty());
}

TEST(HashAlgorithmNamesTest, NameValidityAndTheNameOfAValue) {
    EXPECT_TRUE(IsValidHashAlgorithmName(U8("rsa-SHA-256")));
    EXPECT_FALSE(IsValidHashAlgorithmName(U8("sha3")));
    EXPECT_FALSE(IsValidHashAlgorithmName(U8("")));
    EXPECT_EQ(Text(OpenSSLHashValue(672).GetAlgorithmName().Ref()), "sha256");
    EXPECT_THROW(OpenSSLHashValue().GetAlgorithmName(), InvalidHashAlgorithmNID);
    EXPECT_STREQ(InvalidHashAlgorithmName(U8("sha3")).what(), "Invalid hash algorithm name (sha3)");
    const std::uint8_t bytes[] = {0x00, 0xAB};
    EXPECT_EQ(Text(OpenSSLHashValue(ConstData(bytes, 2), 64).AsHexUString().Ref()), "00ab");
}

TEST(EVPInitializerTest, EveryNIDOfTheTableHasItsDigestAndNoOtherHasOne) {
    for (const auto& known : HashingTest::knownDigests) {
        const EVP_MD* digest = GetEVP_MD(known.nid);
        ASSERT_NE(digest, nullptr) << known.nid;
        EXPECT_EQ(Crypto().EVP_MD_type(digest), known.nid);
    }
    for (std::int32_t nid : {0, 1, 5, 65, 1000, -64})
        EXPECT_EQ(GetEVP_MD(nid), nullptr) << nid;
}

// The output of one of the coreutils digest programs for the file.
std::string ToolDigest(const std::string& tool, const std::string& path) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen((tool + " '" + path + "'").c_str(), "r"),
                                               pclose);
    if (!pipe) return "";
    char line[256] = {};
    if (!fgets(line, sizeof line, pipe.get())) return "";
    const std::string text(line);
    return text.substr(0, text.find(' '));
}

TEST(HashSetTest, DigestsAFileWithEveryAlgorithmOfTheSetInOnePass) {
    Testing::TemporaryFolder folder;
    std::string content;
    for (int i = 0; i < 10000; ++i)
        content += static_cast<char>((i * 131) & 0xFF);
    const std::string path = folder.WriteFile("data.bin", content);
    HashSet hashes;
    HashFile(At(path), HashAlgorithmSet(64, 672), hashes);
    EXPECT_EQ(hashes.Get(4), nullptr);
    ASSERT_NE(hashes.Get(64), nullptr);
    ASSERT_NE(hashes.Get(672), nullptr);
    EXPECT_EQ(hashes.Get(64)->Value().AsHexString(), ToolDigest("sha1sum", path));
    EXPECT_EQ(hashes.Get(672)->Value().AsHexString(), ToolDigest("sha256sum", path));
    EXPECT_EQ(hashes.Get(672)->Value().GetAlgorithm(), 672);
    EXPECT_EQ(hashes.Algorithms(), HashAlgorithmSet(64, 672));
}

TEST(HashSetTest, HashFileDigestsARangeOrTheRestOfAFile) {
    Testing::TemporaryFolder folder;
    const std::string path = folder.WriteFile("abc.txt", "xxabcyy");
    const EVP_MD* sha1 = GetEVP_MD(64);
    EXPECT_EQ(HashFile(At(path), sha1, 2, 5).AsHexString(), HashingTest::knownDigests[1].abc);
    EXPECT_EQ(HashFile(At(path), sha1, 7).AsHexString(), HashingTest::knownDigests[1].empty);
    EXPECT_THROW(HashFile(At(folder.Child("missing")), sha1, 0), std::exception);
}

TEST(HashSetTest, AnNIDOutsideTheTableFailsAtStart) {
    HashSet hashes;
    hashes(HashAlgorithmSet(64, 999));
    ASSERT_NE(hashes.Get(999), nullptr);
    EXPECT_THROW(hashes.Start(), NewDigestBIOFailed);
}

std::string Serialised(const OpenSSLHashValue& value) {
    std::string bytes;
    StringReceiver out(bytes);
    out.Start();
    DataSerialize(out, value);
    return bytes;
}

OpenSSLHashValue Deserialised(const std::string& bytes) {
    ConstDataReader in(ConstData(bytes.data(), bytes.size()));
    OpenSSLHashValue value;
    DataSerialize(in, value);
    return value;
}

std::string Le32(std::uint32_t n) {
    std::string bytes;
    for (int i = 0; i < 4; ++i)
        bytes += static_cast<char>((n >> (8 * i)) & 0xFF);
    return bytes;
}

TEST(HashValueSerialiseTest, SHA1IsPlainAndOthersCarryTheirNID) {
    const std::string sha1Bytes(20, '\x5A');
    const OpenSSLHashValue sha1(ConstData(sha1Bytes.data(), sha1Bytes.size()), 64);
    EXPECT_EQ(Serialised(sha1), Le32(20) + sha1Bytes);
    EXPECT_TRUE(Deserialised(Serialised(sha1)) == sha1);

    const std::string sha256Bytes(32, '\xC3');
    const OpenSSLHashValue sha256(ConstData(sha256Bytes.data(), sha256Bytes.size()), 672);
    const std::string form = Serialised(sha256);
    EXPECT_EQ(form.size(), 44u);
    EXPECT_EQ(form, Le32(0xFFFFFFFF) + Le32(32) + sha256Bytes + Le32(672));
    EXPECT_TRUE(Deserialised(form) == sha256);
    EXPECT_THROW(Serialised(OpenSSLHashValue()), OpenSSLNoAlgorithm);
}

TEST(HashValueSerialiseTest, MalformedFormsAreRefusedAndLeaveTheTargetAlone) {
    const std::string bytes64(64, '\x01');
    struct Case {
        std::string input;
        const char* expected;
    };
    const Case cases[] = {
        {Le32(65) + std::string(65, 'x'), "FormatError"},
        {Le32(0xFFFFFFFF) + Le32(65) + std::string(65, 'x') + Le32(674), "FormatError"},
        {Le32(0xFFFFFFFF) + Le32(20) + std::string(20, 'x') + Le32(0),
         "Bad OpenSSLHashValue algorithm NID (0)"},
        {Le32(0xFFFFFFFF) + Le32(20) + std::string(20, 'x') + Le32(12345),
         "Bad OpenSSLHashValue algorithm NID (12345)"},
        {Le32(20) + std::string(10, 'x'), "NoMoreData"},
        {Le32(0xFFFFFFFF) + Le32(20) + std::string(20, 'x'), "NoMoreData"},
        {std::string("\x14\x00", 2), "NoMoreData"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        ConstDataReader in(ConstData(c.input.data(), c.input.size()));
        OpenSSLHashValue value(ConstData(bytes64.data(), bytes64.size()), 674);
        try {
            DataSerialize(in, value);
            ADD_FAILURE() << "no failure";
        } catch (const std::exception& failure) {
            EXPECT_NE(std::string(failure.what()).find(c.expected), std::string::npos)
                << failure.what();
        }
        EXPECT_EQ(value.Size(), 64);
        EXPECT_EQ(value.GetAlgorithm(), 674);
    }
    EXPECT_EQ(Deserialised(Le32(64) + bytes64).Size(), 64);
}

} // namespace

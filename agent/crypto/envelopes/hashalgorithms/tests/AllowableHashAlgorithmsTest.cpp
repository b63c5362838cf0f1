// The allowed digest lists: defaults, replacement with invalid names dropped, case-blind
// membership, list equality by digest, and readers that always see one whole state while another
// thread replaces the lists.
#include "agent/crypto/envelopes/hashalgorithms/AllowableHashAlgorithms.h"

#include "foundation/formats/hashing/HashAlgorithmNames.h"
#include "foundation/formats/hashing/OpenSSLHashValueErrors.h"

#include <gtest/gtest.h>

#include <atomic>
#include <initializer_list>
#include <limits>
#include <string>
#include <thread>

namespace {

UStringRef<UTF8> U(const char* text) {
    return EncodingCast<UStringRef<UTF8>>(text);
}

HashAlgorithms List(std::initializer_list<const char*> names) {
    HashAlgorithms list;
    for (const char* name : names)
        list.push_back(U(name));
    return list;
}

std::string Text(const HashAlgorithms& list) {
    return EncodingCast<std::string>(list.ToString().Ref());
}

// Puts the process's lists back to their defaults whatever a test did to them.
class AllowableHashAlgorithmsTest : public ::testing::Test {
protected:
    void TearDown() override {
        HashAlgorithms defaults;
        AllowableHashAlgorithms::PushDefaultAllowed(defaults);
        AllowableHashAlgorithms::The().SetAlgorithms(defaults, defaults);
    }
};

} // namespace

TEST_F(AllowableHashAlgorithmsTest, BothListsStartAsSha256ThenSha1) {
    AllowableHashAlgorithms& lists = AllowableHashAlgorithms::The();
    EXPECT_EQ(&lists, &AllowableHashAlgorithms::The());
    EXPECT_EQ(Text(lists.GetSignatureAlgorithms()), "sha256,sha1");
    EXPECT_EQ(Text(lists.GetDownloadAlgorithms()), "sha256,sha1");
    HashAlgorithms list = List({"md5", "sha512"});
    AllowableHashAlgorithms::PushDefaultAllowed(list);
    EXPECT_EQ(Text(list), "sha256,sha1");
    EXPECT_EQ(Text(HashAlgorithms()), "");
}

TEST_F(AllowableHashAlgorithmsTest, SetAlgorithmsKeepsTheValidNamesInTheirOrderAndCase) {
    AllowableHashAlgorithms& lists = AllowableHashAlgorithms::The();
    // "pgp-sha1" names SHA-1 to the system's table, but the crypto library has no such digest.
    lists.SetAlgorithms(List({"sha512", "pgp-sha1"}), List({"SHA256", "pgp-sha1", "sha1"}));
    EXPECT_EQ(Text(lists.GetDownloadAlgorithms()), "sha512");
    EXPECT_EQ(Text(lists.GetSignatureAlgorithms()), "SHA256,sha1");
    EXPECT_TRUE(lists.IsSignatureAlgorithm(U("sha256")));
    EXPECT_TRUE(lists.IsSignatureAlgorithm(U("SHA1")));
    EXPECT_FALSE(lists.IsSignatureAlgorithm(U("sha512")));
    EXPECT_TRUE(lists.IsDownloadAlgorithm(U("SHA512")));
    EXPECT_FALSE(lists.IsDownloadAlgorithm(U("sha256")));

    lists.SetAlgorithms(HashAlgorithms(), HashAlgorithms());
    EXPECT_TRUE(lists.GetSignatureAlgorithms().empty());
    EXPECT_FALSE(lists.IsSignatureAlgorithm(U("sha256")));
    EXPECT_FALSE(lists.IsDownloadAlgorithm(U("sha1")));
}

TEST_F(AllowableHashAlgorithmsTest, APushedNameMustNameADigest) {
    HashAlgorithms list = List({"sha1"});
    for (const char* name : {"bogus", "", "sha", "sha256 "}) {
        EXPECT_THROW(list.push_back(U(name)), InvalidHashAlgorithmName) << name;
        EXPECT_EQ(Text(list), "sha1") << name;
    }
    try {
        list.push_back(U("bogus"));
    } catch (const InvalidHashAlgorithmName& failure) {
        EXPECT_STREQ(failure.what(), "Invalid hash algorithm name (bogus)");
    }
    EXPECT_TRUE(AllowableHashAlgorithms::IsValidHashAlgorithm(U("sha384")));
    EXPECT_FALSE(AllowableHashAlgorithms::IsValidHashAlgorithm(U("pgp-sha1")));
    EXPECT_FALSE(AllowableHashAlgorithms::IsValidHashAlgorithm(U("whirlpool")));
}

TEST_F(AllowableHashAlgorithmsTest, ListsAreEqualWhenTheyNameTheSameDigestsInOrder) {
    EXPECT_TRUE(List({"SHA256", "sha1"}) == List({"sha256", "SHA-1"}));
    EXPECT_FALSE(List({"sha1", "sha256"}) == List({"sha256", "sha1"}));
    EXPECT_FALSE(List({"sha256"}) == List({"sha256", "sha1"}));
    EXPECT_TRUE(HashAlgorithms() == HashAlgorithms());

    unsigned long index = 99;
    EXPECT_TRUE(AllowableHashAlgorithms::IsInWhiteList(List({"sha512", "SHA256", "sha256"}),
                                                       U("sha256"), index));
    EXPECT_EQ(index, 1u);
    index = 99;
    EXPECT_FALSE(AllowableHashAlgorithms::IsInWhiteList(List({"sha512"}), U("sha1"), index));
    EXPECT_EQ(index, 99u);
}

TEST_F(AllowableHashAlgorithmsTest, ReadersSeeOneWholeStateWhileAnotherThreadSetsTheLists) {
    AllowableHashAlgorithms& lists = AllowableHashAlgorithms::The();
    const HashAlgorithms one = List({"sha512", "sha384", "sha256"});
    const HashAlgorithms two = List({"sha1"});
    lists.SetAlgorithms(one, one);
    std::atomic<bool> done = false;
    std::thread writer([&] {
        for (int i = 0; i < 2000; ++i)
            lists.SetAlgorithms(i % 2 ? one : two, i % 2 ? one : two);
        done = true;
    });
    int torn = 0;
    while (!done) {
        const HashAlgorithms seen = lists.GetSignatureAlgorithms();
        if (!(seen == one) && !(seen == two)) ++torn;
    }
    writer.join();
    EXPECT_EQ(torn, 0);
}

namespace {

TEST_F(AllowableHashAlgorithmsTest, ChooseBestHashFollowsTheListOrderNotTheValues) {
    const std::uint8_t bytes[] = {1, 2, 3};
    const std::vector<OpenSSLHashValue> values = {
        OpenSSLHashValue(ConstData(bytes, sizeof bytes), nidSHA1),
        OpenSSLHashValue(ConstData(bytes, sizeof bytes), nidSHA256)};
    EXPECT_EQ(AllowableHashAlgorithms::ChooseBestHash(List({"sha256", "sha1"}), values),
              &values[1]);
    EXPECT_EQ(AllowableHashAlgorithms::ChooseBestHash(List({"SHA1", "sha256"}), values),
              &values[0]);
    EXPECT_EQ(AllowableHashAlgorithms::ChooseBestHash(List({"sha512"}), values), nullptr);
    EXPECT_EQ(AllowableHashAlgorithms::ChooseBestHash(HashAlgorithms(), values), nullptr);
    EXPECT_EQ(AllowableHashAlgorithms::ChooseBestHash(List({"sha256"}), {}), nullptr);
}

// The strongest is the first and the weakest the last name the crypto library has a digest for,
// kept as given.
TEST_F(AllowableHashAlgorithmsTest, StrongestAndWeakestAreTheFirstAndLastValidNamesElseSha1) {
    struct Case {
        HashAlgorithms list;
        const char* strongest;
        const char* weakest;
    };
    const Case cases[] = {
        {List({"sha256", "sha1"}), "sha256", "sha1"},
        {List({"SHA512", "SHA256"}), "SHA512", "SHA256"},
        {List({"pgp-sha1", "sha256", "pgp-sha1"}), "sha256", "sha256"},
        {List({"pgp-sha1"}), "sha1", "sha1"},
        {HashAlgorithms(), "sha1", "sha1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EncodingCast<std::string>(
                      AllowableHashAlgorithms::StrongestHashAlgorithmFromList(c.list).Ref()),
                  c.strongest);
        EXPECT_EQ(EncodingCast<std::string>(
                      AllowableHashAlgorithms::WeakestHashAlgorithmFromList(c.list).Ref()),
                  c.weakest);
    }
}

TEST_F(AllowableHashAlgorithmsTest, UseThisHashKeepsTheStrongestOfferedHash) {
    HashAlgorithms list;
    AllowableHashAlgorithms::PushDefaultAllowed(list);
    unsigned long best = std::numeric_limits<unsigned long>::max();
    EXPECT_TRUE(AllowableHashAlgorithms::UseThisHash(list, U("sha1:0a1b"), true, best));
    EXPECT_EQ(best, 1u);
    EXPECT_TRUE(AllowableHashAlgorithms::UseThisHash(list, U(" SHA256 : 9f"), true, best));
    EXPECT_EQ(best, 0u);
    EXPECT_FALSE(AllowableHashAlgorithms::UseThisHash(list, U("sha1:0a1b"), true, best));
    EXPECT_EQ(best, 0u);
    for (const char* refused : {":x", "", "  :sha1", "md5:00", "sha512:00"})
        EXPECT_FALSE(AllowableHashAlgorithms::UseThisHash(list, U(refused), true, best)) << refused;
    // Not preferring the stronger one: the position must be at the best one or after it.
    unsigned long from = 1;
    EXPECT_FALSE(AllowableHashAlgorithms::UseThisHash(list, U("sha256:00"), false, from));
    EXPECT_TRUE(AllowableHashAlgorithms::UseThisHash(list, U("sha1:00"), false, from));
    EXPECT_EQ(from, 1u);
    // A name on the list that the crypto library has no digest for.
    HashAlgorithms legacy = List({"pgp-sha1"});
    unsigned long none = std::numeric_limits<unsigned long>::max();
    EXPECT_FALSE(AllowableHashAlgorithms::UseThisHash(legacy, U("pgp-sha1:00"), true, none));
    EXPECT_EQ(none, std::numeric_limits<unsigned long>::max());
}

TEST_F(AllowableHashAlgorithmsTest, AValueIsTestedByItsAlgorithmsName) {
    AllowableHashAlgorithms::The().SetAlgorithms(List({"sha256"}), List({"SHA256", "sha1"}));
    const OpenSSLHashValue sha1(nidSHA1);
    const OpenSSLHashValue sha256(nidSHA256);
    EXPECT_FALSE(AllowableHashAlgorithms::The().IsDownloadAlgorithm(sha1));
    EXPECT_TRUE(AllowableHashAlgorithms::The().IsDownloadAlgorithm(sha256));
    EXPECT_TRUE(AllowableHashAlgorithms::The().IsSignatureAlgorithm(sha1));
    EXPECT_TRUE(AllowableHashAlgorithms::The().IsSignatureAlgorithm(sha256));
    EXPECT_THROW(AllowableHashAlgorithms::The().IsSignatureAlgorithm(OpenSSLHashValue()),
                 DebuggableException);
}

} // namespace

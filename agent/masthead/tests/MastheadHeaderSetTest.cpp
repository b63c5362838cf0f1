// Filling a masthead header set field by field, as the masthead reader delivers the fields: the
// integer field's decimal parsing (white space, bad bytes, overflow, values split into chunks),
// repeated fields and the reset.
#include "agent/masthead/MastheadHeaderSet.h"

#include "agent/masthead/MastheadMaker.h"
#include "agent/masthead/tests/MastheadFileText.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "testing/ScopedLocale.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

const char cFipsField[] = "x-zel-require-fips-cryptography";

// Delivers one field whose value comes in the given chunks.
void Deliver(MastheadHeaderReceiver& receiver, std::string_view name,
             const std::vector<std::string>& chunks) {
    DataReceiver& value = receiver.StartField(0, ConstData(name));
    value.Start();
    for (const std::string& chunk : chunks)
        value.Receive(ConstData(std::string_view(chunk)));
    value.ReceiveEnd();
}

// The integer after a reset and one field with `text` (in one chunk and byte by byte).
void ExpectInteger(const std::string& text, std::uint32_t expected) {
    std::vector<std::string> bytes;
    for (const char c : text)
        bytes.emplace_back(1, c);
    for (const auto& chunks : {std::vector<std::string>{text}, bytes}) {
        MastheadHeaderSet set;
        MastheadHeaderSetMaker maker;
        MastheadHeaderReceiver& receiver = maker(set, 2);
        receiver.Reset();
        Deliver(receiver, cFipsField, chunks);
        EXPECT_EQ(set.requireFIPSCryptography, expected)
            << "'" << text << "' in " << chunks.size() << " chunks";
    }
}

TEST(MastheadHeaderSetTest, TheFipsFieldIsADecimalNumberAndABadValueLeavesZero) {
    struct Case {
        const char* text;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {"1", 1},
        {"0", 0},
        {"7", 7},
        {"1 ", 1},
        {" \t1 2\t", 12},
        {"0042", 42},
        {"4294967295", 4294967295u},
        // Not numbers: the field keeps its reset value.
        {"yes", 0},
        {"1x", 0},
        {"-1", 0},
        {"+1", 0},
        {"1.0", 0},
        {"1\r", 0},
        {"4294967296", 0},
        {"42949672950", 0},
        {"99999999999999999999", 0},
        {"", 0},
        {"   ", 0},
    };
    for (const Case& c : cases)
        ExpectInteger(c.text, c.expected);
}

TEST(MastheadHeaderSetTest, ALaterFipsFieldReplacesAnEarlierOneUnlessItIsNoNumber) {
    MastheadHeaderSet set;
    MastheadHeaderSetMaker maker;
    MastheadHeaderReceiver& receiver = maker(set, 2);
    receiver.Reset();
    Deliver(receiver, cFipsField, {"3"});
    EXPECT_EQ(set.requireFIPSCryptography, 3u);
    Deliver(receiver, cFipsField, {"0"});
    EXPECT_EQ(set.requireFIPSCryptography, 0u);
    Deliver(receiver, cFipsField, {"5"});
    Deliver(receiver, cFipsField, {"five"});
    EXPECT_EQ(set.requireFIPSCryptography, 5u);
    // An overflow in one field does not spill into the next one.
    Deliver(receiver, cFipsField, {"4294967296"});
    Deliver(receiver, cFipsField, {"6"});
    EXPECT_EQ(set.requireFIPSCryptography, 6u);
}

TEST(MastheadHeaderSetTest, TheResetClearsTheFieldsAndOtherNamesAreIgnored) {
    MastheadHeaderSet set;
    set.requireFIPSCryptography = 9;
    set.zqvCharset = "stale";
    MastheadHeaderSetMaker maker;
    MastheadHeaderReceiver& receiver = maker(set, 2);
    receiver.Reset();
    EXPECT_EQ(set.requireFIPSCryptography, 0u);
    EXPECT_EQ(set.zqvCharset, "");
    // Names arrive in lower case; anything else, or a near miss, is another field.
    Deliver(receiver, "X-Zel-Require-Fips-Cryptography", {"1"});
    Deliver(receiver, "x-zel-require-fips-cryptography2", {"1"});
    Deliver(receiver, "x-zel-require-fips", {"1"});
    EXPECT_EQ(set.requireFIPSCryptography, 0u);
}

// The header set of a masthead file whose signed entity has `fields`.
MastheadHeaderSet ReadFields(const std::string& fields) {
    Testing::TemporaryFolder folder;
    const std::string path =
        folder.WriteFile("masthead.azqm", MastheadTesting::Signed(MastheadTesting::Entity(fields)));
    MastheadHeaderSet set;
    MastheadHeaderSetMaker maker;
    ReadMastheadHeaders(FileLocation(EncodingCast<UStringRef<UTF8>>(path)), maker(set, 2));
    return set;
}

constexpr std::int64_t day = 86400LL * 1000000;

TEST(MastheadHeaderSetTest, TextFieldsFromAMastheadFile) {
    for (const char* locale : {"C", "C.UTF-8"}) {
        Testing::ScopedLocale scoped(locale);
        const MastheadHeaderSet set = ReadFields(
            "X-Dravin-Site-Name: " + std::string(300, 'n') +
            "\n"
            "x-zel-minimum-supported-client-level: 10.0.1.2345\n"
            "x-zel-minimum-supported-relay-level: 10.0.1.2345.6789.01\n"
            "x-dravin-site-gather-url: http://relay.example:52311/cgi-bin/gather?site=a\n"
            "Organization: Example \xC3\x84rzte\n"
            "x-dravin-site-assertion: " +
            std::string(600, 'a') +
            "\n"
            "x-zel-action-lock-controller: " +
            std::string(40, 'c') +
            "\n"
            "x-zel-tls-ciphers: " +
            std::string(1000, 't') +
            "\n"
            "x-dravin-site-serial-number: 4242\n"
            "x-dravin-site-unique-site-id: 12\n"
            "x-zel-require-tls12: 1\n"
            "x-zel-archive-allow-utf-8: 1\n"
            "x-relevant-when: version of client >= \"10\"\n"
            "x-unknown: ignored\n");
        EXPECT_EQ(set.siteName, std::string(256, 'n'));
        EXPECT_EQ(set.minimumSupportedClientLevel, "10.0.1.2");
        EXPECT_EQ(set.minimumSupportedRelayLevel, "10.0.1.2345.6789");
        EXPECT_EQ(set.gatherURL, "http://relay.example:52311/cgi-bin/gather?site=a");
        EXPECT_EQ(set.organization, "Example \xC3\x84rzte");
        EXPECT_EQ(set.assertion, std::string(512, 'a'));
        EXPECT_EQ(set.actionLockController, std::string(32, 'c'));
        EXPECT_EQ(set.tlsCiphers, std::string(1000, 't'));
        EXPECT_EQ(set.siteSerialNumber, 4242u);
        EXPECT_EQ(set.uniqueSiteID, 12u);
        EXPECT_EQ(set.requireTLS12, 1u);
        EXPECT_EQ(set.archiveAllowUTF8, 1u);
        EXPECT_EQ(set.relevanceText, "version of client >= \"10\"");
        EXPECT_EQ(set.supportedMastheadVersion, 2u);
        EXPECT_EQ(set.updateFrequency.Microseconds(), day);
    }
}

TEST(MastheadHeaderSetTest, UpdateFrequencyWords) {
    struct Case {
        std::string field;
        std::int64_t interval;
    };
    const std::vector<Case> cases = {
        {"x-dravin-site-update-frequency: Week\n", 7 * day},
        {"x-dravin-site-update-frequency: weekly\n", day},
        {"", day},
        {"x-dravin-site-update-frequency: fifteen minutes\n", 900LL * 1000000},
        {"x-dravin-site-update-frequency: Two Months\n", 60 * day},
        {"x-dravin-site-update-frequency: half hour and more\n", day},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadFields(c.field).updateFrequency.Microseconds(), c.interval) << c.field;
}

TEST(MastheadHeaderSetTest, VersionComparisons) {
    struct Case {
        std::vector<std::string> versions;
        VersionComparison expected;
    };
    const std::vector<Case> cases = {
        {{"2"}, VersionComparison::Equal},
        {{"1"}, VersionComparison::Older},
        {{"3"}, VersionComparison::Newer},
        {{"two"}, VersionComparison::None},
        {{"3", "2"}, VersionComparison::Equal},
        {{"1", "3"}, VersionComparison::Older},
        {{}, VersionComparison::None},
        {{"x", "3"}, VersionComparison::Newer},
        {{"4294967295"}, VersionComparison::Newer},
    };
    for (const Case& c : cases) {
        std::string fields;
        for (const std::string& version : c.versions)
            fields += "x-dravin-site-masthead-version: " + version + "\n";
        EXPECT_EQ(ReadFields(fields).versionComparison, c.expected) << fields;
    }
}

TEST(MastheadHeaderSetTest, FipsDigitWithABlankCountsAndAWordDoesNot) {
    EXPECT_EQ(ReadFields("x-zel-require-fips-cryptography: 1 \n").requireFIPSCryptography, 1u);
    EXPECT_EQ(ReadFields("x-zel-require-fips-cryptography: yes\n").requireFIPSCryptography, 0u);
}

TEST(MastheadHeaderSetTest, OmitSitesAccumulateInHeaderOrder) {
    const MastheadHeaderSet set = ReadFields("x-zel-action-lock-omit-site: one\n"
                                             "x-zel-action-lock-omit-site: two\n"
                                             "x-zel-action-lock-omit-site: one\n");
    ASSERT_EQ(set.GetOmitCount(), 3u);
    EXPECT_EQ(set.GetOmit(0), "one");
    EXPECT_EQ(set.GetOmit(1), "two");
    EXPECT_EQ(set.GetOmit(2), "one");
    EXPECT_EQ(set.GetOmitCount(), 3u);
    EXPECT_EQ(ReadFields("").GetOmitCount(), 0u);
}

TEST(MastheadHeaderSetTest, HashAlgorithmLists) {
    using List = std::vector<std::string>;
    const MastheadHeaderSet listed =
        ReadFields("x-dravin-site-download-hash-algorithms:  sha256 ; sha1 \n"
                   "x-dravin-site-signature-hash-algorithms: sha256\n");
    EXPECT_EQ(listed.GetDownloadHashAlgorithmList(), (List{"sha256", "sha1"}));
    EXPECT_FALSE(listed.DisableSHA1Downloads());
    EXPECT_EQ(listed.GetSignatureHashAlgorithmList(), (List{"sha256"}));
    EXPECT_TRUE(listed.DisableSHA1Signatures());
    // Asked again, the parsed list stays.
    EXPECT_EQ(listed.GetDownloadHashAlgorithmList(), (List{"sha256", "sha1"}));
    const MastheadHeaderSet absent = ReadFields("");
    EXPECT_EQ(absent.GetDownloadHashAlgorithmList(), (List{"sha256", "sha1"}));
    EXPECT_FALSE(absent.DisableSHA1Downloads());
    EXPECT_FALSE(absent.DisableSHA1Signatures());
    const MastheadHeaderSet sha256 = ReadFields("x-dravin-site-download-hash-algorithms: sha256\n");
    EXPECT_TRUE(sha256.DisableSHA1Downloads());
    const MastheadHeaderSet upper =
        ReadFields("x-dravin-site-download-hash-algorithms: sha256;SHA1\n");
    EXPECT_EQ(upper.GetDownloadHashAlgorithmList(), (List{"sha256", "SHA1"}));
    EXPECT_TRUE(upper.DisableSHA1Downloads());
    // Empty items are kept.
    EXPECT_EQ(ReadFields("x-dravin-site-download-hash-algorithms: sha1;;\n")
                  .GetDownloadHashAlgorithmList(),
              (List{"sha1", "", ""}));
}

TEST(MastheadHeaderSetTest, ClientCertificateIntervals) {
    const MastheadHeaderSet set =
        ReadFields("x-zel-client-certificate-max-validity: 398 days\n"
                   "x-zel-client-certificate-refresh-before: 1 day, 12:00:00\n");
    EXPECT_EQ(set.clientCertificateMaxValidity, DefaultClientCertificateValidity);
    EXPECT_EQ(set.clientCertificateRefreshBefore.Microseconds(), day + day / 2);
    EXPECT_EQ(ReadFields("").clientCertificateMaxValidity.Microseconds(), 0);
    // A bad interval text fails the read.
    EXPECT_THROW(ReadFields("x-zel-client-certificate-max-validity: soon\n"), DebuggableException);
    EXPECT_THROW(ReadFields("x-zel-client-certificate-refresh-before:\n"), DebuggableException);
}

// A guard that records what it is given.
class RecordingGuard : public MastheadRelevanceGuard {
public:
    void Reset() override {
        ++resets;
        texts.clear();
    }
    DataReceiver& Receiver() override { return receiver; }
    bool TestRelevance() override { return texts.size() == 2; }

    class Collector : public DataReceiver {
    public:
        explicit Collector(std::vector<std::string>& texts) : texts_(texts) {}
        void Start() override { texts_.emplace_back(); }
        void Receive(ConstData bytes) override { texts_.back() += MakeString(bytes); }
        void ReceiveEnd() override {}
        using DataReceiver::Receive;

    private:
        std::vector<std::string>& texts_;
    };

    int resets = 0;
    std::vector<std::string> texts;
    Collector receiver{texts};
};

TEST(MastheadHeaderSetTest, RelevanceGoesToTheGuardAndTheLastToTheSet) {
    RecordingGuard guard;
    MastheadHeaderSetMaker maker(guard);
    MastheadHeaderSet set;
    MastheadHeaderReceiver& receiver = maker(set, 2);
    receiver.Reset();
    EXPECT_EQ(guard.resets, 1);
    Deliver(receiver, "x-relevant-when", {"tr", "ue"});
    Deliver(receiver, "x-relevant-when", {"false"});
    EXPECT_EQ(guard.texts, (std::vector<std::string>{"true", "false"}));
    EXPECT_EQ(set.relevanceText, "false");
    EXPECT_TRUE(maker.TestRelevance());
    MastheadHeaderSetMaker unguarded;
    EXPECT_THROW(unguarded.TestRelevance(), DebuggableException);
}

TEST(MastheadHeaderSetTest, ValueTextSplitAnywhereReadsTheSame) {
    MastheadHeaderSet set;
    MastheadHeaderSetMaker maker;
    MastheadHeaderReceiver& receiver = maker(set, 2);
    receiver.Reset();
    Deliver(receiver, "x-dravin-site-update-frequency", {"T", "wo D", "ays"});
    Deliver(receiver, "x-dravin-site-masthead-version", {"", "2", ""});
    Deliver(receiver, "x-dravin-site-name", {"a", "b"});
    EXPECT_EQ(set.updateFrequency.Microseconds(), 2 * day);
    EXPECT_EQ(set.versionComparison, VersionComparison::Equal);
    EXPECT_EQ(set.siteName, "ab");
    // The reset gives every field its reset value; the supported version stays.
    receiver.Reset();
    EXPECT_EQ(set.siteName, "");
    EXPECT_EQ(set.versionComparison, VersionComparison::None);
    EXPECT_EQ(set.updateFrequency.Microseconds(), day);
    EXPECT_EQ(set.supportedMastheadVersion, 2u);
}

} // namespace

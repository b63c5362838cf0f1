// Filling a masthead header set field by field, as the masthead reader delivers the fields: the
// integer field's decimal parsing (white space, bad bytes, overflow, values split into chunks),
// repeated fields and the reset.
#include "agent/masthead/MastheadHeaderSet.h"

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

TEST(MastheadHeaderSetTest, SiteTextFieldsKeepTheirCapacityAndTheResetEmptiesThem) {
    MastheadHeaderSet set;
    MastheadHeaderSetMaker maker;
    MastheadHeaderReceiver& receiver = maker(set, 2);
    receiver.Reset();
    const std::string long300(300, 'n');
    Deliver(receiver, "x-dravin-site-name", {long300.substr(0, 100), long300.substr(100)});
    Deliver(receiver, "organization", {"Dravin Test, Inc."});
    Deliver(receiver, "x-dravin-site-gather-url", {"http://relay.example:52311/cgi-bin/gather"});
    EXPECT_EQ(set.siteName, std::string(256, 'n'));
    EXPECT_EQ(set.organization, "Dravin Test, Inc.");
    EXPECT_EQ(set.gatherURL, "http://relay.example:52311/cgi-bin/gather");
    // A later field replaces the earlier value.
    Deliver(receiver, "x-dravin-site-name", {"Site"});
    EXPECT_EQ(set.siteName, "Site");
    receiver.Reset();
    EXPECT_EQ(set.siteName, "");
    EXPECT_EQ(set.organization, "");
    EXPECT_EQ(set.gatherURL, "");
}

} // namespace

// Site folder names from mastheads against the site map, under the C and C.UTF-8 locales, and
// the record encodings of fingerprints, intervals and the Unix time.
#include "agent/sites/SiteNames.h"
#include "agent/sites/SiteMapHolder.h"
#include "agent/sites/SiteRecordEncodings.h"
#include "foundation/core/textview/StdTextViews.h"

#include "foundation/formats/serialise/SerialiseErrors.h"
#include "foundation/text/streams/ConstDataReader.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> Bytes(ConstData data) {
    return std::vector<std::uint8_t>(data.begin(), data.end());
}

void AddSite(const std::string& name, const std::string& locator) {
    SiteMapHolder::SiteAdded(FileLocation(StdToUTF8Ref("/d/" + name)), StdToUTF8Ref(name),
                             StdToUTF8Ref(locator), SiteType(), 0, Instant(0), Instant(0), 0, 0,
                             ConstManyVersionRef(), 0, 0);
}

class SiteNames : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override { std::setlocale(LC_ALL, GetParam()); }
    void TearDown() override {
        SiteMapHolder::ReleaseAll();
        std::setlocale(LC_ALL, "C");
    }
};

TEST_P(SiteNames, FromMastheads) {
    AddSite("UNNAMED", "http://x/1");
    AddSite("Kept", "http://x/mapped");
    const struct {
        std::string locator, name, expected;
    } cases[] = {
        {"http://h/a", "Updates 11.4", "Updates 11"},
        {"http://h/x/abc.def", "", "abc"},
        {"http://h/a", "  a|b?c  ", "abc"},
        {"http://h/a", "  two words ", "two words"},
        {"http://h/a", ".x", "Unnamed.0"},
        {"http://h/a", "***", "Unnamed.0"},
        {"http://h/a", "Caf\xC3\xA9", "Caf"},
        {"http://h/a", "x\x01y:z", "xyz"},
        {"http://x/mapped", "Other", "Kept"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            UTF8ToStd(
                CreateSiteNameFromMasthead(StdToUTF8Ref(c.locator), StdToUTF8Ref(c.name)).Ref()),
            c.expected)
            << c.name;
}

TEST_P(SiteNames, AllCandidatesTaken) {
    EXPECT_EQ(
        UTF8ToStd(CreateSiteNameFromMasthead(StdToUTF8Ref("http://h/a"), StdToUTF8Ref("*")).Ref()),
        "Unnamed");
    AddSite("Unnamed", "http://x/u");
    for (int j = 0; j < 1000; ++j)
        AddSite("unnamed." + std::to_string(j), "http://x/u" + std::to_string(j));
    EXPECT_EQ(
        UTF8ToStd(CreateSiteNameFromMasthead(StdToUTF8Ref("http://h/a"), StdToUTF8Ref("*")).Ref()),
        "Unnamed.1000");
    AddSite("Unnamed.1000", "http://x/last");
    EXPECT_EQ(
        UTF8ToStd(CreateSiteNameFromMasthead(StdToUTF8Ref("http://h/a"), StdToUTF8Ref("*")).Ref()),
        "");
}

INSTANTIATE_TEST_SUITE_P(Locales, SiteNames, testing::Values("C", "C.UTF-8"));

TEST(SiteRecordEncodings, Fingerprint) {
    const InspectionFingerprint fingerprint{1, 2, 3, 4};
    const std::vector<std::uint8_t> flat = {0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4};
    EXPECT_EQ(Bytes(Flatten(fingerprint)), flat);
    ConstBuffer in(ConstData(flat.data(), flat.data() + flat.size()));
    InspectionFingerprint read;
    ReadInspectionFingerprint(in, read);
    EXPECT_TRUE(read == fingerprint);
    EXPECT_TRUE(in.IsEmpty());

    ConstBuffer shortBuffer(ConstData(flat.data(), flat.data() + 15));
    EXPECT_THROW(ReadInspectionFingerprint(shortBuffer, read), ConstDataTooSmall);
    EXPECT_EQ(shortBuffer.Size(), 15u);
}

TEST(SiteRecordEncodings, TimeInterval) {
    using namespace AdviceSiteFileFormat;
    const struct {
        std::int64_t microseconds;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {1000000, {0x40, 0x42, 0x0F, 0, 0, 0, 0, 0}},
        {-1, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {0, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Bytes(Encode(TimeInterval(c.microseconds))), c.bytes);
        ConstDataReader reader(ConstData(c.bytes.data(), c.bytes.data() + c.bytes.size()));
        TimeInterval read;
        reader >> read;
        EXPECT_EQ(read.Microseconds(), c.microseconds);
    }
    const std::uint8_t seven[7] = {};
    ConstDataReader shortReader(ConstData(seven, seven + 7));
    TimeInterval read;
    EXPECT_THROW(shortReader >> read, NoMoreData);
}

TEST(SiteRecordEncodings, NowUnixTime) {
    EXPECT_EQ(NowUnixTime([] { return Instant(1999999); }), 1u);
    EXPECT_EQ(NowUnixTime([] { return Instant(1700000000123456); }), 1700000000u);
}

} // namespace

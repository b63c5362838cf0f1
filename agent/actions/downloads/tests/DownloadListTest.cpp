// Download items and lists: the hash and size texts unpacked (malformed ones leaving empty fields),
// the names of an item's files, ordinals beside dynamic items, the single-download test, copies
// keeping the flags, and the hash-mismatch report.
#include "agent/actions/downloads/DownloadList.h"

#include "foundation/core/textview/StdTextViews.h"
#include "testing/ScopedLocale.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(DownloadFileInfoTest, HashTexts) {
    struct Case {
        const char* text;
        bool ok;
        const char* algorithm;
        const char* value;
    };
    const Case cases[] = {
        {"SHA1:AB12", true, "sha1", "ab12"},
        {"sha256:00ff", true, "sha256", "00ff"},
        {"sha1:null", false, "", ""},
        {"sha1:NULL", false, "", ""},
        {"sha1:", false, "", ""},
        {":ab", false, "", ""},
        {"a:b:c", false, "", ""},
        {"sha1ab12", false, "", ""},
        {"", false, "", ""},
        // Nothing is trimmed.
        {" sha1: ab", true, " sha1", " ab"},
    };
    for (const Case& c : cases) {
        std::string algorithm = "old", value = "old";
        EXPECT_EQ(DownloadFileInfo::UnpackHashAlgorithmAndValue(c.text, algorithm, value), c.ok)
            << c.text;
        EXPECT_EQ(algorithm, c.algorithm) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
        const DownloadFileInfo item("http://h/f", "", c.text, "", true, true, 1, false);
        EXPECT_EQ(item.hashAlgorithm, c.algorithm) << c.text;
        EXPECT_EQ(item.hashValue, c.value) << c.text;
    }
}

TEST(DownloadFileInfoTest, SizeTexts) {
    struct Case {
        const char* text;
        bool ok;
        const char* kept;
        std::uint64_t size;
    };
    const Case cases[] = {
        {" SIZE: 12 ", true, "12", 12},
        {"size:12", true, "12", 12},
        {"\t34\n", true, "34", 34},
        {"18446744073709551615", true, "18446744073709551615", 18446744073709551615u},
        {"size:null", false, "", 0},
        {"size: NULL", false, "", 0},
        {"size:", false, "", 0},
        {"", false, "", 0},
        {"null", false, "null", 0},
        {"-5", false, "-5", 0},
        {"1e3", false, "1e3", 0},
        {"1 2", false, "1 2", 0},
        {"18446744073709551616", false, "18446744073709551616", 0},
    };
    for (const Case& c : cases) {
        std::string kept;
        std::uint64_t size = 99;
        EXPECT_EQ(DownloadFileInfo::UnpackFileSize(c.text, kept, size), c.ok) << c.text;
        EXPECT_EQ(kept, c.kept) << c.text;
        EXPECT_EQ(size, c.size) << c.text;
        const DownloadFileInfo item("http://h/f", c.text, "", "", true, true, 1, false);
        EXPECT_EQ(item.sizeText, c.kept) << c.text;
        std::uint64_t numeric = 0;
        EXPECT_EQ(item.GetNumericFileSize(numeric), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(numeric, c.size) << c.text;
        }
    }
}

TEST(DownloadFileInfoTest, TheNamesOfAnItemsFiles) {
    const DownloadFileInfo ordinal("u", "", "sha1:ab12", "", true, true, 3, false);
    EXPECT_EQ(ordinal.GetDownloadWorkName(), "3");
    EXPECT_EQ(ordinal.GetRedirectName(), "sha1_3_ab12");
    EXPECT_EQ(ordinal.GetWildCardName(), "sha1_3_*");
    const DownloadFileInfo dynamic("u", "", "sha1:ab12", "", true, false, 0, false);
    EXPECT_EQ(dynamic.GetDownloadWorkName(), "__dsha1_ab12");
    EXPECT_EQ(dynamic.GetRedirectName(), "sha1_ab12");
    EXPECT_EQ(dynamic.GetWildCardName(), "sha1_d_ab12");
    const DownloadFileInfo noHash("u", "", "", "", true, true, 3, false);
    EXPECT_EQ(noHash.GetRedirectName(), "_3_");
    EXPECT_EQ(noHash.GetWildCardName(), "_3_*");
    EXPECT_EQ(MakeDynamicDownloadWorkName("ab12"), "__dsha1_ab12");
    EXPECT_EQ(DownloadWorkNameUtil(true, 10, "sha1", "x"), "10");
}

TEST(DownloadFileInfoTest, AnItemIsNamedByItsScriptOrByItsURL) {
    struct Case {
        const char* url;
        const char* name;
        const char* expected;
    };
    const Case cases[] = {
        {"  http://relay:52311/files/file.bin \t", "", "file.bin"},
        {"http://relay/files/file.bin", "Content1.txt", "Content1.txt"},
        {"http://relay/a/b/", "", "b"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        const DownloadFileInfo item(c.url, "", "", c.name, true, true, 1, false);
        EXPECT_EQ(item.GetName(), c.expected) << c.url;
    }
    const DownloadFileInfo trimmed(" \thttp://h/x \r\n", "", "", "", true, true, 1, false);
    EXPECT_EQ(UTF8ToStd(trimmed.url.UText()), "http://h/x");
}

// The non-ASCII name and URL bytes go through as they are, whatever the locale.
class DownloadFileInfoLocaleTest : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (!locale.Use(GetParam())) GTEST_SKIP() << GetParam() << " is not installed";
    }
    Testing::ScopedLocale locale;
};

TEST_P(DownloadFileInfoLocaleTest, NamesKeepTheirBytes) {
    const DownloadFileInfo item("http://h/d\xc3\xa9j\xc3\xa0.bin", "", "SHA1:\xc3\x89", "", true,
                                true, 1, false);
    EXPECT_EQ(item.GetName(), "d\xc3\xa9j\xc3\xa0.bin");
    // Only ASCII letters are lowered.
    EXPECT_EQ(item.hashValue, "\xc3\x89");
    const DownloadFileInfo invalid("http://h/\xff\xfe", "", "", "", true, true, 1, false);
    EXPECT_EQ(invalid.GetName(), "\xff\xfe");
}

INSTANTIATE_TEST_SUITE_P(Locales, DownloadFileInfoLocaleTest, testing::Values("C", "C.UTF-8"));

TEST(DownloadListTest, OrdinalsCountOnlyByOrdinalItems) {
    DownloadList list;
    list.AddOrdinal("http://h/a", "1", "sha1:aa", "a", true, false);
    list.AddHashItem("http://h/b", "2", "sha1:bb", "b", false, false);
    list.AddHashItem("http://h/c", "3", "sha1:cc");
    list.Add("http://h/d", "4", "sha1:dd");
    ASSERT_EQ(list.GetCount(), 4u);
    EXPECT_EQ(list.GetDownloadFileInfo(0).ordinal, 1u);
    EXPECT_TRUE(list.GetDownloadFileInfo(0).byOrdinal);
    EXPECT_EQ(list.GetDownloadFileInfo(1).ordinal, 0u);
    EXPECT_FALSE(list.GetDownloadFileInfo(1).byOrdinal);
    EXPECT_TRUE(list.GetDownloadFileInfo(2).required);
    EXPECT_EQ(list.GetDownloadFileInfo(3).ordinal, 2u);
    EXPECT_EQ(list.lastOrdinal, 2);
    EXPECT_TRUE(list.HasDynamicDownload());
    EXPECT_TRUE(list.WasOridinalInTrueBlock(1));
    EXPECT_FALSE(list.WasOridinalInTrueBlock(3));
    EXPECT_TRUE(list.AnyRequired(2));
    EXPECT_FALSE(list.AnyRequired(4));

    list.complete = true;
    list.Reset();
    EXPECT_FALSE(list.complete);
    EXPECT_EQ(list.GetCount(), 0u);
    list.Add("http://h/e", "", "");
    EXPECT_EQ(list.GetDownloadFileInfo(0).ordinal, 1u);
    EXPECT_FALSE(list.HasDynamicDownload());
}

TEST(DownloadListTest, ItemsStayWhereTheyAreWhileTheListGrows) {
    DownloadList list;
    list.Add("http://h/first", "", "");
    const DownloadFileInfo& first = list.GetDownloadFileInfo(0);
    for (int i = 0; i < 200; ++i)
        list.Add("http://h/more" + std::to_string(i), "", "");
    EXPECT_EQ(&first, &list.GetDownloadFileInfo(0));
    EXPECT_EQ(first.GetName(), "first");
}

TEST(DownloadListTest, ASingleSmallRequiredDownload) {
    struct Case {
        const char* label;
        std::vector<std::pair<const char*, bool>> items; // size, required
        bool expected;
    };
    const Case cases[] = {
        {"empty", {}, false},
        {"one small", {{"10", true}}, true},
        {"one at the limit", {{"100", true}}, false},
        {"two required, the first small", {{"10", true}, {"1000", true}}, false},
        {"unknown size", {{"", true}}, false},
        {"one required among optional", {{"1000", false}, {"10", true}, {"1000", false}}, true},
        {"none required", {{"10", false}}, false},
    };
    for (const Case& c : cases) {
        DownloadList list;
        for (const auto& [size, required] : c.items)
            list.AddOrdinal("http://h/f", size, "", "", required, false);
        EXPECT_EQ(list.SingleDownloadLessThan(100), c.expected) << c.label;
    }
}

TEST(DownloadListTest, ACopyKeepsItsFlagsAndItsOwnItems) {
    DownloadList list;
    list.AddOrdinal("http://h/a", "5", "sha1:aa", "a", true, true);
    list.AddHashItem("http://h/b", "6", "sha256:bb", "b", false, false);
    list.SetHashVerified(0);
    list.SetUtility(1);
    list.complete = true;
    DownloadList copy(list);
    EXPECT_TRUE(copy.complete);
    EXPECT_EQ(copy.lastOrdinal, 1);
    ASSERT_EQ(copy.GetCount(), 2u);
    EXPECT_TRUE(copy.GetDownloadFileInfo(0).hashVerified);
    EXPECT_TRUE(copy.GetDownloadFileInfo(0).alreadyPresent);
    EXPECT_TRUE(copy.GetDownloadFileInfo(1).utility);
    EXPECT_EQ(copy.GetDownloadFileInfo(1).hashAlgorithm, "sha256");
    list.SetHashVerified(1);
    EXPECT_FALSE(copy.GetDownloadFileInfo(1).hashVerified);

    DownloadList assigned;
    assigned.Add("http://h/z", "", "");
    assigned = copy;
    EXPECT_EQ(assigned.GetCount(), 2u);
    EXPECT_EQ(assigned.GetDownloadFileInfo(0).name, "a");
}

TEST(DownloadHashMismatchErrorInfoTest, BadHashesAreListedWithTheirPositions) {
    DownloadHashMismatchErrorInfo report;
    EXPECT_EQ(report.LineNumber(), 0);
    EXPECT_STREQ(report.what(), "Download Hash Mismatch was encountered.");
    report.AnotherBadHash("h1", 1);
    EXPECT_EQ(report.badHashes, "h1");
    EXPECT_EQ(report.badIndices, "1");
    report.AnotherBadHash("h2", 3);
    EXPECT_EQ(report.badHashes, "h1, h2");
    EXPECT_EQ(report.badIndices, "1, 3");
    const ActionSyntaxError& asError = report;
    EXPECT_EQ(UTF8ToStd(asError.uwhat()), "Download Hash Mismatch was encountered.");
}

} // namespace

// Reading a site file list into an STDFileList: every header value taken, an epoch kept only when
// the list carries one, the header copy, a list without entries, and the difference URL chosen
// for the reader's version; under the C and C.UTF-8 locales.
#include "agent/sites/filelist/STDFileListMaker.h"
#include "agent/sites/filelist/ReadSTDFileList.h"
#include "agent/sites/filelist/STDFileList.h"
#include "agent/sites/filelist/tests/FileListTestSupport.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/text/timeparse/TextToTime.h"
#include "testing/ScopedLocale.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using FileListTesting::Text;

const std::string cEpoch = "Tue, 01 Jan 2002 00:00:00 +0000";

// A list file with `headers` and `entries` entries.
std::string ListText(const std::string& headers, int entries) {
    std::string text = "Content-Type: multipart/x-directory2; boundary=\"E\"\n" + headers + "\n";
    for (int i = 0; i < entries; ++i)
        text += "--E\n\nURL: http://r/f" + std::to_string(i) + "\nNAME: f" + std::to_string(i) +
                "\nTYPE: FILE\nMODIFIED: " + cEpoch + "\n";
    return text + "--E--\n";
}

const std::string cAllHeaders = "version: 44\n"
                                "unique-id: 9\n"
                                "fullsiteurl: http://r/full\n"
                                "fullsiteurlsize: 123456789012\n"
                                "x-relevant-when: version of client >= \"1\"\n"
                                "source-versions: 7,8\n"
                                "sitediffbaseurl: http://r/diff/\n"
                                "sitedifflist: 1010\n"
                                "sitedisplayname: =?utf-8?B?Q2Fmw6k=?=\n"
                                "actionsiteepoch: " +
                                cEpoch + "\n";

// Every field of a header set, in one text.
std::string Fields(const FileListHeaderSet& h) {
    std::string text = std::to_string(h.Version()) + "|" + std::to_string(h.UniqueId()) + "|" +
                       std::to_string(h.FullSiteSize()) + "|" + Text(h.Relevance()) + "|" +
                       Text(h.DisplayName()) + "|" + Text(h.EpochText()) + "|" +
                       Text(h.FullSiteURL().UText()) + "|";
    std::string parts;
    for (std::uint32_t part : h.SourceVersions().Ref())
        parts += std::to_string(part) + ".";
    while (parts.ends_with(".0."))
        parts.resize(parts.size() - 2);
    return text + parts + "|" + Text(h.SiteDifferenceURL(41).UText());
}

class STDFileListMakerTest : public testing::TestWithParam<const char*> {
    Testing::ScopedLocale locale_;

protected:
    void SetUp() override { ASSERT_TRUE(locale_.Use(GetParam())) << GetParam(); }
    FileLocation Write(const std::string& name, const std::string& content) {
        return FileLocation(StdToUTF8Ref(folder.WriteFile(name, content)));
    }
    Testing::TemporaryFolder folder;
};

TEST_P(STDFileListMakerTest, AListWithoutEntriesSetsEveryHeaderValue) {
    STDFileList list(ClientFilesOnly, nullptr);
    ReadSTDFileList(Write("before", ListText("", 3)), 0, list, nullptr);
    ASSERT_EQ(list.Count(), 3u);
    FileListHeaderSet copy;
    ReadSTDFileList(Write("list", ListText(cAllHeaders, 0)), 41, list, copy, nullptr);
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(list.Version(), 44u);
    EXPECT_EQ(list.UniqueId(), 9u);
    EXPECT_EQ(Text(list.GetFullSiteURL().UText()), "http://r/full");
    EXPECT_EQ(list.FullSiteSize(), 123456789012u);
    EXPECT_EQ(Text(list.Relevance()), "version of client >= \"1\"");
    EXPECT_TRUE(list.SourceVersions().Ref() == ManyVersion({7, 8}).Ref());
    EXPECT_EQ(Text(list.DisplayName()), "Caf\xC3\xA9");
    ASSERT_TRUE(list.EpochIsSet());
    EXPECT_TRUE(list.ActionSiteEpoch() == TextToTime(StdToUTF8Ref(cEpoch)));
    // Version 41 is three behind 44, and the third flag of "1010" is set.
    EXPECT_EQ(Text(list.GetDiffURL().UText()), "http://r/diff/41");

    // The copy holds what was parsed.
    EXPECT_EQ(Fields(copy), "44|9|123456789012|version of client >= \"1\"|Caf\xC3\xA9|" + cEpoch +
                                "|http://r/full|7.8.|http://r/diff/41");
}

TEST_P(STDFileListMakerTest, TheDifferenceURLIsTheOneForTheReadersVersion) {
    const FileLocation file = Write("list", ListText(cAllHeaders, 2));
    FileListHeaderSet copy;
    STDFileList list(ClientFilesOnly, nullptr);
    for (unsigned long version : {41ul, 42ul, 43ul, 44ul, 0ul}) {
        ReadSTDFileList(file, version, list, copy, nullptr);
        EXPECT_EQ(Text(list.GetDiffURL().UText()), Text(copy.SiteDifferenceURL(version).UText()))
            << version;
        EXPECT_EQ(list.Count(), 2u) << "the entries are read again, not added";
    }
    ReadSTDFileList(file, 43, list, nullptr);
    EXPECT_EQ(Text(list.GetDiffURL().UText()), "http://r/diff/43");
}

TEST_P(STDFileListMakerTest, AListWithoutAnEpochLeavesNoEpoch) {
    STDFileList list(ClientFilesOnly, nullptr);
    ReadSTDFileList(Write("with", ListText(cAllHeaders, 1)), 0, list, nullptr);
    ASSERT_TRUE(list.EpochIsSet());
    ReadSTDFileList(Write("without", ListText("version: 45\n", 1)), 0, list, nullptr);
    EXPECT_FALSE(list.EpochIsSet());
    EXPECT_TRUE(list.ActionSiteEpoch() == TimeObject());
    EXPECT_EQ(list.Version(), 45u);
    EXPECT_EQ(Text(list.DisplayName()), "");
    EXPECT_EQ(Text(list.GetFullSiteURL().UText()), "");
}

TEST_P(STDFileListMakerTest, TheHeaderCopyIsTakenBeforeTheEntries) {
    // A maker driven by hand: the copy is made at Start, and entries follow it.
    FileListHeaderSet headers;
    headers.SetVersion(3);
    headers.SetDisplayName(StdToUTF8Ref("Name"));
    FileListHeaderSet copy;
    copy.SetUniqueId(99);
    STDFileList list(ClientFilesOnly, nullptr);
    STDFileListMaker maker;
    FileListReceiver& receiver = maker(0, list, copy);
    receiver.Start(headers);
    EXPECT_EQ(Fields(copy), Fields(headers));
    receiver.ReceiveEnd();
    EXPECT_EQ(list.Count(), 0u);

    // Bound again without a copy, the earlier copy is left alone.
    FileListHeaderSet other;
    other.SetVersion(4);
    maker(0, list).Start(other);
    EXPECT_EQ(copy.Version(), 3u);
    EXPECT_EQ(list.Version(), 4u);
}

INSTANTIATE_TEST_SUITE_P(Locales, STDFileListMakerTest, testing::Values("C", "C.UTF-8"));

} // namespace

// The agent's own notation store writes a site's notations in its save; the query tools'
// snapshot reads those rows back: flags, content ids, site order and the site's URL, under the
// plain C locale as well as UTF-8.
#include "tools/query/contentlist/OvkDravinList.h"

#include "agent/sites/Site.h"
#include "agent/sites/SiteMapHolder.h"
#include "agent/sites/SiteNotationStore.h"
#include "agent/sites/content/AdviceList.h"
#include "agent/sites/content/MessageFile.h"
#include "agent/sites/notation/NotationStore.h"
#include "files/storage/StoragePath.h"
#include "foundation/core/textview/StdTextViews.h"
#include "relevance/engine/contexts/InspectorDravinContext.h"
#include "testing/ScopedLocale.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <clocale>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string PathText(const FileLocation& location) {
    return reinterpret_cast<const char*>(location.LibPath().begin());
}

struct IgnoredRestore final : NotationRestoreTarget {
    void RestoreAdvice(MessageFile&, std::uint32_t, const PersistentMessageLocationData&,
                       const InspectionFingerprint&, std::uint64_t, bool, bool) override {}
    bool FileChanged(MessageFile&) override { return false; }
    void RereadThroughMerge(MessageFile&, bool) override {}
};

struct QuietAdvice final : AdviceList {
    std::uint32_t Count() const override { return 0; }
    MessageLocation& operator[](std::uint32_t) override { throw AdviceListBadIndex(); }
    bool IsLeafOrGroupLeader(const MessageLocation&, std::uint32_t) override { return false; }
    void Problematic(MessageFile&, bool) override {}
    void FlushDirty(const MessageFileOwner&) override {}
};

class OvkDravinListSiteSave : public testing::TestWithParam<const char*> {
    Testing::ScopedLocale locale_;

protected:
    void SetUp() override {
        ASSERT_TRUE(locale_.Use(GetParam())) << GetParam();
        StoragePath::Reset();
        StoragePath::SetStorageLocation(FileLocation(StdToUTF8Ref(storage.Path())));
        ::mkdir(PathText(StoragePath::GetDataLocation()).c_str(), 0700);
        AdviceList::Install(&advice);
        InstallSiteNotationStore(&restore);
    }
    void TearDown() override {
        OvkDravinList::ResetForTesting();
        Site::DestroyAll();
        StoredNotationFile::Uninstall();
        AdviceList::Install(nullptr);
        SiteMapHolder::ReleaseAll();
        Site::CloseSiteDataDb();
        StoragePath::Reset();
    }

    static Site* MakeSite(const std::string& name) {
        return Site::CreateSite(SiteType(true, 0, U8(""), U8("tag"), false),
                                URL(StdToUTF8Ref("http://relay:52311/cgi-bin/sites/" + name)),
                                StdToUTF8Ref(name), U8("ops@example.com"));
    }
    static MessageFile& AddContent(Site& site, const std::string& fileName) {
        const std::string path =
            PathText(StoragePath::SiteAdviceLocation(site.Name())) + "/" + fileName;
        std::ofstream(path) << "content";
        MessageFile* file = site.AddMessageFile(FileLocation(StdToUTF8Ref(path)));
        file->SetStored(7, Instant(1700000000LL * 1000000));
        return *file;
    }

    Testing::TemporaryFolder storage;
    QuietAdvice advice;
    IgnoredRestore restore;
};

TEST_P(OvkDravinListSiteSave, RowsSavedByASiteReadBackInTheSnapshot) {
    Site* first = MakeSite("first");
    Site* second = MakeSite("second");
    struct Written {
        MessageFlags flags;
        std::uint64_t id;
    };
    const std::vector<Written> firstRecords = {{MessageFlag::leaf | MessageFlag::relevant, 101},
                                               {MessageFlag::leaf | MessageFlag::offer, 102},
                                               {MessageFlag::relevant, 103},
                                               {MessageFlag::leaf, 104}};
    MessageFile& a = AddContent(*first, "a.zqv");
    MessageFile& b = AddContent(*first, "b\xC3\xA9.zqv");
    for (std::uint32_t i = 0; i < 2; ++i)
        a.GetNotationFile().Write(
            Notation(firstRecords[i].id, {firstRecords[i].flags, i, i + 1, 0}), i);
    for (std::uint32_t i = 0; i < 2; ++i)
        b.GetNotationFile().Write(
            Notation(firstRecords[2 + i].id, {firstRecords[2 + i].flags, i, i + 1, 0}), i);
    MessageFile& c = AddContent(*second, "c.zqv");
    c.GetNotationFile().Write(
        Notation(201, {MessageFlag::leaf | MessageFlag::relevant | MessageFlag::offer, 0, 1, 0}),
        0);
    first->Save(4242);
    second->Save(4242);

    const OvkDravinList& list = OvkDravinList::TheDravinList();
    ASSERT_EQ(list.Count(), 5u);
    std::vector<std::uint64_t> firstIds;
    for (std::size_t i = 0; i < 4; ++i) {
        const SqlDravinData& row = list[i];
        EXPECT_EQ(UTF8ToStd(row.siteUrl.Ref()), "http://relay:52311/cgi-bin/sites/first");
        firstIds.push_back(row.contentId);
        for (const Written& written : firstRecords) {
            if (written.id != row.contentId) continue;
            EXPECT_EQ(row.leaf, (written.flags & MessageFlag::leaf) != 0) << row.contentId;
            EXPECT_EQ(row.relevant, (written.flags & MessageFlag::relevant) != 0) << row.contentId;
            EXPECT_EQ(row.offer, (written.flags & MessageFlag::offer) != 0) << row.contentId;
        }
    }
    std::sort(firstIds.begin(), firstIds.end());
    EXPECT_EQ(firstIds, (std::vector<std::uint64_t>{101, 102, 103, 104}));
    EXPECT_EQ(UTF8ToStd(list[4].siteUrl.Ref()), "http://relay:52311/cgi-bin/sites/second");
    EXPECT_EQ(list[4].contentId, 201u);
    EXPECT_TRUE(list[4].leaf && list[4].relevant && list[4].offer);

    // The search over the snapshot finds the relevant leaves of the first site only.
    InspectorDravinData data{};
    std::vector<std::uint64_t> relevantLeaves;
    while (OvkGetDravinProperties(first->SiteMapEntry(), &data, true, false)) {
        relevantLeaves.push_back(data.id);
        ++data.index;
    }
    EXPECT_EQ(relevantLeaves, (std::vector<std::uint64_t>{101}));
}

INSTANTIATE_TEST_SUITE_P(Locales, OvkDravinListSiteSave, testing::Values("C", "C.UTF-8"));

} // namespace

// The report's walks over the agent's own advice list: a multi-action group is reported by its
// leader alone, beside the plain messages of the same file, and a success clears the user-notify
// flags it carried.
#include "agent/reports/tests/ReportFixture.h"

#include "agent/sites/advice/ContentAdviceList.h"

namespace {

using namespace ReportTesting;

class ReportAdviceListTest : public ReportFixture {
protected:
    void SetUp() override {
        ReportFixture::SetUp();
        AdviceList::Install(&advice);
        WriteText(actionSite->folder + "/content/ActionSiteEpoch.txt", "7\r\n");
        MessageFile& file = AddFile(*contentSite, "content1");
        const std::uint32_t first = advice.StartFile(file);
        // A container (0-100) holding a group led by 60 with two members, then a plain message.
        Start(file, first, first, 59, {0, 100}, false, false);
        Start(file, first + 1, first, 60, {5, 95}, false, true);
        Start(file, first + 2, first + 1, 61, {10, 40}, false, true);
        Start(file, first + 3, first + 1, 62, {40, 90}, false, true);
        Start(file, first + 4, first + 4, 63, {100, 150}, true, false);
        for (std::uint32_t index = first; index < first + 5; ++index) {
            MessageLocation& entry = advice[index];
            advice.AdviceEnd(index, entry.GetRange().end,
                             entry.Flags() | MessageFlag::relevant | MessageFlag::userNotify);
        }
    }
    void TearDown() override {
        NotationCache::TheNotationCache().ReleaseAll();
        AdviceList::Install(nullptr);
        ReportFixture::TearDown();
    }
    void Start(MessageFile& file, std::uint32_t index, std::uint32_t parent, std::uint64_t id,
               MessageLocation::Range range, bool leaf, bool group) {
        NewAdvice made;
        made.range = range;
        made.id = id;
        made.leaf = leaf;
        made.multiActionGroup = group;
        advice.AdviceStart(file, index, parent, made);
    }

    ContentAdviceList advice;
};

TEST_F(ReportAdviceListTest, AGroupIsReportedByItsLeaderAlone) {
    manager().UnsubscribeSite(contentSite.get());
    const std::string fragment = ReadText(actionSite->Data("__0.usd"));
    EXPECT_NE(fragment.find("\r\n\r\n-60\r\n-63\r\n"), std::string::npos) << fragment;
    EXPECT_EQ(fragment.find("59\r\n"), std::string::npos) << fragment;
    EXPECT_EQ(fragment.find("61\r\n"), std::string::npos) << fragment;
    EXPECT_EQ(fragment.find("62\r\n"), std::string::npos) << fragment;
}

} // namespace

// The watch on the data folder: when the loop looks at every storage folder again.
#include "agent/client/loop/FolderRemovalWatch.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class FolderRemovalWatchTest : public testing::Test {
public:
    FolderRemovalWatchTest() : watch([this] { return now; }) { fs::create_directory(data); }

    Testing::TemporaryFolder folder;
    const std::string data = folder.Child("__ZELData");
    std::chrono::steady_clock::time_point now{std::chrono::hours(1)};
    FolderRemovalWatch watch;
};

TEST_F(FolderRemovalWatchTest, NothingWatchedYetMeansACheck) {
    EXPECT_TRUE(watch.CheckDue(false));
}

// After a check the folders rest until one of the reasons comes; each reason alone is enough.
TEST_F(FolderRemovalWatchTest, EachReasonForACheck) {
    struct Case {
        const char* name;
        std::function<void(FolderRemovalWatchTest&)> arrange;
        bool afterFailure;
        bool due;
    } cases[] = {
        {"at rest", [](FolderRemovalWatchTest&) {}, false, false},
        {"a failed step", [](FolderRemovalWatchTest&) {}, true, true},
        {"the data folder removed", [](FolderRemovalWatchTest& t) { fs::remove(t.data); }, false,
         true},
        {"the data folder removed with what it held",
         [](FolderRemovalWatchTest& t) {
             fs::create_directories(t.data + "/__Global/Logs");
             fs::remove_all(t.data);
         },
         false, true},
        {"removed and made again by someone else",
         [](FolderRemovalWatchTest& t) {
             fs::remove(t.data);
             fs::create_directory(t.data);
         },
         false, true},
        {"a file put in its place",
         [](FolderRemovalWatchTest& t) {
             fs::remove(t.data);
             std::ofstream(t.data) << "in the way";
         },
         false, true},
        {"renamed away, still linked",
         [](FolderRemovalWatchTest& t) { fs::rename(t.data, t.data + ".old"); }, false, false},
        {"59 seconds later", [](FolderRemovalWatchTest& t) { t.now += 59s; }, false, false},
        {"a minute later", [](FolderRemovalWatchTest& t) { t.now += 60s; }, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(data);
        fs::remove_all(data + ".old");
        fs::create_directory(data);
        watch.Checked(data);
        ASSERT_FALSE(watch.CheckDue(false));
        c.arrange(*this);
        EXPECT_EQ(watch.CheckDue(c.afterFailure), c.due);
    }
}

// A check starts the watch anew on the folder as it is then: the one made again is watched, and
// where no folder could be made every pass checks again.
TEST_F(FolderRemovalWatchTest, ACheckWatchesTheFolderAsItIsThen) {
    watch.Checked(data);
    fs::remove(data);
    ASSERT_TRUE(watch.CheckDue(false));
    fs::create_directory(data);
    watch.Checked(data);
    EXPECT_FALSE(watch.CheckDue(false));

    fs::remove(data);
    std::ofstream(data) << "in the way";
    watch.Checked(data);
    EXPECT_TRUE(watch.CheckDue(false));
    now += 1s;
    EXPECT_TRUE(watch.CheckDue(false));
}

} // namespace

// A folder's listing kept current: for every question its answer (or error) is the one a
// directory loop over the folder with the same pattern gives, over the names a download job's
// folder holds, after changes made behind its back (created, removed, renamed, linked, swapped),
// after the folder itself was replaced, moved or removed, after more changes than the system
// queues, and in a locale whose names are not UTF-8; and it reads the folder once while the
// folder only changes inside.
#include "foundation/io/fileio/FolderListing.h"

#include "foundation/io/fileio/FileLayerErrors.h"
#include "foundation/io/fileio/FileLoop.h"
#include "foundation/io/fileio/tests/FileTestSupport.h"
#include "testing/GeneratedLocale.h"
#include "testing/ScopedLocale.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

using namespace FileTest;
namespace fs = std::filesystem;

// "true", "false" or "throws <type>": an answer and its error, in one comparable text.
std::string Outcome(const std::function<bool()>& question) {
    try {
        return question() ? "true" : "false";
    } catch (const std::exception& error) {
        return std::string("throws ") + typeid(error).name();
    }
}

const std::string cNotFound = std::string("throws ") + typeid(FileNotFoundError).name();

class FolderListingTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        ASSERT_TRUE(locale.Use(GetParam()));
        ASSERT_EQ(::mkdir(jobFolder.c_str(), 0700), 0);
    }

    // The listing's outcome for `pattern`, after checking it against the loop's.
    std::string Ask(FolderListing& listing, const std::string& pattern) {
        const UStringRef<UTF8> text = EncodingCast<UStringRef<UTF8>>(pattern);
        const std::string loop =
            Outcome([&] { return FileLoop(At(jobFolder), text, false).Unfinished(); });
        const std::string answer = Outcome([&] { return listing.AnyMatch(text); });
        EXPECT_EQ(answer, loop) << pattern;
        return answer;
    }
    void Write(const std::string& name) const { std::ofstream(Job(name)) << name; }
    std::string Job(const std::string& name) const { return jobFolder + "/" + name; }

    Testing::ScopedLocale locale;
    Testing::TemporaryFolder folder;
    const std::string jobFolder = folder.Child("5");
};

// The names of a job under way: work files, the current item's partial and side files, the
// content-length log, the retry record, related-file lists, a folder, links and a hidden name.
TEST_P(FolderListingTest, AnswersAsTheLoopOverAJobsNames) {
    for (const char* name : {"1", "2", "3_tmp", "3_hash", "pending", "retry", "sha256_4_ab12",
                             "sha256_40_cd", "sha1_d_ab12", "_5_", ".hidden", "sha256_10_x"})
        Write(name);
    ASSERT_EQ(::mkdir(Job("sha256_6_named").c_str(), 0700), 0);
    Link(Job("1"), Job("sha256_7_link"));
    Link(Job("missing"), Job("sha256_8_dangling"));

    struct Case {
        const char* pattern;
        std::string outcome;
    };
    const std::vector<Case> cases = {
        {"sha256_1_*", "false"}, // the work file "1" is not a related-file list
        {"sha256_3_*", "false"}, // nor are the partial and side files of item 3
        {"sha256_4_*", "true"},
        {"sha256_40_*", "true"},
        {"sha256_41_*", "false"},
        {"sha256_1*", "true"}, // the prefix reaches "sha256_10_x"
        {"sha1_d_ab12", "true"},
        {"sha1_d_ab1", "false"},
        {"sha1_d_ab123", "false"},
        {"_5_*", "true"}, // "*" matches nothing too
        {"_3_*", "false"},
        {"sha256_6_*", "true"}, // a folder is an entry
        {"sha256_7_*", "true"},
        {"sha256_8_*", cNotFound}, // the loop looks its first one up
        {"*_tmp", "true"},
        {"3_t?p", "true"},
        {"?", "true"},
        {"??", "false"},
        {"*", "true"},
        {".*", "true"},
        {"SHA256_4_*", "false"},
    };
    FolderListing listing(At(jobFolder));
    for (const Case& row : cases)
        EXPECT_EQ(Ask(listing, row.pattern), row.outcome) << row.pattern;
    EXPECT_EQ(listing.Readings(), 1u);
}

// Changes between questions, made behind the listing's back; the folder is read once.
TEST_P(FolderListingTest, SeesEveryChangeMadeBehindItsBack) {
    const auto exchange = [&](const char* a, const char* b) {
        ASSERT_EQ(::renameat2(AT_FDCWD, Job(a).c_str(), AT_FDCWD, Job(b).c_str(), RENAME_EXCHANGE),
                  0);
    };
    struct Step {
        const char* what;
        std::function<void()> change;
        const char* pattern;
        std::string outcome;
    };
    const std::vector<Step> steps = {
        {"empty", [] {}, "sha256_1_*", "false"},
        {"created", [&] { Write("sha256_1_x"); }, "sha256_1_*", "true"},
        {"renamed away", [&] { fs::rename(Job("sha256_1_x"), Job("other")); }, "sha256_1_*",
         "false"},
        {"renamed in", [&] { fs::rename(Job("other"), Job("sha256_1_y")); }, "sha256_1_*", "true"},
        {"removed", [&] { fs::remove(Job("sha256_1_y")); }, "sha256_1_*", "false"},
        {"hard link",
         [&] {
             Write("1");
             fs::create_hard_link(Job("1"), Job("sha256_1_z"));
         },
         "sha256_1_*", "true"},
        {"folder made", [&] { fs::create_directory(Job("sha256_2_d")); }, "sha256_2_*", "true"},
        {"folder removed", [&] { fs::remove(Job("sha256_2_d")); }, "sha256_2_*", "false"},
        {"dangling link", [&] { Link(Job("missing"), Job("sha256_3_l")); }, "sha256_3_*",
         cNotFound},
        {"link removed", [&] { fs::remove(Job("sha256_3_l")); }, "sha256_3_*", "false"},
        {"swapped",
         [&] {
             Write("sha256_4_a");
             Write("plain");
             exchange("sha256_4_a", "plain");
         },
         "sha256_4_*", "true"},
        {"renamed over",
         [&] {
             Write("sha256_5_b");
             fs::rename(Job("plain"), Job("sha256_5_b"));
         },
         "sha256_5_*", "true"},
        {"the one renamed over", [] {}, "plain", "false"},
        {"made and gone at once",
         [&] {
             Write("sha256_6_c");
             fs::remove(Job("sha256_6_c"));
         },
         "sha256_6_*", "false"},
        {"gone and made at once",
         [&] {
             fs::remove(Job("sha256_1_z"));
             Write("sha256_1_z");
         },
         "sha256_1_*", "true"},
    };
    FolderListing listing(At(jobFolder));
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        EXPECT_EQ(Ask(listing, step.pattern), step.outcome);
    }
    EXPECT_EQ(listing.Readings(), 1u);
}

// A question looks up only the changed names that its pattern might match: the others wait, and
// a later question that needs them finds them as they stand then, however many questions about
// other names came between and however often they changed meanwhile.
TEST_P(FolderListingTest, ANameChangedWhileOthersWereAskedIsLookedUpWhenAsked) {
    FolderListing listing(At(jobFolder));
    EXPECT_EQ(Ask(listing, "sha256_1_*"), "false");
    Write("sha256_2_a");
    EXPECT_EQ(Ask(listing, "sha256_3_*"), "false");
    Write("sha256_3_a");
    fs::remove(Job("sha256_2_a"));
    EXPECT_EQ(Ask(listing, "sha256_4_*"), "false");
    EXPECT_EQ(Ask(listing, "sha256_2_*"), "false");
    EXPECT_EQ(Ask(listing, "sha256_3_*"), "true");
    // Each made while the one before is asked about, every third renamed away at once.
    for (int i = 10; i < 40; ++i) {
        Write("sha256_" + std::to_string(i) + "_a");
        EXPECT_EQ(Ask(listing, "sha256_" + std::to_string(i - 1) + "_*"),
                  i == 10 || (i - 1) % 3 == 0 ? "false" : "true");
        if (i % 3 == 0)
            fs::rename(Job("sha256_" + std::to_string(i) + "_a"), Job("moved" + std::to_string(i)));
    }
    for (int i = 10; i < 40; ++i)
        EXPECT_EQ(Ask(listing, "sha256_" + std::to_string(i) + "_*"), i % 3 == 0 ? "false" : "true")
            << i;
    EXPECT_EQ(Ask(listing, "moved*"), "true");
    // A pattern that starts with a wildcard needs every name.
    Write("late_tmp");
    EXPECT_EQ(Ask(listing, "*_tmp"), "true");
    EXPECT_EQ(listing.Readings(), 1u);
}

// A folder that fills with names no question asks about: past the bound of names kept unsettled
// they are all looked up, and every answer stays the loop's.
TEST_P(FolderListingTest, ManyNamesNoQuestionNeedsAreLookedUpPastABound) {
    FolderListing listing(At(jobFolder));
    EXPECT_EQ(Ask(listing, "sha256_*"), "false");
    for (int i = 0; i < 3000; ++i) {
        Write(std::to_string(i));
        if (i % 2 == 0) fs::remove(Job(std::to_string(i)));
        if (i % 100 == 0) {
            EXPECT_EQ(Ask(listing, "sha256_*"), "false");
        }
    }
    EXPECT_EQ(Ask(listing, "2998"), "false");
    EXPECT_EQ(Ask(listing, "2999"), "true");
    EXPECT_EQ(Ask(listing, "1?"), "true");
    EXPECT_EQ(Ask(listing, "20"), "false");
    EXPECT_EQ(Ask(listing, "21"), "true");
    EXPECT_EQ(listing.Readings(), 1u);
}

// More changes than one read of the system's reports holds, all between two questions: every one
// of them is taken, the last made as much as the first.
TEST_P(FolderListingTest, TakesChangesThatNeedManyReadsOfTheReports) {
    FolderListing listing(At(jobFolder));
    EXPECT_EQ(Ask(listing, "sha256_*"), "false");
    const std::string longTail(200, 'x');
    for (int i = 0; i < 400; ++i)
        Write("sha256_" + std::to_string(i) + "_" + longTail);
    EXPECT_EQ(Ask(listing, "sha256_399_*"), "true");
    EXPECT_EQ(Ask(listing, "sha256_0_*"), "true");
    fs::remove(Job("sha256_399_" + longTail));
    EXPECT_EQ(Ask(listing, "sha256_399_*"), "false");
    EXPECT_EQ(listing.Readings(), 1u);
}

// The path may come to lead elsewhere, or nowhere: the listing answers for what it leads to.
TEST_P(FolderListingTest, FollowsThePathWhenTheFolderIsReplacedMovedOrRemoved) {
    const std::string moved = folder.Child("moved");
    struct Step {
        const char* what;
        std::function<void()> change;
        std::string outcome;
    };
    const std::vector<Step> steps = {
        {"a list there", [&] { Write("sha256_1_a"); }, "true"},
        {"folder moved away, an empty one in its place",
         [&] {
             fs::rename(jobFolder, moved);
             fs::create_directory(jobFolder);
         },
         "false"},
        {"a list in the moved one", [&] { std::ofstream(moved + "/sha256_1_b") << "b"; }, "false"},
        {"the moved one back in place",
         [&] {
             fs::remove(jobFolder);
             fs::rename(moved, jobFolder);
         },
         "true"},
        {"folder removed", [&] { fs::remove_all(jobFolder); }, "false"},
        {"a file in its place", [&] { std::ofstream(jobFolder) << "x"; }, "false"},
        {"a folder again, a list in it",
         [&] {
             fs::remove(jobFolder);
             fs::create_directory(jobFolder);
             Write("sha256_1_c");
         },
         "true"},
        {"a link to a folder in its place",
         [&] {
             fs::remove_all(jobFolder);
             fs::create_directory(moved);
             std::ofstream(moved + "/sha256_1_d") << "d";
             Link(moved, jobFolder);
         },
         "true"},
        {"the linked folder changes", [&] { fs::remove(moved + "/sha256_1_d"); }, "false"},
    };
    FolderListing listing(At(jobFolder));
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        EXPECT_EQ(Ask(listing, "sha256_1_*"), step.outcome);
    }
}

// More changes than the system queues between two questions: the listing reads the folder again.
TEST_P(FolderListingTest, ReadsAgainAfterMoreChangesThanTheSystemQueues) {
    std::ifstream limitFile("/proc/sys/fs/inotify/max_queued_events");
    long limit = 0;
    if (!(limitFile >> limit) || limit > 100000)
        GTEST_SKIP() << "the system queues too many changes to overflow here: " << limit;
    Write("sha256_1_kept");
    FolderListing listing(At(jobFolder));
    EXPECT_EQ(Ask(listing, "sha256_1_*"), "true");
    for (long i = 0; i <= limit; ++i)
        Write("f" + std::to_string(i));
    fs::remove(Job("sha256_1_kept"));
    Write("sha256_2_new");
    EXPECT_EQ(Ask(listing, "sha256_1_*"), "false");
    EXPECT_EQ(Ask(listing, "sha256_2_*"), "true");
    EXPECT_EQ(listing.Readings(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Locales, FolderListingTest, ::testing::Values("C", "C.UTF-8"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

// Where names are not UTF-8 the loop converts them from the locale's code page: a pattern in
// UTF-8 matches a name stored in Latin-1, and the listing answers as the loop does.
TEST(FolderListingLatin1, AnswersAsTheLoopWhereNamesAreConverted) {
    Testing::ScopedLocale scoped;
    const Testing::GeneratedLocale latin1("en_US", "ISO-8859-1");
    if (!latin1.Available()) GTEST_SKIP() << "localedef could not generate " << latin1.Name();
    ASSERT_TRUE(scoped.Use(latin1.Name().c_str()));
    Testing::TemporaryFolder folder;
    std::ofstream(folder.Child("caf\xE9_1_x")) << "x";
    FolderListing listing(At(folder.Path()));
    const std::string text = "caf\xC3\xA9_1_*";
    const UStringRef<UTF8> pattern = EncodingCast<UStringRef<UTF8>>(text);
    EXPECT_TRUE(FileLoop(At(folder.Path()), pattern, false).Unfinished());
    EXPECT_TRUE(listing.AnyMatch(pattern));
}

} // namespace

// The process vocabulary end to end: over a fixture process file system (listing, name patterns,
// process 0, unreadable records, odd names, arguments) and over a live child started from a copy
// of a program named "zqvchild". Answers are checked under "C" and "C.UTF-8".
#include "relevance/inspectors/solaris/processes/ProcessInspectors.h"

#include "relevance/inspectors/solaris/readers/tests/ProcFixture.h"
#include "relevance/tests/RelevanceAnswers.h"
#include "relevance/types/core/tests/VocabularyChecks.h"
#include "testing/ChildProcess.h"
#include "testing/ScopedLocale.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

struct Case {
    const char* text;
    const char* answer;
};

class FixtureProcesses : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        proc.Add({"10", "ab", 1, 0, 0, std::string("ab\0one\0two words\0", 17), ""});
        proc.Add({"11", "abc", 10, 1, 65534, "abc", "A=1"});
        proc.Add({"12", "xab", 1, 0, 0, "", ""});
        proc.Add({"0", "sched", 0, 0, 0, "", ""});
        proc.AddEmpty("13");
        proc.Add({"14", "a ) (b", 1, 0, 0, "", ""});
        proc.Write("notapid", "");
        proc.Write("15", "a file, not a process folder");
    }
    std::string Answer(const char* text) {
        Testing::ScopedLocale locale(GetParam());
        EXPECT_TRUE(locale.Active());
        return RelevanceAnswer(text);
    }

    proctests::ProcFixture proc;
};

TEST_P(FixtureProcesses, ListingsPatternsAndProperties) {
    const Case cases[] = {
        // The listing follows the folder's order: sort the answers.
        {"number of processes", "5"},
        {"name of process whose (pid of it = 14)", "a ) (b"},
        {"unique values of pids of processes", "10; 11; 12; 13; 14"},
        {"unique values of pids of processes \"ab*\"", "10; 11"},
        {"pids of processes \"ab\"", "10"},
        {"number of processes \"*\"", "5"},
        {"number of processes \"\"", "0"},
        {"pids of processes \"unnamed\"", "13"},
        {"name of process 0", "sched"},
        {"(pid of it, id of it, process id of it) of process 11", "11, 11, 11"},
        {"ppid of process 11", "10"},
        {"name of user of process 11", "daemon"},
        {"name of effective user of process 11", "nobody"},
        {"exists tty of user of process 11", "False"},
        {"id of effective user of process 11", "65534"},
        {"ppid of process whose (pid of it = 13)", "-1"},
        {"exists user of process whose (pid of it = 13)", "False"},
        {"exists process 13", "False"},
        {"exists process 99", "False"},
        {"command line arguments of process 10", "one; two words"},
        {"command line argument 2 of process 10", "two words"},
        {"exists command line argument 0 of process 10", "False"},
        {"exists command line argument 3 of process 10", "False"},
        {"number of command line arguments of process 12", "0"},
        {"values of variables of environment of process 11", "1"},
        {"exists image file of process 10", "False"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Answer(c.text), c.answer) << c.text;
}

INSTANTIATE_TEST_SUITE_P(Locales, FixtureProcesses, testing::Values("C", "C.UTF-8"));

// The listing takes the kind of an entry from the folder where it tells one and follows a link:
// a numbered link to a process folder is listed, a dangling one and a file are not.
TEST(ProcessListingKinds, LinksAreFollowedAndFilesSkipped) {
    proctests::ProcFixture proc;
    proc.Add({"10", "ab", 1, 0, 0, "", ""});
    proc.Write("15", "a file, not a process folder");
    std::filesystem::create_directory_symlink(proc.Path() + "/10", proc.Path() + "/16");
    std::filesystem::create_directory_symlink(proc.Path() + "/99", proc.Path() + "/17");
    EXPECT_EQ(RelevanceAnswer("number of processes"), "2");
    EXPECT_EQ(RelevanceAnswer("unique values of pids of processes"), "10; 16");
}

TEST(LiveProcesses, ProcessZeroHasNoValueAndInitIsListed) {
    EXPECT_EQ(RelevanceAnswer("exists process 0"), "False");
    EXPECT_EQ(RelevanceAnswer("exists process whose (pid of it = 1)"), "True");
    EXPECT_EQ(RelevanceAnswer("pid of process 1"), "1");
}

// A copy of a program that sleeps, under a name of the test's own.
class LiveChild : public testing::Test {
protected:
    void SetUp() override {
        image = folder.Child("zqvchild");
        std::filesystem::copy_file("/bin/sleep", image);
        std::filesystem::permissions(image, std::filesystem::perms::owner_all);
        child.emplace(std::vector<std::string>{image, "300", "0"},
                      std::vector<std::string>{"ZQV_MARK=hello there", "LC_ALL=C"},
                      folder.Child("output"));
        // The child has its own name once it has run its program.
        for (int i = 0; i < 500 && Name() != "zqvchild"; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(Name(), "zqvchild");
    }
    std::string Name() { return RelevanceAnswer("name of process " + Pid()); }
    std::string Pid() const { return std::to_string(child->Pid()); }
    std::string Of(const std::string& property) {
        return RelevanceAnswer(property + " of process " + Pid());
    }

    Testing::TemporaryFolder folder;
    std::string image;
    std::optional<Testing::ChildProcess> child;
};

TEST_F(LiveChild, EveryPropertyOfTheChild) {
    for (const char* locale : {"C", "C.UTF-8"}) {
        Testing::ScopedLocale scoped(locale);
        ASSERT_TRUE(scoped.Active());
        EXPECT_EQ(RelevanceAnswer("exists process whose (pid of it = " + Pid() + ")"), "True");
        EXPECT_EQ(RelevanceAnswer("pids of processes \"zqvchild\""), Pid());
        EXPECT_EQ(RelevanceAnswer("pids of processes \"zqvch*\""), Pid());
        EXPECT_EQ(Of("pid"), Pid());
        EXPECT_EQ(Of("ppid"), std::to_string(::getpid()));
        EXPECT_EQ(Of("name of user"), "root");
        EXPECT_EQ(Of("pathname of image file"), image);
        EXPECT_EQ(Of("command line arguments"), "300; 0");
        EXPECT_EQ(Of("command line argument 1"), "300");
        EXPECT_EQ(Of("exists command line argument 0"), "False");
        EXPECT_EQ(Of("exists command line argument 3"), "False");
        EXPECT_EQ(Of("value of variable \"ZQV_MARK\" of environment"), "hello there");
    }
    std::filesystem::remove(image);
    EXPECT_EQ(Of("exists image file"), "False");
}

TEST(LiveProcesses, InitsEnvironmentNeedsPrivileges) {
    const int outcome = proctests::RunWithoutRoot([] {
        const std::string answer =
            RelevanceAnswer("number of variables of environment of process 1");
        return answer == "evaluate: InsufficientPrivileges" ? 0 : 1;
    });
    if (outcome < 0) GTEST_SKIP() << "cannot give up root here";
    EXPECT_EQ(outcome, 0);
}

TEST(ProcessVocabulary, EveryPhraseIsRegistered) {
    using namespace corevocabulary;
    const FingerprintFunction parameters = &DependsOnlyOnParameters;
    ExpectProperties({
        {"", "process", "processes", "integer", "process", nullptr},
        {"", "process", "processes", "", "process", nullptr},
        {"", "process", "processes", "string", "process", nullptr},
        {"process", "name", "names", "", "string", parameters},
        {"process", "pid", "pids", "", "integer", parameters},
        {"process", "id", "ids", "", "integer", parameters},
        {"process", "process id", "process ids", "", "integer", parameters},
        {"process", "ppid", "ppids", "", "integer", parameters},
        {"process", "user", "users", "", "user", parameters},
        {"process", "effective user", "effective users", "", "user", parameters},
        {"process", "image file", "image files", "", "file", nullptr},
        {"process", "command line argument", "command line arguments", "", "string", nullptr},
        {"process", "command line argument", "command line arguments", "integer", "string",
         nullptr},
        {"process", "environment", "environments", "", "environment", parameters},
    });
}

} // namespace

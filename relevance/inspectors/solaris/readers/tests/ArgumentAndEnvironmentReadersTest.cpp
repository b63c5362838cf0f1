// Command-line arguments and environments read from a fixture process file system: the splitting
// of the argument text, the 262144-character limit, the mapping of failures, the skipping rules
// of environment entries, and this process's own environment. Run under "C" and "C.UTF-8".
#include "relevance/inspectors/solaris/readers/CmdLineArgReader.h"
#include "relevance/inspectors/solaris/readers/ProcPsinfoReader.h"
#include "relevance/inspectors/solaris/readers/ProcessEnvReaders.h"

#include "relevance/engine/registry/InsufficientPrivileges.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/inspectors/solaris/readers/tests/ProcFixture.h"
#include "testing/ScopedLocale.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// The whole literal, NULs included.
template <std::size_t N>
std::string Z(const char (&text)[N]) {
    return std::string(text, N - 1);
}

struct TextCase {
    std::string text;
    Strings arguments;
};

TEST(SpaceDelimitedCmdLineParser, SplitsAtSpacesAfterTheProgramName) {
    const TextCase cases[] = {
        {"prog   one    two", {"one", "two"}},
        {"prog", {}},
        {"   prog  one  ", {"one"}},
        {Z("prog one\0two three"), {"one"}},
        {Z("pr\0og one"), {}},
        {"prog a\tb c", {"a\tb", "c"}},
        {"", {}},
    };
    for (const TextCase& c : cases) {
        SpaceDelimitedCmdLineParser parser;
        parser.init(c.text);
        Strings words;
        while (parser.next())
            words.push_back(parser.current());
        EXPECT_EQ(words, c.arguments) << c.text;
    }
}

Strings ArgumentsOf(long pid) {
    CmdLineArgSet set(pid);
    Strings arguments;
    try {
        for (unsigned i = 1;; ++i)
            arguments.push_back(set[i]);
    } catch (const NoSuchObject&) {
    }
    return arguments;
}

class ArgumentReaders : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override { ASSERT_TRUE(locale.Active()); }

    Testing::ScopedLocale locale{GetParam()};
    proctests::ProcFixture proc;
};

TEST_P(ArgumentReaders, ArgumentsFollowTheProgramName) {
    proc.Add({"10", "prog", 1, 0, 0, Z("/bin/prog\0one two\0\0three\0"), ""});
    EXPECT_EQ(ArgumentsOf(10), (Strings{"one two", "", "three"}));
    CmdLineArgSet set(10);
    EXPECT_THROW(set[0], NoSuchObject);
    EXPECT_EQ(set[1], "one two");
    EXPECT_THROW(set[4], NoSuchObject);

    // A process without argument strings (a kernel thread) has no arguments.
    proc.Add({"11", "kworker", 2, 0, 0, "", ""});
    EXPECT_EQ(ArgumentsOf(11), Strings{});
    // A last string without its NUL counts.
    proc.Add({"12", "prog", 1, 0, 0, Z("prog\0last"), ""});
    EXPECT_EQ(ArgumentsOf(12), Strings{"last"});
    // Bytes are kept as they are, whatever the locale.
    proc.Add({"13", "prog", 1, 0, 0, Z("prog\0caf\xe9\0"), ""});
    EXPECT_EQ(ArgumentsOf(13), Strings{"caf\xe9"});
}

TEST_P(ArgumentReaders, AtMost262144CharactersInAll) {
    const std::string name = "prog";
    const std::string whole(CmdLineArgReader::characterLimit - name.size() - 1, 'x');
    proc.Add({"20", "prog", 1, 0, 0, name + '\0' + whole + '\0' + "y" + '\0', ""});
    EXPECT_EQ(ArgumentsOf(20), (Strings{whole, "y"}));
    proc.Add({"21", "prog", 1, 0, 0, name + '\0' + whole + '\0' + "yz" + '\0', ""});
    CmdLineArgSet set(21);
    EXPECT_THROW(set[1], CmdLineArgsTooLarge);
    try {
        set[1];
    } catch (const CmdLineArgsTooLarge& e) {
        EXPECT_EQ(
            std::string(reinterpret_cast<const char*>(e.Message().begin()), e.Message().Size()),
            "process command line arguments are too large");
    }
}

TEST_P(ArgumentReaders, FailuresBecomeInspectorErrors) {
    EXPECT_THROW(CmdLineArgSet(30)[1], NoSuchObject);
    EXPECT_THROW(CmdLineArgSet(-1)[1], NoSuchObject);
    proc.AddEmpty("31");
    EXPECT_THROW(CmdLineArgSet(31)[1], NoSuchObject);
    // A malformed status record is a read error, as is one without its user ids.
    proc.Add({"32", "prog", 1, 0, 0, "prog\0", ""});
    proc.Write("32/stat", "32 (prog");
    EXPECT_THROW(CmdLineArgSet(32)[1], CmdLineArgReadError);
    proc.Add({"33", "prog", 1, 0, 0, "prog\0", ""});
    proc.Write("33/status", "Name:\tprog\n");
    EXPECT_THROW(CmdLineArgSet(33)[1], CmdLineArgReadError);
    psinfo record;
    EXPECT_EQ(ProcPsinfoReader::read(33, record), ProcPsinfoReader::ReadError);
    EXPECT_EQ(ProcPsinfoReader::read(30, record), ProcPsinfoReader::NoSuchProcess);
}

TEST_P(ArgumentReaders, StatusRecordFields) {
    proc.Add({"40", "a ) (b", 7, 1000, 1001, Z("prog\0one\0two\0"), ""});
    psinfo record;
    ASSERT_EQ(ProcPsinfoReader::read(40, record), ProcPsinfoReader::Ok);
    EXPECT_EQ(record.pr_ppid, 7);
    EXPECT_EQ(record.pr_uid, 1000u);
    EXPECT_EQ(record.pr_euid, 1001u);
    EXPECT_STREQ(record.pr_fname, "a ) (b");
    EXPECT_EQ(std::string(record.pr_psargs), "prog one two");
    EXPECT_EQ(record.pr_argc, 3);
    EXPECT_EQ(record.pr_zoneid, 0);
    // The argument text keeps its first 80 bytes.
    proc.Add({"41", "long", 1, 0, 0, std::string(100, 'a') + '\0', ""});
    ASSERT_EQ(ProcPsinfoReader::read(41, record), ProcPsinfoReader::Ok);
    EXPECT_EQ(std::string(record.pr_psargs, 80), std::string(80, 'a'));
}

using Variables = std::vector<std::pair<std::string, std::string>>;

Variables EnvironmentOf(long pid) {
    OtherProcessEnvReaderImpl reader(pid);
    Variables variables;
    while (reader.next())
        variables.emplace_back(reader.name(), reader.value());
    EXPECT_FALSE(reader.next());
    EXPECT_EQ(reader.name(), "");
    return variables;
}

TEST_P(ArgumentReaders, EnvironmentEntriesAreSplitAtTheFirstEquals) {
    proc.Add({"50", "prog", 1, 0, 0, "prog", Z("A=1\0=x\0x\0a=b=c\0B=\0A=2\0")});
    EXPECT_EQ(EnvironmentOf(50), (Variables{{"A", "1"}, {"a", "b=c"}, {"B", ""}, {"A", "2"}}));
    proc.Add({"51", "prog", 1, 0, 0, "prog", ""});
    EXPECT_EQ(EnvironmentOf(51), Variables{});
}

TEST_P(ArgumentReaders, EnvironmentFailures) {
    EXPECT_THROW(EnvironmentOf(60), OtherProcessEnvReader::NoSuchProcess);
    proc.Add({"61", "prog", 1, 0, 0, "prog",
              "A=" + std::string(OtherProcessEnvReader::characterLimit, 'v') + '\0'});
    EXPECT_THROW(EnvironmentOf(61), OtherProcessEnvReader::TooLarge);
    proc.Add({"62", "prog", 1, 0, 0, "prog",
              "A=" + std::string(OtherProcessEnvReader::characterLimit - 2, 'v') + '\0'});
    EXPECT_EQ(EnvironmentOf(62).size(), 1u);
    proc.Add({"63", "prog", 1, 0, 0, "prog", ""});
    proc.Write("63/stat", "garbage");
    EXPECT_THROW(EnvironmentOf(63), OtherProcessEnvReader::ReadError);
}

INSTANTIATE_TEST_SUITE_P(Locales, ArgumentReaders, testing::Values("C", "C.UTF-8"));

TEST(ThisProcessEnvironment, ReadsTheLiveArray) {
    ::setenv("ZQV_READER_TEST", "x=y", 1);
    ThisProcessEnvReader reader;
    bool found = false;
    while (reader.next())
        found = found || (reader.name() == "ZQV_READER_TEST" && reader.value() == "x=y");
    EXPECT_TRUE(found);
    EXPECT_FALSE(reader.next());
    ::unsetenv("ZQV_READER_TEST");
}

TEST(LiveProcesses, InitsEnvironmentIsNotPermittedWithoutRoot) {
    const int outcome = proctests::ThrowsWithoutRoot<OtherProcessEnvReader::OperationNotPermitted>(
        [] { OtherProcessEnvReaderImpl(1).next(); });
    if (outcome < 0) GTEST_SKIP() << "cannot give up root here";
    EXPECT_EQ(outcome, 0);
}

} // namespace

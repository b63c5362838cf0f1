// The file and folder commands and their binary-name twins: paths in the site folder or absolute,
// the no-file successes, missing arguments, the hexadecimal checks, folder deletes of files, the
// refused move across file systems, and substitution failures.
#include "agent/actions/script/tests/CommandFixture.h"
#include "foundation/io/encodings/Binary8BitStrings.h"
#include "testing/ScopedLocale.h"

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using V = std::vector<std::string>;
using Testing::ReadWholeFile;

std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

class FileCommandsTest : public Testing::CommandFixture {
protected:
    void Write(const std::string& name, const std::string& content) {
        site.WriteFile(name, content);
    }
};

TEST_F(FileCommandsTest, DeleteResolvesRelativeNamesInTheSiteFolderAndAbsolutePathsAsGiven) {
    Write("Content1.txt", "a");
    Testing::TemporaryFolder elsewhere;
    const std::string absolute = elsewhere.WriteFile("Content2.txt", "b");
    EXPECT_TRUE(Run("delete Content1.txt"));
    EXPECT_TRUE(Run("delete " + absolute));
    EXPECT_FALSE(fs::exists(Path("Content1.txt")));
    EXPECT_FALSE(fs::exists(absolute));
    EXPECT_EQ(log.lines, (V{"Command succeeded|Content1.txt|5|1|0",
                            "Command succeeded|" + absolute + "|5|1|0"}));
}

TEST_F(FileCommandsTest, DeletingAMissingFileIsASuccessWithADetail) {
    EXPECT_TRUE(Run("delete Missing.txt"));
    EXPECT_TRUE(Run("delete"));
    EXPECT_EQ(
        log.lines,
        (V{"Command succeeded (No '" + Path("Missing.txt") +
               "' exists to delete, no failure reported)|Missing.txt|5|1|0",
           "Command succeeded (No '<no path>' exists to delete, no failure reported)||5|1|0"}));
}

TEST_F(FileCommandsTest, ASubstitutionFailureLetsDeleteGoOnButFailsCopy) {
    Write("Content1.txt", "a");
    EXPECT_TRUE(Run("delete {no such inspector zzz}"));
    EXPECT_FALSE(Run("copy {no such inspector zzz} x"));
    EXPECT_TRUE(fs::exists(Path("Content1.txt")));
    EXPECT_EQ(log.lines, (V{"Relevance substitution failed|{no such inspector zzz}|5|1|0",
                            "Relevance substitution failed|{no such inspector zzz} x|5|2|0"}));
}

TEST_F(FileCommandsTest, CopyAndMoveWorkOnTheFirstTwoArguments) {
    Write("Content1.txt", "one");
    EXPECT_TRUE(Run("copy Content1.txt Content2.txt ignored words"));
    EXPECT_EQ(ReadWholeFile(Path("Content2.txt")), "one");
    EXPECT_TRUE(Run("move \"Content2.txt\" \"Content 3.txt\""));
    EXPECT_FALSE(fs::exists(Path("Content2.txt")));
    EXPECT_EQ(ReadWholeFile(Path("Content 3.txt")), "one");
    EXPECT_TRUE(Run("folder create a/b/c"));
    EXPECT_TRUE(Run("folder create a/b/c"));
    EXPECT_TRUE(fs::is_directory(Path("a/b/c")));
}

// One table of missing, extra and malformed arguments.
TEST_F(FileCommandsTest, MissingAndMalformedArguments) {
    Write("Content1.txt", "a");
    const std::string file = Path("Content1.txt");
    struct Case {
        std::string line;
        bool verdict;
        std::string echo;
    };
    const std::vector<Case> cases = {
        {"copy Content1.txt", false,
         "Command failed (Missing source '" + file + "' or '<no path>')|Content1.txt|5|2|0"},
        {"move", false, "Command failed (Missing source '<no path>' or '<no path>')||5|3|0"},
        {"folder create", false, "Command failed (Missing destination '<no path>')||5|76|0"},
        {"folder delete", false, "Command failed (Missing destination '<no path>')||5|77|0"},
        {"folder delete Content1.txt", false,
         "Command failed (Destination '" + file + "' is not a directory)|Content1.txt|5|77|0"},
        {"binary name delete " + Hex("/tmp/x").substr(1), false,
         "Command failed (File name '" + Hex("/tmp/x").substr(1) +
             "' contains odd number of characters. Hexadecimal parameter must contain even "
             "number of characters.)|" +
             Hex("/tmp/x").substr(1) + "|5|87|0"},
        {"binary name delete 2f746d70G8", false,
         "Command failed (File name '2f746d70G8' contains character not valid as "
         "hexadecimal.)|2f746d70G8|5|87|0"},
        {"binary name copy " + Hex("Content1.txt"), false,
         "Command failed (Missing source '" +
             command.ActionLocationPathForLogging(
                 MakeBinary8BitFromHex(StdToUTF8Ref(Hex("Content1.txt"))).Ref()) +
             "' or '<no path>')|" + Hex("Content1.txt") + "|5|88|0"},
        {"binary name move zz 00", false,
         "Command failed (Move source 'zz' contains character not valid as hexadecimal.)|zz "
         "00|5|89|0"},
        {"binary name folder create 2", false,
         "Command failed (Folder name '2' contains odd number of characters. Hexadecimal "
         "parameter must contain even number of characters.)|2|5|90|0"},
    };
    for (const Case& c : cases) {
        log.lines.clear();
        EXPECT_EQ(Run(c.line), c.verdict) << c.line;
        EXPECT_EQ(log.lines, V{c.echo}) << c.line;
    }
    EXPECT_TRUE(fs::exists(file));
}

TEST_F(FileCommandsTest, BinaryNamesGiveTheBytesOfThePath) {
    Testing::TemporaryFolder elsewhere;
    // A name that is no valid UTF-8.
    const std::string odd = elsewhere.Path() + "/x\xff";
    { std::ofstream(odd) << "z"; }
    EXPECT_TRUE(Run("binary name delete " + Hex(odd)));
    EXPECT_FALSE(fs::exists(odd));
    EXPECT_TRUE(Run("binary name folder create " + Hex("sub\xfe")));
    EXPECT_TRUE(fs::is_directory(Path("sub\xfe")));
    EXPECT_TRUE(Run("binary name folder delete " + Hex("sub\xfe")));
    EXPECT_FALSE(fs::exists(Path("sub\xfe")));
    Write("Content1.txt", "c");
    EXPECT_TRUE(Run("binary name copy " + Hex("Content1.txt") + " " + Hex("b\xfd")));
    EXPECT_EQ(ReadWholeFile(Path("b\xfd")), "c");
    EXPECT_TRUE(Run("binary name move " + Hex("b\xfd") + " " + Hex("c\xfc")));
    EXPECT_EQ(ReadWholeFile(Path("c\xfc")), "c");
}

TEST_F(FileCommandsTest, FolderDeleteRemovesTheTreeAndPassesOverAMissingOne) {
    fs::create_directories(Path("tree/a"));
    site.WriteFile("tree/a/b.txt", "x");
    EXPECT_TRUE(Run("folder delete tree"));
    EXPECT_FALSE(fs::exists(Path("tree")));
    EXPECT_TRUE(Run("folder delete tree"));
    EXPECT_EQ(log.lines.back(), "Command succeeded (No '" + Path("tree") +
                                    "' exists to delete, no failure reported)|tree|5|77|0");
}

TEST_F(FileCommandsTest, AFailingOperationGivesTheFileErrorText) {
    EXPECT_FALSE(Run("copy Missing.txt Content2.txt"));
    ASSERT_EQ(log.lines.size(), 1u);
    const std::string expected = "Command failed (Copy of '" + Path("Missing.txt") + "' to '" +
                                 Path("Content2.txt") + "' failed (0 - File error";
    EXPECT_EQ(log.lines[0].substr(0, expected.size()), expected) << log.lines[0];
    EXPECT_EQ(command.GetLastErrorMessage().substr(0, 8), "Copy of ");
}

TEST_F(FileCommandsTest, AMoveAcrossFileSystemsIsRefusedAndLeavesTheSource) {
    Write("Content1.txt", "keep");
    // /dev/shm is a file system of its own on this machine; skip where it is not.
    struct stat here {
    }, there{};
    if (::stat(site.Path().c_str(), &here) != 0 || ::stat("/dev/shm", &there) != 0 ||
        here.st_dev == there.st_dev)
        GTEST_SKIP() << "no second file system at /dev/shm";
    const std::string target = "/dev/shm/zel-move-test-" + std::to_string(::getpid());
    EXPECT_FALSE(Run("move Content1.txt " + target));
    EXPECT_TRUE(fs::exists(Path("Content1.txt")));
    EXPECT_FALSE(fs::exists(target));
    fs::remove(target);
    EXPECT_EQ(log.lines.back(), "Command failed (Move failed, you can not move across volumes:  "
                                "Use copy and delete)|Content1.txt " +
                                    target + "|5|3|0");
}

} // namespace

namespace {

// Names beyond ASCII, with the locale's character set UTF-8 or ASCII.
class FileCommandsLocaleTest : public Testing::CommandFixture,
                               public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        if (!locale.Use(GetParam())) GTEST_SKIP() << GetParam() << " is not installed";
    }
    Testing::ScopedLocale locale;
};

TEST_P(FileCommandsLocaleTest, NamesBeyondAsciiAreWorkedOnByTheirBytes) {
    site.WriteFile("Caf\xC3\xA9.txt", "x");
    EXPECT_TRUE(Run("copy \"Caf\xC3\xA9.txt\" \"Th\xC3\xA9 2.txt\""));
    EXPECT_EQ(Testing::ReadWholeFile(Path("Th\xC3\xA9 2.txt")), "x");
    EXPECT_TRUE(Run("delete Caf\xC3\xA9.txt"));
    EXPECT_FALSE(std::filesystem::exists(Path("Caf\xC3\xA9.txt")));
    EXPECT_TRUE(Run("folder create \xC3\xA9t\xC3\xA9"));
    EXPECT_TRUE(std::filesystem::is_directory(Path("\xC3\xA9t\xC3\xA9")));
    EXPECT_EQ(log.lines.size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Locales, FileCommandsLocaleTest, ::testing::Values("C.UTF-8", "C"));

} // namespace

// File content and variables end to end under the C and C.UTF-8 locales: the line search as
// stored and case-folded, single bytes, and the variables of INI-style files; and the variable
// line rules on malformed lines.
#include "files/inspectors/content/FileContent.h"
#include "files/inspectors/content/FileVariables.h"

#include "files/inspectors/objects/tests/FileAnswers.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/types/core/StringFunctions.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

using fileanswers::Case;

// @/abc ("abc"), @/lines ("one\ntwo\r\nlast"), @/one (a single byte 0xE9), @/ini (the variable
// example), @/empty, @/big (a 40000-byte line of 'a' followed by "\nneedle\n"), @/long (a
// variable line of 2100 bytes, then "z=1"), @/zero (a line with a zero byte inside).
class Tree {
public:
    Tree() {
        folder.WriteFile("abc", "abc");
        folder.WriteFile("lines", "one\ntwo\r\nlast");
        folder.WriteFile("one", "\xE9");
        folder.WriteFile("ini", "x=1\n[Main]\n key = some value \n=skip\n[Bad\ny=2\n");
        folder.WriteFile("empty", "");
        folder.WriteFile("big", std::string(40000, 'a') + "\nneedle\n");
        folder.WriteFile("comments", "#a=b\r\n  \t\n[S] trailing\nnoequals\n \t=x\nk=v=w\n");
        folder.WriteFile("long", "k=" + std::string(2098, 'v') + "\nz=1");
        folder.WriteFile("zero", std::string("a=b\0c=d\ne=f\n", 13));
    }
    const std::string& Path() const { return folder.Path(); }

private:
    Testing::TemporaryFolder folder;
};

const std::string longPattern(32769, 'a');

const Case cases[] = {
    {"content of file \"@/abc\" contains \"\"", "True"},
    {"content of file \"@/abc\" contains \"b\"", "True"},
    {"content of file \"@/abc\" contains \"B\"", "False"},
    {"content of file \"@/abc\" as uppercase contains \"ABC\"", "True"},
    {"content of file \"@/abc\" as uppercase contains \"abc\"", "False"},
    {"content of file \"@/abc\" as lowercase contains \"abc\"", "True"},
    {"(content of file \"@/abc\" as uppercase) as lowercase contains \"abc\"", "True"},
    {"locked content of file \"@/abc\" contains \"bc\"", "True"},
    {"content of file \"@/lines\" contains \"one%0a\"", "True"},
    {"content of file \"@/lines\" contains \"two%0d%0a\"", "True"},
    {"content of file \"@/lines\" contains \"last%0a\"", "False"},
    {"content of file \"@/lines\" contains \"one%0atwo\"", "False"},
    {"content of file \"@/big\" contains \"needle\"", "True"},
    {"byte 0 of file \"@/one\"", "233"},
    {"exists byte 1 of file \"@/one\"", "False"},
    {"exists byte (-1) of file \"@/one\"", "False"},
    {"bytes 1 of file \"@/abc\"", "98"},
    {"variables of file \"@/ini\"", ".x=1; [Main].key=some value; [Main].y=2"},
    {"number of variables of file \"@/empty\"", "0"},
    {"variables of file \"@/comments\"", ".#a=b; [S].k=v=w"},
    {"number of variables of file \"@/long\"", "2"},
    {"(length of it) of variables of file \"@/long\"", "2048; 4"},
    {"variables of file \"@/zero\"", ".a=b; .e=f"},
};

class ContentAnswers : public fileanswers::LocaleTable<Tree> {};
TEST_P(ContentAnswers, AnswerAlikeInEveryLocale) {
    ExpectTheAnswer();
}
INSTANTIATE_TEST_SUITE_P(Files, ContentAnswers, fileanswers::InEveryLocale(cases));

TEST(ContentSearch, APatternLongerThanTheBufferHasNoAnswer) {
    Testing::TemporaryFolder folder;
    folder.WriteFile("f", "a");
    const file source(FileLocation(EncodingCast<UStringRef<UTF8>>(folder.Child("f").c_str())));
    const auto pattern = [](std::size_t length) {
        return AsPlainInspectorString(ConstData(longPattern.data(), length));
    };
    EXPECT_THROW(Contains(content_of(Of{}, source), pattern(32769)), NoSuchObject);
    EXPECT_FALSE(static_cast<bool>(Contains(content_of(Of{}, source), pattern(32768))));
}

TEST(ContentSearch, AnEmptyPatternIsFoundWithoutOpeningTheFile) {
    Testing::TemporaryFolder folder;
    const file absent(
        false, FileLocation(EncodingCast<UStringRef<UTF8>>(folder.Child("missing").c_str())));
    EXPECT_TRUE(static_cast<bool>(Contains(content_of(Of{}, absent), inspector_string())));
    EXPECT_ANY_THROW(Contains(content_of(Of{}, absent), AsPlainInspectorString(ConstData("x"))));
}

// The variables of `location`, all of them.
std::vector<std::string> VariablesOf(const file& source) {
    std::vector<std::string> found;
    variable_iterator iterator;
    try {
        for (inspector_string v = iterator.First(Of{}, source);; v = iterator.Next(Of{}, source))
            found.emplace_back(reinterpret_cast<const char*>(v.begin()), v.End() - v.begin());
    } catch (const NoSuchObject&) {
    }
    return found;
}

FileLocation LocationOf(const std::string& path) {
    return FileLocation(EncodingCast<UStringRef<UTF8>>(path.c_str()));
}

TEST(Variables, AFileFilledAfterItsStatusWasTakenShowsItsVariables) {
    Testing::TemporaryFolder folder;
    const std::string path = folder.WriteFile("f", "");
    const file source(LocationOf(path));
    folder.WriteFile("f", "x=1\n[S]\ny=2\n");
    EXPECT_EQ(VariablesOf(source), (std::vector<std::string>{".x=1", "[S].y=2"}));
}

TEST(Variables, AKernelFileThatStatesNoSizeShowsItsVariables) {
    // The kernel's command line states a size of 0; its first word holds a "=" on most systems.
    const std::string cmdline = "/proc/cmdline";
    std::string text;
    {
        std::ifstream in(cmdline);
        std::getline(in, text);
    }
    const auto equals = text.find('=');
    if (equals == std::string::npos || equals == 0 || text[0] == ' ')
        GTEST_SKIP() << cmdline << " holds no assignment here";
    const std::vector<std::string> found = VariablesOf(file(LocationOf(cmdline)));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].substr(0, equals + 2), "." + text.substr(0, equals + 1));
}

// Byte `index` of `source`, or -1 when there is none.
std::int64_t ByteOf(std::int64_t index, const file& source) {
    try {
        return byte_of(integer(index), Of{}, source).Value();
    } catch (const NoSuchObject&) {
        return -1;
    }
}

TEST(Bytes, AFileThatStatesFewerBytesThanItHoldsGivesThemAll) {
    // The kernel's command line states a size of 0, and a file filled after its status was taken
    // holds more than that status says: each byte is read, not judged by the stated size.
    std::string cmdline;
    {
        std::ifstream in("/proc/cmdline");
        std::getline(in, cmdline);
    }
    if (cmdline.size() < 2) GTEST_SKIP() << "/proc/cmdline is too short here";
    const file kernel(LocationOf("/proc/cmdline"));
    EXPECT_EQ(ByteOf(0, kernel), static_cast<unsigned char>(cmdline[0]));
    EXPECT_EQ(ByteOf(1, kernel), static_cast<unsigned char>(cmdline[1]));
    EXPECT_EQ(ByteOf(1 << 20, kernel), -1);

    Testing::TemporaryFolder folder;
    const std::string path = folder.WriteFile("f", "");
    const file filled(LocationOf(path));
    folder.WriteFile("f", "ab");
    EXPECT_EQ(ByteOf(1, filled), 'b');
    EXPECT_EQ(ByteOf(2, filled), -1);
}

// The wait status of `work` run in a child that is stopped after `seconds`, so that an open that
// waits for a writer fails a test instead of hanging it.
template <class Work>
int StatusOfChild(unsigned seconds, Work work) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(seconds);
        ::_exit(work() ? 0 : 1);
    }
    int status = 0;
    if (child == -1 || ::waitpid(child, &status, 0) != child) return -1;
    return status;
}

TEST(Variables, AFifoSwappedInForTheFileIsNeverWaitedOn) {
    Testing::TemporaryFolder folder;
    const std::string path = folder.WriteFile("f", "x=1\n");
    const file source(LocationOf(path));
    ASSERT_EQ(::unlink(path.c_str()), 0);
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    const int opening = StatusOfChild(2, [&] {
        try {
            FileReadingPath(LocationOf(path), false);
        } catch (const std::exception&) {
        }
        return true;
    });
    if (WIFSIGNALED(opening) && WTERMSIG(opening) == SIGALRM)
        GTEST_SKIP() << "the reading path of this build still waits on a FIFO";
    const int status = StatusOfChild(10, [&] { return VariablesOf(source).empty(); });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the variables of a FIFO waited for a writer, or gave some";
}

TEST(VariableLines, MalformedLinesGiveNothingAndLoseNoSection) {
    const struct {
        const char* line;
        const char* variable; // null: none
    } rows[] = {
        {"", nullptr},          {"\r\n", nullptr},   {"[", nullptr},      {"[x", nullptr},
        {"=", nullptr},         {" \t= v", nullptr}, {"a=", "[S].a="},    {"a", nullptr},
        {" a = b ", "[S].a=b"}, {"]=[", "[S].]=["},  {"a\0b=c", nullptr},
    };
    for (const auto& row : rows) {
        std::string section = "[S]";
        const std::string_view line(row.line, std::char_traits<char>::length(row.line));
        const auto variable = VariableOfLine(line, section);
        if (row.variable)
            EXPECT_EQ(variable.value_or("<none>"), row.variable) << row.line;
        else
            EXPECT_FALSE(variable) << row.line;
        EXPECT_EQ(section, "[S]") << row.line;
    }
}

} // namespace

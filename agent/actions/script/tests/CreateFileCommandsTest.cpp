// "createfile until": where the body ends, what is written for each line, the file encoding's
// byte-order mark, substitution of body lines, and the failures that leave the rest of the
// script at the first unread line. Text paths under C.UTF-8 and LC_ALL=C.
#include "agent/actions/script/tests/CommandFixture.h"
#include "testing/ScopedLocale.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using V = std::vector<std::string>;
using Testing::ReadWholeFile;

class CreateFileCommandsTest : public Testing::CommandFixture,
                               public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        if (!locale.Use(GetParam())) GTEST_SKIP() << GetParam() << " is not installed";
    }
    std::string Created() const { return ReadWholeFile(Path("__createfile")); }
    // Runs `script` and records the body lines counted.
    bool RunScript(const std::string& script) {
        remaining = script;
        if (!command.GetCommand(remaining)) return false;
        PortableThread* thread = nullptr;
        bool hasDelay = false;
        unsigned long delay = 0;
        extra = 0;
        return command.Execute(thread, reexecute, delay, hasDelay, false, remaining, extra);
    }
    unsigned short extra = 0;
    Testing::ScopedLocale locale;
};

TEST_P(CreateFileCommandsTest, ATerminatorAloneEndsTheBodyAndWritesNothingForItsLine) {
    EXPECT_TRUE(RunScript("createfile until END\nline {1+1}\n{\"a\"}b\nEND\nwait next\n"));
    EXPECT_EQ(Created(), "line 2\nab\n");
    EXPECT_EQ(remaining, "wait next\n");
    EXPECT_EQ(extra, 3);
    EXPECT_EQ(log.lines, (V{"Command succeeded||5|56|0"}));
    EXPECT_FALSE(command.appendSubstituting);
}

TEST_P(CreateFileCommandsTest, ATerminatorInsideAnEarlierLineEndsThere) {
    EXPECT_TRUE(
        RunScript("createfile until @end\r\nfirst\r\nsecond @end rest\r\nthird\r\n@end\r\n"));
    EXPECT_EQ(Created(), "first\nsecond ");
    EXPECT_EQ(remaining, "third\r\n@end\r\n");
    EXPECT_EQ(log.lines, (V{"Command succeeded|second |5|56|0"}));
}

// The line that holds the terminator is substituted, written and echoed whole, in UTF-8 and in
// another encoding; when its substitution fails, nothing of it is written.
TEST_P(CreateFileCommandsTest, TheTerminatorsLineIsSubstitutedWrittenAndEchoed) {
    for (const char* encoding : {"UTF-8", "us-ascii"}) {
        SCOPED_TRACE(encoding);
        command.fileEncoding = IANANamedTextEncoding(encoding);
        log.lines.clear();
        EXPECT_TRUE(RunScript("createfile until @end\nfirst {2}\nlast {1+1}{\"x\"} @end\n"));
        EXPECT_EQ(Created(), "first 2\nlast 2x ");
        EXPECT_EQ(log.lines, (V{"Command succeeded|last 2x |5|56|0"}));
        EXPECT_FALSE(RunScript("createfile until @end\nfirst\nlast {1 +} @end\n"));
        EXPECT_EQ(Created(), "first\n");
    }
}

TEST_P(CreateFileCommandsTest, AnOldFileIsReplaced) {
    EXPECT_TRUE(RunScript("createfile until EOF\nold one\nEOF\n"));
    EXPECT_TRUE(RunScript("createfile until EOF\nnew\nEOF\n"));
    EXPECT_EQ(Created(), "new\n");
}

TEST_P(CreateFileCommandsTest, Utf16WritesOneMarkAtTheStartOrNoneWithNoBom) {
    command.fileEncoding = IANANamedTextEncoding("utf-16");
    EXPECT_TRUE(RunScript("createfile until END\na\nb\nEND\n"));
    std::string bytes = Created();
    ASSERT_EQ(bytes.size(), 2u + 2 * 4);
    const std::string mark = bytes.substr(0, 2);
    EXPECT_TRUE(mark == "\xFE\xFF" || mark == "\xFF\xFE");
    EXPECT_EQ(bytes.find(mark, 2), std::string::npos);
    command.suppressBom = true;
    EXPECT_TRUE(RunScript("createfile until END\na\nb\nEND\n"));
    bytes = Created();
    EXPECT_EQ(bytes.size(), 2u * 4);
    EXPECT_NE(bytes.substr(0, 2), mark);
}

TEST_P(CreateFileCommandsTest, Utf8WritesTheMarkOnlyWhenChosen) {
    command.fileEncoding = IANANamedTextEncoding("utf-8");
    command.writeUtf8Bom = true;
    EXPECT_TRUE(RunScript("createfile until END\n\xC3\xA9\nEND\n"));
    EXPECT_EQ(Created(), "\xEF\xBB\xBF\xC3\xA9\n");
    command.suppressBom = true;
    EXPECT_TRUE(RunScript("createfile until END\n\xC3\xA9\nEND\n"));
    EXPECT_EQ(Created(), "\xC3\xA9\n");
}

TEST_P(CreateFileCommandsTest, CharactersTheEncodingLacksBecomeQuestionMarks) {
    command.fileEncoding = IANANamedTextEncoding("us-ascii");
    EXPECT_TRUE(RunScript("createfile until END\ncaf\xC3\xA9\nEND\n"));
    EXPECT_EQ(Created(), "caf?\n");
}

TEST_P(CreateFileCommandsTest, Failures) {
    EXPECT_FALSE(RunScript("createfile until\nEND\n"));
    EXPECT_EQ(log.lines.back(), "Command failed (Missing delimiter in command)||5|56|0");
    EXPECT_FALSE(RunScript("createfile until END\nno terminator\n"));
    EXPECT_EQ(log.lines.back(), "Command failed (Missing delimiter in script)|END|5|56|0");
    EXPECT_EQ(remaining, "no terminator\n");
    EXPECT_FALSE(RunScript("createfile until END\ngood\nbad {1 +}\nnext\nEND\n"));
    EXPECT_EQ(log.lines.back(),
              "Command failed (Substitution failed while writing file)|END|5|56|0");
    EXPECT_EQ(remaining, "next\nEND\n");
    EXPECT_EQ(extra, 2);
    EXPECT_FALSE(command.appendSubstituting);
}

// The lines before a failing one stay in the file, closed; nothing of the failing line does,
// also when its values failed only after the first were written.
TEST_P(CreateFileCommandsTest, AFailingLineLeavesTheLinesBeforeIt) {
    for (const char* failing : {"bad {1 +}", "bad {(\"x\"; \"y\"; (1 / 0) as string)} end"}) {
        SCOPED_TRACE(failing);
        for (const bool mark : {false, true}) {
            command.fileEncoding = IANANamedTextEncoding("UTF-8");
            command.writeUtf8Bom = mark;
            EXPECT_FALSE(RunScript(std::string("createfile until END\n") + failing + "\nEND\n"));
            EXPECT_EQ(Created(), "");
            EXPECT_FALSE(RunScript(std::string("createfile until END\ngood {1}\n") + failing +
                                   "\nnext\nEND\n"));
            EXPECT_EQ(Created(), std::string(mark ? "\xEF\xBB\xBF" : "") + "good 1\n");
            EXPECT_EQ(log.lines.back(),
                      "Command failed (Substitution failed while writing file)|END|5|56|0");
        }
    }
}

// Large and small files come out byte for byte: long literal lines, lines of many small
// substitutions and of one large one, in UTF-8 with and without the mark and in UTF-16.
TEST_P(CreateFileCommandsTest, LargeAndSmallFilesAreWrittenByteForByte) {
    const std::string longLiteral(3 * 1024 * 1024 + 7, 'q');
    std::string manyParts, manyPartsText;
    // Past the writer's buffer several times over in small pieces.
    for (int i = 0; i < 5000; ++i) {
        manyParts += "<literal text {\"ab\" & \"" + std::to_string(i % 10) + "\"}>";
        manyPartsText += "<literal text ab" + std::to_string(i % 10) + ">";
    }
    const std::string oneLarge = "{(\"0123456789abcdef\"; \"0123456789abcdef\")}";
    const std::string script = "createfile until END\n" + longLiteral + "\n" + manyParts +
                               "\n\xC3\xA9 {\"\xC3\xA9\"}\n" + oneLarge + "\nshort\nEND\n";
    const std::string text = longLiteral + "\n" + manyPartsText + "\n\xC3\xA9 \xC3\xA9\n" +
                             "0123456789abcdef0123456789abcdef\nshort\n";
    for (const bool mark : {false, true}) {
        command.fileEncoding = IANANamedTextEncoding("UTF-8");
        command.writeUtf8Bom = mark;
        ASSERT_TRUE(RunScript(script)) << log.lines.back();
        const std::string written = Created();
        EXPECT_EQ(written.size(), text.size() + (mark ? 3 : 0));
        EXPECT_TRUE(written == (mark ? "\xEF\xBB\xBF" : "") + text) << "mark " << mark;
    }
    command.fileEncoding = IANANamedTextEncoding("UTF-16LE");
    ASSERT_TRUE(RunScript("createfile until END\na{\"\xC3\xA9\"}\n" + manyParts + "\nEND\n"));
    std::string wide;
    for (const char c : "a\xE9\n" + manyPartsText + "\n") {
        wide += c;
        wide += '\0';
    }
    EXPECT_TRUE(Created() == wide);
}

TEST_P(CreateFileCommandsTest, TheHandlerAndTheParserEndTheBodyAtTheSameLine) {
    const std::vector<std::string> bodies = {
        "a\nEND\nafter\n",        "END\nafter\n",         "x END y\nafter\n",
        "a\r\nb\rEND\n\rafter\n", "a\n\nENDING\nafter\n",
    };
    for (const std::string& body : bodies) {
        ASSERT_TRUE(RunScript("createfile until END\n" + body)) << body;
        ActionShellParser parser;
        const std::string owned = "createfile until END\n" + body;
        std::string_view view(owned);
        ASSERT_TRUE(parser.GetCommand(view));
        std::uint16_t count = 0;
        parser.SkipCreateFile(view, count);
        EXPECT_EQ(remaining, std::string(view)) << body;
        EXPECT_EQ(extra, count) << body;
    }
}

// What the action writes into its folder, root or a "runas" user may run: readable by all,
// writable by its owner alone, whatever the umask and whatever the old file allowed.
TEST_P(CreateFileCommandsTest, TheCreatedAndAppendedFilesAreWritableByTheirOwnerOnly) {
    const mode_t oldMask = ::umask(0);
    std::ofstream(Path("__createfile")) << "old";
    ::chmod(Path("__createfile").c_str(), 0666);
    EXPECT_TRUE(RunScript("createfile until END\nline\nEND\n"));
    command.fileEncoding = IANANamedTextEncoding("UTF-8");
    EXPECT_TRUE(Run("appendfile x"));
    ::umask(oldMask);
    for (const char* name : {"__createfile", "__appendfile"}) {
        struct stat status {};
        ASSERT_EQ(::stat(Path(name).c_str(), &status), 0) << name;
        EXPECT_EQ(status.st_mode & 07777, 0644u) << name;
    }
}

// Something other than a regular file swapped in for the append file is refused at once: a named
// pipe would hold the action in its open until someone reads it, and a folder is no file to
// append to. Nothing is written through them.
TEST_P(CreateFileCommandsTest, AppendingRefusesAnythingButARegularFileWithoutWaiting) {
    command.fileEncoding = IANANamedTextEncoding("UTF-8");
    const std::string file = Path("__appendfile");
    struct Case {
        const char* name;
        bool (*make)(const char* path);
    };
    const Case cases[] = {
        {"named pipe", [](const char* path) { return ::mkfifo(path, 0600) == 0; }},
        {"folder", [](const char* path) { return ::mkdir(path, 0700) == 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Run("appendfile first"));
        ASSERT_EQ(std::remove(file.c_str()), 0);
        ASSERT_TRUE(c.make(file.c_str()));
        // Frees an open that waits for a reader of the pipe, so that the test fails instead.
        std::atomic<bool> done{false};
        std::atomic<bool> freed{false};
        std::thread breaker([&] {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
            while (!done && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            while (!done) {
                const int reader = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
                if (reader != -1) {
                    freed = true;
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    ::close(reader);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
        EXPECT_FALSE(Run("appendfile second"));
        done = true;
        breaker.join();
        EXPECT_FALSE(freed) << "the append waited for a reader";
        ::rmdir(file.c_str());
        std::remove(file.c_str());
        command.appendFileCreated = false;
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, CreateFileCommandsTest, ::testing::Values("C.UTF-8", "C"));

} // namespace

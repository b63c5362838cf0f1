// "appendfile" in the action's file encoding (one byte-order mark, a fresh file for each action,
// transcoding failures), the flow commands "pause while", "continue if" and "exit", and the site
// and client commands that the context carries out. Text paths under C.UTF-8 and LC_ALL=C.
#include "agent/actions/script/commands/SubstitutedLine.h"
#include "agent/actions/script/tests/CommandFixture.h"
#include "testing/ScopedLocale.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using V = std::vector<std::string>;
using Testing::ReadWholeFile;

class FlowCommandsTest : public Testing::CommandFixture,
                         public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        if (!locale.Use(GetParam())) GTEST_SKIP() << GetParam() << " is not installed";
    }
    std::string AppendFile() const { return ReadWholeFile(Path("__appendfile")); }
    Testing::ScopedLocale locale;
};

TEST_P(FlowCommandsTest, AppendfileWritesOneByteOrderMarkInUtf16) {
    command.fileEncoding = IANANamedTextEncoding("utf-16");
    EXPECT_TRUE(Run("appendfile a"));
    EXPECT_TRUE(Run("appendfile b{1+1}"));
    const std::string bytes = AppendFile();
    ASSERT_GE(bytes.size(), 2u);
    const std::string mark = bytes.substr(0, 2);
    EXPECT_TRUE(mark == "\xFE\xFF" || mark == "\xFF\xFE") << bytes;
    EXPECT_EQ(bytes.find(mark, 2), std::string::npos);
    // Two bytes a character: the mark, then "a\n" and "b2\n".
    EXPECT_EQ(bytes.size(), 2u + 2 * 5);
    EXPECT_EQ(log.lines,
              (V{"Command succeeded|a|5|18|0", "Command succeeded (file created)|a|5|18|0",
                 "Command succeeded|a|5|18|0", "Command succeeded|b2|5|18|0"}));
}

TEST_P(FlowCommandsTest, AppendfileInUtf8WritesTheMarkOnlyWhenAskedAndOnce) {
    command.fileEncoding = IANANamedTextEncoding("UTF-8");
    EXPECT_TRUE(Run("appendfile é"));
    EXPECT_EQ(AppendFile(), "é\n");
    ActionShellCommand next(context, 78, 6, 9, configuration, downloads,
                            DravinSourceEncoding::utf8);
    next.actionFolder = command.actionFolder;
    next.fileEncoding = IANANamedTextEncoding("utf-8");
    next.writeUtf8Bom = true;
    remaining = "appendfile x";
    ASSERT_TRUE(next.GetCommand(remaining));
    PortableThread* thread = nullptr;
    bool again = false, hasDelay = false;
    unsigned long delay = 0;
    unsigned short extra = 0;
    EXPECT_TRUE(next.Execute(thread, again, delay, hasDelay, false, remaining, extra));
    remaining = "appendfile y";
    ASSERT_TRUE(next.GetCommand(remaining));
    EXPECT_TRUE(next.Execute(thread, again, delay, hasDelay, false, remaining, extra));
    // The second action started a new file.
    EXPECT_EQ(AppendFile(), "\xEF\xBB\xBFx\ny\n");
}

TEST_P(FlowCommandsTest, AVanishedAppendFileIsStartedAnew) {
    command.fileEncoding = IANANamedTextEncoding("utf8");
    EXPECT_TRUE(Run("appendfile one"));
    fs::remove(Path("__appendfile"));
    EXPECT_TRUE(Run("appendfile two"));
    EXPECT_EQ(AppendFile(), "two\n");
    EXPECT_EQ(log.lines.end()[-2], "Command succeeded (file created)|two|5|18|0");
}

// The line as substitution makes it, of literal text, doubled braces and values, empty or of
// many pieces; a failed substitution changes nothing: the append file of an earlier action stays
// and nothing else is left in the folder.
TEST_P(FlowCommandsTest, AppendfileWritesAndEchoesTheSubstitutedLineOrNothing) {
    command.fileEncoding = IANANamedTextEncoding("utf-8");
    std::ofstream(Path("__appendfile"), std::ios::binary) << "earlier action\n";
    EXPECT_FALSE(Run("appendfile {1 +}"));
    EXPECT_EQ(AppendFile(), "earlier action\n");
    EXPECT_EQ(log.lines.back(), "Relevance substitution failed|{1 +}|5|18|0");
    std::vector<std::string> entries;
    for (const auto& entry : fs::directory_iterator(command.actionFolder.LibPath().begin()))
        entries.push_back(entry.path().filename());
    EXPECT_EQ(entries, V{"__appendfile"});

    struct Case {
        const char* script;
        const char* line;
    };
    const Case cases[] = {{"appendfile {\"\"}", ""},
                          {"appendfile a{{b}}c{1+1}d{\"x\" & \"y\"}", "a{b}}c2dxy"},
                          {"appendfile {(\"p\"; \"q\")} and {3}", "pq and 3"}};
    std::string written;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_TRUE(Run(c.script));
        written += std::string(c.line) + "\n";
        EXPECT_EQ(AppendFile(), written);
        EXPECT_EQ(log.lines.back(), std::string("Command succeeded|") + c.line + "|5|18|0");
    }
}

// The substituted line is kept in an unnamed file of the action's folder, not in memory: the
// file is made, read back whole through its mapping (a megabyte in pieces too), and leaves no
// name in the folder.
TEST(SubstitutedLineTest, TheLineIsKeptInAnUnnamedFileOfTheFolder) {
    Testing::TemporaryFolder folder;
    const FileLocation location(StdToUTF8Ref(folder.Path()));
    for (const std::size_t size : {std::size_t{0}, std::size_t{5}, std::size_t{1} << 20}) {
        SCOPED_TRACE(size);
        SubstitutedLine line;
        ASSERT_TRUE(line.Open(location));
        const std::string text(size, 'v');
        for (std::size_t at = 0; at < size; at += 4096)
            line.Write(std::string_view(text).substr(at, 4096));
        ASSERT_TRUE(line.Finish());
        EXPECT_EQ(line.Text(), text);
        EXPECT_TRUE(fs::is_empty(folder.Path()));
    }
}

TEST_P(FlowCommandsTest, AnUnencodableCharacterNamesTheEncoding) {
    command.fileEncoding = IANANamedTextEncoding("us-ascii");
    EXPECT_TRUE(Run("appendfile plain"));
    EXPECT_FALSE(Run("appendfile caf\xC3\xA9"));
    EXPECT_EQ(
        log.lines.back(),
        "Command failed (Transcoding error to us-ascii while writing file)|caf\xC3\xA9|5|18|0");
    EXPECT_EQ(AppendFile(), "plain\n");
}

TEST_P(FlowCommandsTest, PauseWhileRepeatsWhileTrue) {
    EXPECT_TRUE(Run("pause while {\"TRUE\"}"));
    EXPECT_TRUE(reexecute);
    EXPECT_TRUE(Run("pause while {\"true\"}"));
    EXPECT_TRUE(Run("pause while false"));
    EXPECT_FALSE(reexecute);
    EXPECT_FALSE(Run("pause while 1"));
    EXPECT_EQ(log.lines, (V{"Paused|TRUE|5|8|0", "Not paused|false|5|8|0"}));
}

TEST_P(FlowCommandsTest, ContinueIfFailsTheActionWhenFalse) {
    EXPECT_TRUE(Run("continue if {1 = 1}"));
    EXPECT_FALSE(Run("continue if {1 = 2}"));
    EXPECT_EQ(log.lines, (V{"Command succeeded (evaluated true)|{1 = 1}|5|25|0",
                            "Command succeeded (evaluated false)|{1 = 2}|5|25|0"}));
}

TEST_P(FlowCommandsTest, ExitIsTheLastCommandOrTheActionFails) {
    remaining.clear();
    std::string script = "exit 3\n// a comment\n  // another\n";
    ASSERT_TRUE(command.GetCommand(script));
    PortableThread* thread = nullptr;
    bool again = false, hasDelay = false;
    unsigned long delay = 0;
    unsigned short extra = 0;
    EXPECT_TRUE(command.Execute(thread, again, delay, hasDelay, false, script, extra));
    EXPECT_EQ(command.waitExitCode, 3);
    EXPECT_TRUE(script.empty());
    script = "exit {1 + 1}\nfolder create x\n";
    ASSERT_TRUE(command.GetCommand(script));
    EXPECT_FALSE(command.Execute(thread, again, delay, hasDelay, false, script, extra));
    EXPECT_EQ(command.waitExitCode, 2);
    EXPECT_FALSE(Run("exit x"));
    EXPECT_EQ(log.lines,
              (V{"Command succeeded (3)|3|5|75|0", "Command succeeded (2)|{1 + 1}|5|75|0",
                 "Command failed (Exit code is not a number)|x|5|75|0"}));
}

TEST_P(FlowCommandsTest, SiteAndClientCommandsGoToTheContext) {
    EXPECT_TRUE(Run("enable gathering"));
    EXPECT_TRUE(Run("relay select"));
    context.commandResult = false;
    EXPECT_FALSE(Run("site force evaluation"));
    EXPECT_EQ(log.lines.back(), "Command failed (Site not found)||5|20|0");
    context.certificateError = "no certificate";
    EXPECT_FALSE(Run("client certificate refresh"));
    EXPECT_EQ(log.lines.back(), "Command failed (no certificate)||5|95|0");
}

INSTANTIATE_TEST_SUITE_P(Locales, FlowCommandsTest, ::testing::Values("C.UTF-8", "C"));

} // namespace

// The configuration commands: custom sites as dated settings, "notify client", command-only
// logging, "client restart" (a fixture program stands in for the agent's own), the file encoding
// of later file commands, and "plugin store". Text paths under C.UTF-8 and LC_ALL=C.
#include "agent/actions/script/tests/CommandFixture.h"
#include "agent/actions/script/tests/DatedSettingsDouble.h"
#include "foundation/text/charset/ProcessEncodings.h"
#include "testing/ScopedLocale.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace {

using V = std::vector<std::string>;
using Testing::ReadWholeFile;

constexpr const char* cQuotedEarly = "\"Sat, 19 Dec 2026 08:00:00 +0000\"";
constexpr const char* cQuotedLate = "\"Sat, 19 Dec 2026 10:00:00 +0000\"";

class ConfigurationCommandsTest : public Testing::CommandFixture,
                                  public ::testing::WithParamInterface<const char*> {
protected:
    ConfigurationCommandsTest() { command.settingWriter = &store; }
    void SetUp() override {
        if (!locale.Use(GetParam())) GTEST_SKIP() << GetParam() << " is not installed";
    }
    int Calls(const std::string& call) const {
        return static_cast<int>(std::count(context.calls.begin(), context.calls.end(), call));
    }
    // Answers whether the last echo line is the failure `reason`.
    bool LastFailed(const std::string& reason) const {
        return !log.lines.empty() &&
               log.lines.back().rfind("Command failed (" + reason + ")|", 0) == 0;
    }
    // A program that records its arguments in "arguments" and exits with `code`.
    std::string RestartProgram(const std::string& exit) {
        const std::string path = Path("restart-program");
        std::ofstream(path) << "#!/bin/sh\necho \"$@\" > " << Path("arguments") << "\n"
                            << exit << "\n";
        ::chmod(path.c_str(), 0755);
        command.clientRestartProgram = FileLocation(StdToUTF8Ref(path));
        return path;
    }

    Testing::DatedSettingsDouble store;
    Testing::ScopedLocale locale;
};

TEST_P(ConfigurationCommandsTest, CustomSiteSubscribeWritesTheNameInTheExchangeSet) {
    EXPECT_TRUE(Run(std::string("custom site subscribe site-a as \"Site A\" on ") + cQuotedLate));
    EXPECT_EQ(store.Value("CustomSites", "site-a"), "Site A");
    EXPECT_EQ(Calls("UTF8ToZqv:Site A,custom site subscribe"), 1);
    EXPECT_EQ(Calls("SetForceColumnUpdate"), 1);
    EXPECT_EQ(Calls("EvalResolveCustomSites"), 1);
    EXPECT_EQ(log.lines.back(),
              std::string("Command succeeded|site-a as \"Site A\" on ") + cQuotedLate + "|5|58|0");
    // Unsubscribing older than the subscription keeps it; newer clears it.
    EXPECT_TRUE(Run(std::string("custom site unsubscribe site-a on ") + cQuotedEarly));
    EXPECT_EQ(store.Value("CustomSites", "site-a"), "Site A");
    EXPECT_TRUE(Run("custom site unsubscribe site-a on \"Sat, 19 Dec 2026 11:00:00 +0000\""));
    EXPECT_EQ(store.Value("CustomSites", "site-a"), "<none>");
    EXPECT_EQ(Calls("EvalResolveCustomSites"), 3);
}

TEST_P(ConfigurationCommandsTest, CustomSiteFailuresWriteNothing) {
    const struct {
        std::string line;
        bool validTag;
        std::string reason;
    } cases[] = {
        {std::string("custom site subscribe site-a \"Site A\" on ") + cQuotedLate, true,
         "Missing 'as' keyword"},
        {std::string("custom site subscribe site_a as b on ") + cQuotedLate, false,
         "Invalid sitetag"},
        {"custom site subscribe site-a as", true, "Missing sitename"},
        {std::string("custom site subscribe site-a as b ON ") + cQuotedLate, true,
         "Missing 'on' keyword"},
        {"custom site subscribe site-a as b on", true, "Missing effective date"},
        {"custom site unsubscribe site-a", true, "Missing 'on' keyword"},
        {std::string("custom site unsubscribe site_a on ") + cQuotedLate, false, "Invalid sitetag"},
        {"custom site unsubscribe site-a on", true, "Missing effective date"},
    };
    for (const auto& c : cases) {
        context.commandResult = c.validTag;
        EXPECT_FALSE(Run(c.line)) << c.line;
        EXPECT_TRUE(LastFailed(c.reason)) << c.line << ": " << log.lines.back();
    }
    // No tag: false without an echo line; an unparsable date is the catch of Execute.
    log.lines.clear();
    context.commandResult = true;
    EXPECT_FALSE(Run("custom site subscribe {\"\"}"));
    EXPECT_TRUE(log.lines.empty());
    EXPECT_FALSE(Run("custom site subscribe site-a as b on someday"));
    EXPECT_EQ(context.calls.back(), "ActionError:Execute catch: site-a as b on someday");
    EXPECT_TRUE(store.entries.empty());
    store.refuse = true;
    EXPECT_FALSE(Run(std::string("custom site subscribe site-a as b on ") + cQuotedLate));
    EXPECT_TRUE(LastFailed("Error writing custom site designator to registry"));
    EXPECT_FALSE(Run(std::string("custom site unsubscribe site-a on ") + cQuotedLate));
    EXPECT_TRUE(LastFailed("Error writing custom site setting to registry"));
    EXPECT_EQ(Calls("EvalResolveCustomSites"), 0);
}

// Custom-site lines whose tag, name or date hold a NUL or are far too long fail with their echo
// and write no setting; the tag's own rule is the context's (a NUL is never a tag character).
TEST_P(ConfigurationCommandsTest, NulHoldingAndOverLongCustomSiteLinesWriteNothing) {
    const std::string nul(1, '\0');
    const struct {
        std::string arguments;
        bool validTag;
        std::string reason;
    } cases[] = {
        {"site" + nul + "a as b on " + cQuotedLate, false, "Invalid sitetag"},
        {std::string(100000, 'a') + " as b on " + cQuotedLate, false, "Invalid sitetag"},
        {"site-a a" + nul + "s b on " + cQuotedLate, true, "Missing 'as' keyword"},
        {"site-a as b o" + nul + "n " + cQuotedLate, true, "Missing 'on' keyword"},
        {"site-a as b " + std::string(100000, 'o') + " " + cQuotedLate, true,
         "Missing 'on' keyword"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.substr(0, 40));
        context.commandResult = c.validTag;
        EXPECT_FALSE(Run("custom site subscribe " + c.arguments));
        EXPECT_TRUE(LastFailed(c.reason)) << log.lines.back().substr(0, 120);
    }
    // A date that holds a NUL or is far too long is the catch of Execute.
    context.commandResult = true;
    for (const std::string& date :
         {std::string("\"Sat, 19 Dec 2026\0 10:00:00 +0000\"", 34), std::string(100000, '9')}) {
        EXPECT_FALSE(Run("custom site subscribe site-a as b on " + date));
        EXPECT_EQ(context.calls.back().rfind("ActionError:Execute catch: ", 0), 0u);
        EXPECT_FALSE(Run("custom site unsubscribe site-a on " + date));
        EXPECT_EQ(context.calls.back().rfind("ActionError:Execute catch: ", 0), 0u);
    }
    EXPECT_TRUE(store.entries.empty());
    EXPECT_EQ(Calls("EvalResolveCustomSites"), 0);
}

TEST_P(ConfigurationCommandsTest, NotifyClientGoesToTheContext) {
    EXPECT_TRUE(Run("notify client forcerefresh"));
    EXPECT_EQ(context.calls.back(), "NotifyClientCommand:forcerefresh,5,68,0,9");
}

TEST_P(ConfigurationCommandsTest, CommandOnlyLoggingHoldsForTheRestOfTheAction) {
    EXPECT_TRUE(Run("action log command"));
    EXPECT_EQ(command.LoggingState(), 1);
    EXPECT_TRUE(Run("action log all"));
    EXPECT_EQ(command.LoggingState(), 0);
    EXPECT_EQ(log.lines,
              (V{"Command Only Action Logging.||5|79|0", "Normal Action Logging.||5|80|1"}));
}

TEST_P(ConfigurationCommandsTest, PluginStoreIsNotSupported) {
    EXPECT_FALSE(Run("plugin store anything"));
    EXPECT_EQ(log.lines,
              (V{"Command failed (Command not supported on this platform)|anything|5|94|0"}));
}

TEST_P(ConfigurationCommandsTest, ClientRestartAlwaysFails) {
    const struct {
        const char* exit;
        const char* reason;
    } cases[] = {
        {"exit 254", "Exit Code=-2 (Cannot stop client)"},
        {"exit 252", "Exit Code=-4 (Cannot restart client)"},
        {"exit 255", "Exit Code=-1 (No client process found)"},
        {"exit 7", "Exit Code=7 (Unknown failure)"},
        {"exit 0", "Exit Code=0 (Unknown failure)"},
        {"kill -9 $$", "Unknown failure. Could not get exit code"},
    };
    for (const auto& c : cases) {
        const std::string program = RestartProgram(c.exit);
        log.lines.clear();
        EXPECT_FALSE(Run("client restart")) << c.exit;
        EXPECT_TRUE(startedThread);
        EXPECT_EQ(log.lines,
                  (V{"Command started -||5|82|0", std::string("Command failed (") + c.reason +
                                                      ")|\"" + program + "\" -restart|5|82|0"}))
            << c.exit;
        EXPECT_EQ(ReadWholeFile(Path("arguments")), "-restart\n");
    }
}

TEST_P(ConfigurationCommandsTest, FileEncodingEchoesAndState) {
    const struct {
        const char* argument;
        const char* how;
        bool suppress;
    } cases[] = {
        {"utf-16 NoBOM", "utf-16 (without BOM) - ", true},
        {"UTF-8 nobom", "UTF-8 (without BOM) - ", true},
        {"utf-8", "utf-8 (with BOM) - ", false},
        {"iso-8859-1 NoBOM", "iso-8859-1 (BOM option ignored) - ", false},
        {"iso-8859-1", "iso-8859-1 - ", false},
    };
    for (const auto& c : cases) {
        command.suppressBom = !c.suppress;
        EXPECT_TRUE(Run(std::string("action uses file encoding ") + c.argument)) << c.argument;
        EXPECT_EQ(log.lines.back(), std::string("Encoding specified for writing file: ") + c.how +
                                        "|" + c.argument + "|5|83|0");
        EXPECT_EQ(command.suppressBom, c.suppress) << c.argument;
        EXPECT_TRUE(command.writeUtf8Bom);
    }
    EXPECT_TRUE(Run("action uses file encoding LOCAL"));
    EXPECT_EQ(command.fileEncoding, GetLocalEncoding());
    EXPECT_FALSE(command.writeUtf8Bom);
    EXPECT_FALSE(command.suppressBom);
    EXPECT_EQ(log.lines.back().rfind("Local encoding specified for writing file: ", 0), 0u);
}

TEST_P(ConfigurationCommandsTest, FileEncodingFailuresKeepTheEncoding) {
    command.fileEncoding = IANANamedTextEncoding("utf-16");
    const struct {
        std::string argument;
        std::string reason;
    } cases[] = {
        {"utf-8 x", "Invalid BOM option specified for encoding: utf-8"},
        {"bogus", "Invalid encoding name specified: bogus"},
        {std::string(60, 'u'), "Invalid encoding name specified: " + std::string(60, 'u')},
        {"", "No encoding name specified."},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(Run("action uses file encoding " + c.argument)) << c.argument;
        EXPECT_TRUE(LastFailed(c.reason)) << log.lines.back();
    }
    EXPECT_EQ(command.fileEncoding, IANANamedTextEncoding("utf-16"));
}

TEST_P(ConfigurationCommandsTest, TheChosenEncodingServesLaterAppendfiles) {
    EXPECT_TRUE(Run("action uses file encoding utf-16 NoBOM"));
    EXPECT_TRUE(Run("appendfile ab"));
    const std::string bytes = ReadWholeFile(Path("__appendfile"));
    EXPECT_EQ(bytes.size(), 6u);
    EXPECT_NE(bytes.substr(0, 2), "\xFF\xFE");
    EXPECT_NE(bytes.substr(0, 2), "\xFE\xFF");
}

INSTANTIATE_TEST_SUITE_P(Locales, ConfigurationCommandsTest, ::testing::Values("C.UTF-8", "C"));

} // namespace

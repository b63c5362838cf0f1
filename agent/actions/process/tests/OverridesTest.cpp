// Override block lines: keywords and values, the line that ends a block, dispositions, and the
// attributes a block hands to the code that starts the program.
#include "agent/actions/process/Overrides.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace Overrides;

struct LookupCase {
    const char* line;
    KeywordEnum keyword;
    ValueEnum value;
    const char* text = nullptr;         // the value text, when the keyword gives one
    std::uint32_t number = 0xFFFFFFFFu; // the number, when the keyword gives one
};

const std::vector<LookupCase>& LookupCases() {
    static const std::vector<LookupCase> cases = {
        {" Completion = JOB", completion, completionJob},
        {"completion=none", completion, completionNone},
        {"completion=process", completion, completionProcess},
        {"completion=jobs", completion, invalidValue},
        {"priority=low", priority, priorityLow},
        {"priority=NORMAL\t", priority, priorityNormal},
        {"hidden=truex", hidden, invalidValue},
        {"hidden=true more", hidden, hiddenTrue},
        {"detached=false", detached, detachedFalse},
        {"runas=currentuser", runas, runasCurrentUser},
        {"runas=localuser", runas, runasLocalUser},
        {"runas=agent", runas, runasAgent},
        {"disposition=terminate", disposition, dispositionTerminate},
        {"asadmin=interactive", asadmin, asadminInteractive},
        {"asadmin=", asadmin, invalidValue},
        {"user=", user, userNoValue, ""},
        {"user=\"a b\"", user, userName, "a b"},
        {"user=a b", user, userName, "a"},
        {"user=\"ab", user, userUnclosedQuote, "'"},
        {"user=\"\"", user, userNoValue, ""},
        {"user=\"x\"", user, userName, "x"},
        {"user='", user, userUnclosedQuote, "'"},
        {"targetuser=", targetuser, targetUserNoValue, ""},
        {"TargetUser = \"c d\"", targetuser, targetUserName, "c d"},
        {"targetuser=\"cd", targetuser, targetUserUnclosedQuote, "'"},
        {"password=REQUIRED", password, passwordRequired, ""},
        {"password=requiredxyz", password, passwordRequired, ""},
        {"password=impersonate", password, passwordImpersonate, ""},
        {"password=system", password, passwordSystem, ""},
        {"password=empty", password, passwordEmpty, ""},
        {"password=req", password, invalidValue, ""},
        {"password=", password, invalidValue, ""},
        {"password=\"\"", password, invalidValue, ""},
        {"password=\"a\"\"b\"", password, passwordQuoted, "a\"b"},
        {"password=\"ab", password, passwordQuoted, "'"},
        {"password=\"a b\" rest", password, passwordQuoted, "a b"},
        {"timeout_seconds=600", timeoutSeconds, timeoutValid, "600", 600},
        {"timeout_seconds=", timeoutSeconds, timeoutNoValue, "", 0},
        {"timeout_seconds=abc", timeoutSeconds, invalidValue, "abc", 0},
        {"timeout_seconds=\"600\"", timeoutSeconds, invalidValue, "\"600\"", 0},
        {"timeout_seconds=4294967296", timeoutSeconds, invalidValue, "4294967296", 0},
        {"timeout_seconds=4294967295 x", timeoutSeconds, timeoutValid, "4294967295", 4294967295u},
        {"unknown=1", noKeyword, invalidValue},
        {"hidden true", noKeyword, invalidValue},
        {"username=x", noKeyword, invalidValue},
        {"", noKeyword, invalidValue},
    };
    return cases;
}

TEST(OverridesTest, LinesOfRunAndWaitBlocks) {
    for (std::uint32_t type : {cRunCommandType, cWaitCommandType})
        for (const LookupCase& c : LookupCases()) {
            KeywordEnum keyword = completion;
            ValueEnum value = completionNone;
            std::string text = "untouched";
            std::uint32_t number = 0xFFFFFFFFu;
            Lookup(type, c.line, keyword, value, text, number);
            EXPECT_EQ(keyword, c.keyword) << c.line;
            EXPECT_EQ(value, c.value) << c.line;
            EXPECT_EQ(text, c.text ? c.text : "untouched") << c.line;
            EXPECT_EQ(number, c.number) << c.line;
        }
}

TEST(OverridesTest, OtherCommandTypesHaveNoOverrides) {
    for (std::uint32_t type : {0u, 1u, 7u, 12u, 15u, 60u, 78u}) {
        KeywordEnum keyword = completion;
        ValueEnum value = completionNone;
        std::string text = "untouched";
        std::uint32_t number = 7;
        Lookup(type, "completion=job", keyword, value, text, number);
        EXPECT_EQ(keyword, noKeyword) << type;
        EXPECT_EQ(value, invalidValue) << type;
        EXPECT_EQ(text, "untouched");
        EXPECT_EQ(number, 7u);
    }
}

TEST(OverridesTest, TheCommandLineThatEndsABlock) {
    struct Case {
        const char* line;
        bool ends;
    };
    for (const Case& c : std::vector<Case>{{"wait x", true},
                                           {"WAIT\tx", true},
                                           {"Wait\n", true},
                                           {"wait", false},
                                           {"waitx", false},
                                           {" wait x", false},
                                           {"run x", false},
                                           {"", false}})
        EXPECT_EQ(EndOverrideBlock(c.line, "wait"), c.ends) << c.line;
    EXPECT_TRUE(EndOverrideBlock("run program", "run"));
}

TEST(OverridesTest, Dispositions) {
    struct Case {
        const char* text;
        ValueEnum value;
    };
    for (const Case& c : std::vector<Case>{{"abandon", dispositionAbandon},
                                           {"terminate", dispositionTerminate},
                                           {" Terminate later", dispositionTerminate},
                                           {"terminated", invalidValue},
                                           {"", invalidValue},
                                           {"kill", invalidValue}}) {
        ValueEnum value = completionNone;
        GetDispositionValue(c.text, value);
        EXPECT_EQ(value, c.value) << c.text;
    }
}

TEST(ProgramExecuteAttributesTest, ABlockStartsFromTheDefaults) {
    const ProgramExecuteOverrides start;
    const std::vector<std::uint32_t> values = {start.completion, start.priority,   start.hidden,
                                               start.detached,   start.runas,      start.user,
                                               start.password,   start.asadmin,    start.targetuser,
                                               start.timeout,    start.disposition};
    EXPECT_EQ(values, (std::vector<std::uint32_t>{1, 3, 5, 7, 9, 12, 22, 27, 15, 28, 30}));
    EXPECT_TRUE(start.userName.empty() && start.targetUserName.empty() &&
                start.passwordText.empty());
    EXPECT_EQ(start.timeoutSeconds, 0u);
}

TEST(ProgramExecuteAttributesTest, CopiesTheChoicesAndRefersToTheCommandLine) {
    ProgramExecuteOverrides overrides;
    overrides.completion = completionJob;
    overrides.priority = priorityLow;
    overrides.hidden = hiddenTrue;
    overrides.detached = detachedTrue;
    overrides.runas = runasLocalUser;
    overrides.user = userName;
    overrides.password = passwordQuoted;
    overrides.asadmin = asadminTrue;
    overrides.targetuser = targetUserName;
    overrides.timeout = timeoutValid;
    overrides.disposition = dispositionTerminate;
    overrides.userName = "user-a";
    overrides.targetUserName = "user-b";
    overrides.passwordText = "secret";
    overrides.timeoutSeconds = 600;
    std::string commandLine = "/bin/true";

    const ProgramExecuteAttributes attributes(overrides, commandLine);
    const std::vector<std::uint32_t> values = {
        attributes.completion, attributes.priority, attributes.hidden,     attributes.detached,
        attributes.runas,      attributes.user,     attributes.password,   attributes.asadmin,
        attributes.targetuser, attributes.timeout,  attributes.disposition};
    EXPECT_EQ(values, (std::vector<std::uint32_t>{2, 4, 6, 8, 11, 13, 23, 24, 16, 29, 31}));
    EXPECT_EQ(attributes.userName, "user-a");
    EXPECT_EQ(attributes.targetUserName, "user-b");
    EXPECT_EQ(attributes.passwordText, "secret");
    EXPECT_EQ(attributes.timeoutSeconds, 600u);
    EXPECT_TRUE(attributes.message.empty());
    EXPECT_TRUE(attributes.valid);

    // The texts are copies; the command line is the caller's.
    overrides.passwordText = "changed";
    commandLine = "/bin/false";
    EXPECT_EQ(attributes.passwordText, "secret");
    EXPECT_EQ(&attributes.commandLine, &commandLine);
    EXPECT_EQ(attributes.commandLine, "/bin/false");
}

} // namespace

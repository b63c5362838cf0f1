// The command table and the reading of scripts: prefix lookups in row order, keywords and names,
// the versions commands need, line numbers and bodies, the brace check, line counts and command
// line lists.
#include "agent/actions/script/ActionShellParser.h"
#include "agent/actions/script/ActionSyntaxError.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Parser = ActionShellParser;

TEST(CommandTableTest, EveryTypeButOneIsOnExactlyOneRow) {
    std::multiset<Parser::CommandType> types;
    for (const Parser::CommandTable& row : Parser::commandTable) {
        types.insert(row.type);
        EXPECT_EQ(row.enabled, 1) << row.keyword;
        EXPECT_FALSE(row.keyword.empty());
    }
    EXPECT_EQ(Parser::commandTable.size(), 95u);
    for (Parser::CommandType type = 1; type <= 96; ++type)
        EXPECT_EQ(types.count(type), type == 81 ? 0u : 1u) << type;
}

struct LookupCase {
    const char* line;
    Parser::CommandType type;
    const char* argument;
};

TEST(CommandTableTest, TheFirstRowWhoseKeywordIsAPrefixWins) {
    for (const LookupCase& c :
         std::vector<LookupCase>{{"RunHidden foo", 60, "foo"},
                                 {"runhiddenx", 60, "x"},
                                 {"run  x", 13, " x"},
                                 {"runx", 13, "x"},
                                 {"run\tx ", 13, "\tx "},
                                 {"elseif {x}", 52, "{x}"},
                                 {"else", 53, ""},
                                 {"setting delete \"a\" on x", 38, "\"a\" on x"},
                                 {"setting \"a\"=\"b\"", 37, "\"a\"=\"b\""},
                                 {"settingsfoo", 37, "sfoo"},
                                 {"regkeydelete64 k", 93, "k"},
                                 {"regset64 k", 63, "k"},
                                 {"script64 s", 65, "s"},
                                 {"download now as a b", 50, "a b"},
                                 {"download as a b", 49, "a b"},
                                 {"download now x", 17, "now x"},
                                 {"waitdetached p", 44, "p"},
                                 {"// a comment", 26, "a comment"},
                                 {"Subscribe file", 96, "file"}}) {
        Parser parser;
        std::string_view script = c.line;
        ASSERT_TRUE(parser.GetCommand(script)) << c.line;
        EXPECT_EQ(parser.commandType, c.type) << c.line;
        EXPECT_EQ(parser.commandArgument, c.argument) << c.line;
        EXPECT_TRUE(script.empty());
    }
}

TEST(CommandTableTest, KeywordsAndNames) {
    Parser::CommandType type = 0;
    EXPECT_TRUE(Parser::KeywordToCommandType("WAIT", type));
    EXPECT_EQ(type, 14u);
    EXPECT_TRUE(Parser::KeywordToCommandType("run", type));
    EXPECT_EQ(type, 13u);
    EXPECT_FALSE(Parser::KeywordToCommandType("runx", type));
    EXPECT_FALSE(Parser::KeywordToCommandType("", type));

    std::string name;
    EXPECT_TRUE(Parser::CommandName(38, name));
    EXPECT_EQ(name, "setting delete");
    EXPECT_FALSE(Parser::CommandName(81, name));
    EXPECT_FALSE(Parser::CommandName(0, name));

    Parser parser;
    EXPECT_EQ(parser.GetCommandName(), "unknown");
    std::string_view script = "ACTION LOG ALL";
    ASSERT_TRUE(parser.GetCommand(script));
    EXPECT_EQ(parser.GetCommandName(), "action log all");
    EXPECT_EQ(parser.commandKeyword, "action log all");
}

TEST(CommandTableTest, TheRequiredVersionIsTheHighestMinimum) {
    Parser parser;
    EXPECT_EQ(parser.requiredVersion.AsString(), "0.0.0.0");
    std::string_view script = "folder create a\n// c\ndelete x\nif {true}\nendif\n";
    while (parser.GetCommand(script)) {
    }
    EXPECT_EQ(parser.requiredVersion.AsString(), "7.2.1.410");
    script = "client restart\nnotify client ForceRefresh\n";
    while (parser.GetCommand(script)) {
    }
    EXPECT_EQ(parser.requiredVersion.AsString(), "8.2.30000.0");
    // A reset keeps it.
    parser.ResetParser();
    EXPECT_EQ(parser.requiredVersion.AsString(), "8.2.30000.0");
}

TEST(ScriptReadingTest, BlankScriptsAndEmptyScripts) {
    Parser parser;
    std::string_view empty;
    EXPECT_FALSE(parser.GetCommand(empty));
    EXPECT_EQ(parser.lineNumber, 0);

    std::string_view blanks = " \r\n\t\n  ";
    try {
        parser.GetCommand(blanks);
        FAIL() << "no error";
    } catch (const UnknownCommand& e) {
        EXPECT_EQ(e.LineNumber(), 1);
        EXPECT_EQ(std::string(e.what()), "Unknown action command.");
    }
    EXPECT_EQ(parser.commandType, 0u);
    EXPECT_EQ(parser.commandArgument, "");
    EXPECT_TRUE(blanks.empty());
}

TEST(ScriptReadingTest, AnUnknownLineIsSkippedAndKept) {
    Parser parser;
    std::string script = "frobnicate the thing\r\n\r\n delete x";
    EXPECT_THROW(parser.GetCommand(script), UnknownCommand);
    // The owned form stores the rest back also when it raises.
    EXPECT_EQ(script, "delete x");
    EXPECT_EQ(parser.commandArgument, "frobnicate the thing");
    EXPECT_EQ(parser.commandType, 0u);
    ASSERT_TRUE(parser.GetCommand(script));
    EXPECT_EQ(parser.commandType, 1u);
    EXPECT_EQ(parser.lineNumber, 2);
    std::string_view nul("junk\0", 5);
    EXPECT_THROW(parser.GetCommand(nul), UnknownCommand);
    EXPECT_EQ(parser.commandArgument, "junk");
}

TEST(ScriptReadingTest, BlankLinesBetweenCommandsAreNotCounted) {
    Parser parser;
    std::string_view script = "// first\n\n   \n// second\r\ndelete x";
    ASSERT_TRUE(parser.GetCommand(script));
    EXPECT_EQ(parser.lineNumber, 1);
    ASSERT_TRUE(parser.GetCommand(script));
    EXPECT_EQ(parser.commandArgument, "second");
    EXPECT_EQ(parser.lineNumber, 2);
}

TEST(ScriptReadingTest, ACreatefileBodyKeepsItsBlankLines) {
    Parser parser;
    std::string_view script = "createfile until @end\r\n\r\n  indented\n@end\ndelete x";
    ASSERT_TRUE(parser.GetCommand(script));
    EXPECT_EQ(parser.commandType, 56u);
    EXPECT_EQ(parser.commandArgument, "@end");
    EXPECT_EQ(script, "\r\n  indented\n@end\ndelete x");
    std::uint16_t bodyLines = 0;
    parser.SkipCreateFile(script, bodyLines);
    EXPECT_EQ(bodyLines, 3);
    EXPECT_EQ(parser.lineNumber, 4);
    EXPECT_EQ(script, "delete x");

    std::string_view last = "createfile until @end";
    ASSERT_TRUE(parser.GetCommand(last));
    EXPECT_TRUE(last.empty());
}

TEST(ScriptReadingTest, RawLinesTakeEitherPairAsOneBreak) {
    Parser parser;
    std::string_view script = "a\r\nb\n\rc\rd\n\ne";
    std::vector<std::string> lines;
    std::string line;
    while (parser.GetLine(script, line))
        lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "c", "d", "", "e"}));
    EXPECT_EQ(parser.lineNumber, 6);
}

TEST(ScriptReadingTest, BodiesWithoutTheirEnds) {
    struct Case {
        const char* script;
        std::string message;
    };
    for (const Case& c : std::vector<Case>{
             {"createfile until", "Missing 'createfile until' end delimiter definition."},
             {"createfile until END\nbody\n",
              "Missing 'createfile until' end delimiter in action."},
             {"override", "Missing 'override' end delimiter in definition."},
             {"override delete\nx", "Overrides not available for this command."},
             {"override wait\ncompletion=job\n", "Missing 'override' end delimiter in action."}}) {
        Parser parser;
        std::string_view script = c.script;
        ASSERT_TRUE(parser.GetCommand(script));
        std::uint16_t count = 0;
        try {
            if (parser.commandType == 56)
                parser.SkipCreateFile(script, count);
            else
                parser.SkipOverride(script, count);
            ADD_FAILURE() << c.script;
        } catch (const ActionSyntaxError& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.script;
        }
    }
}

TEST(ScriptReadingTest, LineCounts) {
    EXPECT_EQ(Parser::GetNumberOfActionLines(
                  "override run\ncompletion=job\n  hidden=true\n RUN   /bin/true\n"),
              4u);
    EXPECT_EQ(Parser::GetNumberOfActionLines("// a\n\n\ndelete b\ncreatefile until X\n\nX\n"), 5u);
    EXPECT_EQ(Parser::GetNumberOfActionLines(""), 0u);
    EXPECT_THROW(Parser::GetNumberOfActionLines("override delete\ndelete x\n"),
                 UnknownOverrideCommand);
    EXPECT_THROW(Parser::GetNumberOfActionLines("delete x\nbogus\n"), UnknownCommand);
}

TEST(ScriptReadingTest, CommandLineLists) {
    std::vector<std::string> lines;
    Parser::BuildCommandLineList(
        "  delete a\r\n\r\ncreatefile until END\n  body {x}\n\nEND\noverride wait\n"
        " completion=job\nwait /bin/true\nfrob x\n// done",
        lines, UnknownCommandBehavior::IgnoreCommands({"frob"}));
    // Every command but "createfile until" drops the white space after its line, also before the
    // first line of an override block.
    EXPECT_EQ(lines, (std::vector<std::string>{"delete a", "createfile until END", "  body {x}", "",
                                               "END", "override wait", "completion=job",
                                               "wait /bin/true", "frob x", "// done"}));
    lines.clear();
    EXPECT_THROW(Parser::BuildCommandLineList("delete a\nfrob x\n", lines,
                                              UnknownCommandBehavior::ThrowOnUnknownCommands()),
                 UnknownCommand);
    EXPECT_THROW(Parser::BuildCommandLineList("createfile until END\nno end here\n", lines,
                                              UnknownCommandBehavior::IgnoreUnknownCommands()),
                 MissingCreateFileDelimiter);
    EXPECT_THROW(Parser::BuildCommandLineList("override run\ncompletion=job\n", lines,
                                              UnknownCommandBehavior::IgnoreUnknownCommands()),
                 MissingOverrideCommandTerminator);
}

// The brace check of the current argument.
int Substitutions(const std::string& argument) {
    Parser parser;
    parser.commandArgument = argument;
    return parser.ContainsRelevance() ? 1 : 0;
}

TEST(ContainsRelevanceTest, BracesAndEscapes) {
    struct Case {
        const char* argument;
        int result; // 1 holds one, 0 holds none, -1 raises
    };
    for (const Case& c : std::vector<Case>{{"{{a}", 0},
                                           {"{b", -1},
                                           {"{a}}", 1},
                                           {"{a}}b", -1},
                                           {"x{", 0},
                                           {"{}", 1},
                                           {"plain", 0},
                                           {"", 0},
                                           {"{", 0},
                                           {"a {b} c {d}", 1},
                                           {"a {b} c {d", -1},
                                           {"{a}}}x", 1},
                                           {"{{{a}", 1}}) {
        int result = 0;
        try {
            result = Substitutions(c.argument);
        } catch (const RelevanceSubstitutionSyntaxError& e) {
            result = -1;
            EXPECT_EQ(std::string(e.what()), "Relevance substitution missing trailing '}'.");
        }
        EXPECT_EQ(result, c.result) << c.argument;
    }
}

} // namespace

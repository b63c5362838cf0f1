// Block control over scripts: which commands run in if/elseif/else/endif blocks, which conditions
// are evaluated, the errors of misplaced block and prefetch commands (each leaving the block stack
// as it was), and the bodies that false branches skip.
#include "agent/actions/script/ActionShellParser.h"
#include "agent/actions/script/ActionSyntaxError.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// A parser whose conditions are a table; it records the conditions it was asked.
class TableParser : public ActionShellParser {
public:
    bool EvaluateCondition(const std::string& condition) override {
        asked.push_back(condition);
        return truths.at(condition);
    }
    std::map<std::string, bool> truths;
    std::vector<std::string> asked;
};

// Runs a script through GetCommand and ProcessBlockControl and lists the arguments of the
// commands that are to be executed.
std::vector<std::string> Executed(TableParser& parser, std::string_view script,
                                  bool assumeTrue = false, std::uint16_t* lineCount = nullptr) {
    std::vector<std::string> executed;
    std::uint16_t count = 0;
    while (parser.GetCommand(script)) {
        bool prefetch = false, substituted = false;
        if (!parser.ProcessBlockControl(script, count, prefetch, substituted, assumeTrue))
            executed.push_back(parser.commandArgument);
    }
    if (lineCount) *lineCount = count;
    return executed;
}

using V = std::vector<std::string>;

TEST(BlockControlTest, OnlyTheTakenBranchRuns) {
    TableParser parser;
    parser.truths = {{"A", false}, {"B", true}, {"C", true}};
    EXPECT_EQ(Executed(parser, "delete 0\nif A\ndelete 1\nelseif B\ndelete 2\nelseif C\ndelete 3\n"
                               "else\ndelete 4\nendif\ndelete 5"),
              (V{"0", "2", "5"}));
    // The second elseif is never evaluated: a branch was already taken.
    EXPECT_EQ(parser.asked, (V{"A", "B"}));
}

TEST(BlockControlTest, NothingIsEvaluatedInsideAFalseBlock) {
    TableParser parser;
    parser.truths = {{"A", false}};
    EXPECT_EQ(Executed(parser, "if A\nif X\ndelete 1\nelseif Y\ndelete 2\nelse\ndelete 3\nendif\n"
                               "else\ndelete 4\nendif"),
              (V{"4"}));
    EXPECT_EQ(parser.asked, (V{"A"}));
    EXPECT_TRUE(parser.blocks.IsEmpty());
}

TEST(BlockControlTest, AssumeTrueTakesTheFirstBranchWithoutEvaluating) {
    TableParser parser;
    EXPECT_EQ(Executed(parser, "if A\ndelete 1\nelseif B\ndelete 2\nelse\ndelete 3\nendif", true),
              (V{"1"}));
    EXPECT_TRUE(parser.asked.empty());
}

TEST(BlockControlTest, EachErrorLeavesTheStackAsItWas) {
    struct Case {
        const char* script;
        std::string message;
        std::size_t depth;
    };
    for (const Case& c : std::vector<Case>{
             {"elseif A", "ElseIf encountered without If.", 0},
             {"if A\nelse\nelseif A", "Elseif encountered after Else.", 1},
             {"else", "Else encountered without If.", 0},
             {"if A\nelse\nelse", "Else encountered after Else.", 1},
             {"endif", "Endif encountered without If.", 0},
             {"if A\nif A\nendif\nendif\nendif", "Endif encountered without If.", 0},
             {"begin prefetch block\nend prefetch block\nbegin prefetch block",
              "Only a single begin prefetch block is allowed.", 0},
             {"if A\nbegin prefetch block",
              "Only comments and blank lines are allowed before prefetch block.", 1},
             {"parameter \"a\"=\"b\"\nbegin prefetch block",
              "Only comments and blank lines are allowed before prefetch block.", 0},
             {"end prefetch block", "End prefetch block found before begin prefetch block.", 0},
             {"begin prefetch block\nend prefetch block\ndownload http://x/y",
              "Command invalid outside prefetch block.", 0},
             {"begin prefetch block\nrestart", "Command invalid inside prefetch block.", 0},
             {"begin prefetch block\nif A\ndelete x", "Command invalid inside prefetch block.", 1},
             {"begin prefetch block\nadd nohash prefetch item url={u}",
              "Relevance substitution not allowed.", 0},
             {"collect prefetch items", "Command invalid outside prefetch block.", 0},
             {"add prefetch item x", "Command invalid outside prefetch block.", 0},
             {"download as f {u}", "Relevance substitution not allowed.", 0},
             {"download http://x/{u", "Relevance substitution missing trailing '}'.", 0},
             {"begin prefetch block\nprefetch x", "Command invalid inside prefetch block.", 0},
             {"begin prefetch block\nend prefetch block\nprefetch x",
              "Command invalid outside prefetch block.", 0}}) {
        TableParser parser;
        parser.truths = {{"A", true}};
        try {
            Executed(parser, c.script);
            ADD_FAILURE() << "no error: " << c.script;
        } catch (const ActionSyntaxError& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.script;
            EXPECT_EQ(e.LineNumber(), parser.lineNumber) << c.script;
        }
        EXPECT_EQ(parser.blocks.Depth(), c.depth) << c.script;
    }
}

TEST(BlockControlTest, AFailingConditionLeavesTheStackAsItWas) {
    // A condition whose evaluation raises: the table has no entry for it.
    TableParser parser;
    parser.truths = {{"A", false}};
    EXPECT_THROW(Executed(parser, "if A\nelseif unknown\ndelete x"), std::out_of_range);
    ASSERT_EQ(parser.blocks.Depth(), 1u);
    EXPECT_FALSE(parser.blocks.InTrueBlock());
    EXPECT_FALSE(parser.blocks.Consumed());
}

TEST(BlockControlTest, CommentsMayStandBeforeThePrefetchBlock) {
    TableParser parser;
    EXPECT_EQ(Executed(parser, "// one\n\n// two\nbegin prefetch block\nadd prefetch item x\n"
                               "collect prefetch items\nend prefetch block\ndownload now {u}\n"
                               "parameter \"a\"=\"b\""),
              (V{"one", "two", "", "x", "", "", "now {u}", "\"a\"=\"b\""}));
}

TEST(BlockControlTest, PrefetchFlags) {
    struct Case {
        const char* script;
        bool prefetch, substituted;
    };
    for (const Case& c :
         std::vector<Case>{{"begin prefetch block\nadd prefetch item url={u}", false, true},
                           {"begin prefetch block\nadd prefetch item url=x", true, false},
                           {"begin prefetch block\nadd nohash prefetch item url=x", true, false},
                           {"download http://x/y", true, false},
                           {"download save open http://x/y", true, false},
                           {"download now http://x/{u}", false, false},
                           {"download as name http://x/y", true, false},
                           {"prefetch a b", true, false},
                           {"delete x", false, false}}) {
        TableParser parser;
        std::string_view script = c.script;
        std::uint16_t count = 0;
        bool prefetch = false, substituted = false;
        while (parser.GetCommand(script))
            parser.ProcessBlockControl(script, count, prefetch, substituted, false);
        EXPECT_EQ(prefetch, c.prefetch) << c.script;
        EXPECT_EQ(substituted, c.substituted) << c.script;
    }
}

TEST(BlockControlTest, AFalseBranchSkipsBlockBodiesAndCountsThem) {
    TableParser parser;
    parser.truths = {{"A", false}};
    std::uint16_t count = 0;
    EXPECT_EQ(Executed(parser,
                       "if A\ncreatefile until END\ndelete not a command\n\nEND\n"
                       "override wait\ncompletion=job\nwait /bin/true\nendif\ndelete after",
                       false, &count),
              (V{"after"}));
    EXPECT_EQ(count, 5);
    EXPECT_EQ(parser.lineNumber, 10);
}

TEST(BlockControlTest, AResetClearsBlocksAndPlacement) {
    TableParser parser;
    parser.truths = {{"A", true}};
    Executed(parser, "begin prefetch block\nif A\n");
    EXPECT_TRUE(parser.insidePrefetchBlock);
    parser.Reset();
    EXPECT_TRUE(parser.blocks.IsEmpty());
    EXPECT_FALSE(parser.hasPrefetchBlock || parser.insidePrefetchBlock || parser.sawNonComment);
    EXPECT_EQ(parser.lineNumber, 0);
    EXPECT_EQ(Executed(parser, "begin prefetch block\nend prefetch block\ndelete x"),
              (V{"", "", "x"}));
}

} // namespace

// The inspector catalogue, end to end: questions asked through the question asker with the
// visitor attached, and the catalogue file compared after the visitor is destroyed. Also the
// switching on through OVKDumpInspectorsFilePath and what it may remove.
#include "tools/query/dump/OVKExpressionVisitor.h"

#include "agent/eval/context/EvalContext.h"
#include "agent/eval/questions/ExpressionMessageMaker.h"
#include "agent/eval/questions/QuestionAsker.h"
#include "agent/eval/questions/ovkGuardReceiver.h"
#include "relevance/engine/registry/InspectorString.h"
#include "relevance/engine/templates/OperatorRegistration.h"
#include "relevance/types/core/Integer.h"
#include "testing/TemporaryFolder.h"
#include "tools/query/dump/InvalidInspectorsDumpFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>

namespace {

// An operator whose operands have different types, so that both operand types are recorded.
inspector_string Repeat(const inspector_string& text, const integer&) {
    return text;
}
const OperatorTimes<inspector_string, integer, inspector_string> repeat(nullptr, &Repeat);

const std::string fixedText = "Types & Derived Types {<typename> [(derives from <basetypename>]}\n"
                              "\nCreation techniques & properties of each type:\n"
                              "\nProperties of World { key phrase, plural keyword, form, <result "
                              "type>}:\n\n"
                              "\nKeywords { singular, plural, <creates a>, <from a>, form}:\n\n"
                              "\n";

std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class Discard : public LineReceiver {
public:
    void Start(std::uint64_t) override {}
    void Receive(ConstData text) override {
        answers.append(reinterpret_cast<const char*>(text.begin()), text.Size());
    }
    using LineReceiver::Receive;
    void ReceiveLineBreak(Range<std::uint64_t>) override { answers += '\n'; }
    void ReceiveEnd(std::uint64_t) override {}
    std::string answers;
};

class OVKExpressionVisitorTest : public testing::Test {
protected:
    void SetUp() override { ::setenv("OVKDumpInspectorsFilePath", path.c_str(), 1); }
    void TearDown() override { ::unsetenv("OVKDumpInspectorsFilePath"); }

    // Asks each question with a fresh visitor attached and returns the catalogue.
    std::string Catalogue(std::initializer_list<const char*> questions) {
        {
            OVKExpressionVisitor visitor;
            EXPECT_TRUE(visitor.SetDumpFile());
            EvalContext context(nullptr);
            ovkGuardReceiver guard(&context, true);
            ExpressionMessageMaker messages;
            QuestionAsker asker(false);
            asker(output, guard, messages, true, false, true, false);
            asker.SetVisitor(&visitor);
            for (const char* question : questions) {
                asker.Start(0);
                asker.Receive(ConstData(question, std::strlen(question)));
                asker.ReceiveEnd(0);
            }
        }
        EXPECT_FALSE(OVKExpressionVisitor::HasDumpFile());
        return ReadFile(path);
    }

    Testing::TemporaryFolder folder;
    std::string path = folder.Child("catalogue.txt");
    Discard output;
};

TEST_F(OVKExpressionVisitorTest, WithoutParsedQuestionsOnlyTheFixedTextIsWritten) {
    EXPECT_EQ(Catalogue({}), fixedText);
    EXPECT_EQ(Catalogue({"1 +", "no such thing"}), fixedText);
    EXPECT_NE(output.answers.find("E: "), std::string::npos) << output.answers;
}

TEST_F(OVKExpressionVisitorTest, AdditionOfIntegersIsListedWithItsSymbol) {
    // The same addition in two questions is recorded once.
    const std::string catalogue = Catalogue({"1 + 2", "3 + 4"});
    EXPECT_NE(output.answers.find("A: 3\n"), std::string::npos) << output.answers;
    EXPECT_EQ(catalogue.rfind("Types & Derived Types {<typename> [(derives from <basetypename>]}\n"
                              "\tinteger\n"
                              "\nCreation techniques & properties of each type:\n"
                              "\n  Type <integer>\n"
                              "\t  Creation of <integer>: { key phrase, plural keyword, form}\n"
                              "\t\t<integer> + <integer>, , BinaryOperator\n"
                              "\t  Properties of <integer>: { key phrase, plural keyword, form, "
                              "<result type>}\n",
                              0),
              0u)
        << catalogue;
    // The property listing holds the result type; the string conversion of the answer is a cast.
    EXPECT_NE(catalogue.find("\t\t<integer> + <integer>, , BinaryOperator, <integer>\n"),
              std::string::npos)
        << catalogue;
    EXPECT_EQ(catalogue.find("<integer> - <integer>"), std::string::npos) << catalogue;
    EXPECT_EQ(catalogue.find("<integer> + <integer>, , BinaryOperator, <integer>\n"),
              catalogue.rfind("<integer> + <integer>, , BinaryOperator, <integer>\n"));
}

TEST_F(OVKExpressionVisitorTest, WorldPropertyByItsPluralPhrase) {
    const std::string catalogue = Catalogue({"characters 65"});
    EXPECT_NE(output.answers.find("A: A\n"), std::string::npos) << output.answers;
    const std::string world = "\nProperties of World { key phrase, plural keyword, form, <result "
                              "type>}:\n"
                              "  character <integer>, characters, NumberedGlobal, <string>\n\n";
    EXPECT_NE(catalogue.find(world), std::string::npos) << catalogue;
    EXPECT_NE(catalogue.find("      character, characters, <string>, world , NumberedGlobal\n"),
              std::string::npos)
        << catalogue;
    // The world is no catalogue type: the property is in no type's property listing.
    EXPECT_EQ(catalogue.find("\t\tcharacter"), std::string::npos) << catalogue;
    EXPECT_EQ(catalogue.find("  Type <>"), std::string::npos) << catalogue;
}

TEST_F(OVKExpressionVisitorTest, PropertiesCastsAndOperatorsOfTypes) {
    const std::string catalogue = Catalogue({"length of \"abc\" as string", "- 3", "\"ab\" * 2"});
    for (const char* line : {
             // Types, with the mixed operator's right operand type recorded too.
             "\tinteger\n\tstring\n",
             // A property of a type, in its object type's listing and its result's creations.
             "\t\tlength of <string>, lengths, Plain, <integer>\n",
             "\t  Creation of <integer>: { key phrase, plural keyword, form}\n"
             "\t\t- <integer>, , UnaryOperator\n"
             "\t\tlength of <string>, lengths, Plain\n",
             "      length, lengths, <integer>, <string>, Plain\n",
             // Casts.
             "\t\t<integer> as string, , Cast, <string>\n",
             "      as string, , <string>, <integer>, Cast\n",
             // The unary operator.
             "\t\t- <integer>, , UnaryOperator, <integer>\n",
             // The mixed binary operator, listed under its left operand type.
             "\t\t<string> * <integer>, , BinaryOperator, <string>\n",
             "\t\t<string> * <integer>, , BinaryOperator\n",
         })
        EXPECT_NE(catalogue.find(line), std::string::npos) << line << "\n---\n" << catalogue;
}

TEST_F(OVKExpressionVisitorTest, UnsetOrEmptyVariableLeavesTheCatalogueOff) {
    for (const char* value : {static_cast<const char*>(nullptr), ""}) {
        if (value == nullptr)
            ::unsetenv("OVKDumpInspectorsFilePath");
        else
            ::setenv("OVKDumpInspectorsFilePath", value, 1);
        {
            OVKExpressionVisitor visitor;
            EXPECT_FALSE(visitor.SetDumpFile());
            EXPECT_FALSE(OVKExpressionVisitor::HasDumpFile());
        }
        EXPECT_FALSE(std::filesystem::exists(path));
    }
}

TEST_F(OVKExpressionVisitorTest, AFolderIsRefusedAndKept) {
    std::filesystem::create_directory(path);
    folder.WriteFile("catalogue.txt/keep.txt", "kept");
    for (const bool empty : {false, true}) {
        if (empty) std::filesystem::remove(path + "/keep.txt");
        OVKExpressionVisitor visitor;
        try {
            visitor.SetDumpFile();
            FAIL() << "a folder was accepted";
        } catch (const InvalidInspectorsDumpFile& failure) {
            EXPECT_STREQ(failure.Message(),
                         ("Invalid inspectors dump file path: '" + path + "'").c_str());
        }
        EXPECT_FALSE(OVKExpressionVisitor::HasDumpFile());
        EXPECT_TRUE(std::filesystem::is_directory(path));
        EXPECT_EQ(std::filesystem::exists(path + "/keep.txt"), !empty);
    }
}

TEST_F(OVKExpressionVisitorTest, AnOldFileIsReplacedAndALinkLosesOnlyItself) {
    folder.WriteFile("catalogue.txt", "old catalogue");
    EXPECT_EQ(Catalogue({}), fixedText);

    std::filesystem::remove(path);
    const std::string target = folder.WriteFile("target.txt", "the link's target");
    std::filesystem::create_symlink(target, path);
    EXPECT_EQ(Catalogue({}), fixedText);
    EXPECT_FALSE(std::filesystem::is_symlink(path));
    EXPECT_EQ(ReadFile(target), "the link's target");
}

TEST_F(OVKExpressionVisitorTest, VisitsEachNodeOnceUntilReset) {
    OVKExpressionVisitor visitor;
    EvalContext context(nullptr);
    ovkGuardReceiver guard(&context, true);
    guard.Reset();
    guard.Start();
    guard.Receive(ConstData("(1 + 2, 3)"));
    guard.ReceiveEnd();
    guard.CloseExpression();
    ASSERT_TRUE(guard.IsValid());

    struct Collect : InspectorExpressionVisitor {
        void Visit(const Expression& node) override { root = &node; }
        const Expression* root = nullptr;
    } collect;
    guard.Evaluator().VisitInspectorExpression(collect);
    ASSERT_NE(collect.root, nullptr);

    const std::vector<const Expression*> first = visitor.ExpressionsToVisit(*collect.root);
    ASSERT_GE(first.size(), 4u);
    EXPECT_EQ(first.front(), collect.root);
    // Breadth-first: the root's children come right after it.
    const std::vector<const Expression*> children = collect.root->GetLeaf();
    for (std::size_t i = 0; i < children.size(); ++i)
        EXPECT_EQ(first[1 + i], children[i]);
    EXPECT_TRUE(visitor.ExpressionsToVisit(*collect.root).empty());
    visitor.Reset();
    EXPECT_EQ(visitor.ExpressionsToVisit(*collect.root), first);
}

} // namespace

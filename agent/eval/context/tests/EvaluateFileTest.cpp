// File evaluation from question files in a temporary folder: copied lines, answers, errors, the
// last question at the end of the input, encoding failures and an unwritable output.
#include "agent/eval/context/EvaluateFile.h"

#include "files/storage/StoragePath.h"
#include "foundation/text/charset/ProcessEncodings.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

UStringRef<UTF8> Ref(const std::string& text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    return UStringRef<UTF8>(bytes, bytes + text.size());
}

class EvaluateFileTest : public testing::Test {
protected:
    // Puts the process's encoding labels back as they were, after TearDown.
    const SavedEncodingLabels savedLabels;
    void SetUp() override {
        StoragePath::Reset();
        StoragePath::SetStorageLocation(FileLocation(Ref(folder.Path())));
    }
    void TearDown() override {
        StoragePath::Reset();
        InitializeEncoding("", false);
    }

    // Evaluates `input` (shows errors, no timing, evaluates, no types unless asked) and returns
    // the output file's text.
    std::string Evaluate(const std::string& input, bool showErrors = true, bool types = false) {
        folder.WriteFile("in.txt", input);
        result = evaluateFile(FileLocation(Ref(folder.Child("in.txt"))),
                              FileLocation(Ref(folder.Child("out.txt"))), showErrors, false, true,
                              types);
        std::ifstream file(folder.Child("out.txt"), std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    Testing::TemporaryFolder folder;
    bool result = false;
};

TEST_F(EvaluateFileTest, CopiesOtherLinesWithCrLf) {
    EXPECT_EQ(Evaluate("Subject: x\nplain line\n\n"), "Subject:x\r\nplain line\r\n\r\n");
    EXPECT_TRUE(result);
}

TEST_F(EvaluateFileTest, AnswersQuestionsAndDropsOldAnswers) {
    const std::string output =
        Evaluate("Q: 1 + 1\nA: 99\nT: 5\nQ: (1;2)\nX: y\nQ: 1 +\nQ: \"a\" = \"a\"", true, true);
    EXPECT_TRUE(result);
    EXPECT_EQ(output, "Q: 1 + 1\r\nA: 2\r\nI: integer\r\n\r\n"
                      "Q: (1;2)\r\nA: 1\r\nA: 2\r\nI: integer\r\n\r\n"
                      "X:y\r\n"
                      "Q: 1 +\r\nE: This expression could not be parsed.\r\n\r\n"
                      // The last question is asked when the input ends.
                      "Q: \"a\" = \"a\"\r\nA: True\r\nI: boolean\r\n\r\n");
}

TEST_F(EvaluateFileTest, WithoutShowErrorsFailuresLeaveNoErrorLine) {
    const std::string output = Evaluate("Q: 1 +\nQ: 2\n", false);
    EXPECT_EQ(output.find("E: "), std::string::npos) << output;
    EXPECT_NE(output.find("A: 2\r\n"), std::string::npos) << output;
}

TEST_F(EvaluateFileTest, ACharacterTheContentEncodingLacksIsSubstituted) {
    InitializeEncoding("US-ASCII", false);
    // "é" cannot be held in US-ASCII: it becomes the substitution character, and the question is
    // still asked without an error line.
    // The byte-order mark makes the file UTF-8 whatever the local encoding.
    const std::string output = Evaluate("\xEF\xBB\xBFQ: length of \"\xC3\xA9\"\n");
    EXPECT_TRUE(result);
    EXPECT_EQ(output.find("E: "), std::string::npos) << output;
    EXPECT_NE(output.find("A: 1\r\n"), std::string::npos) << output;
}

TEST_F(EvaluateFileTest, UndecodableInputEndsTheReadingButAsksTheOpenQuestion) {
    // The input is read in the local encoding, US-ASCII here, which has no byte FF.
    InitializeEncoding("US-ASCII", false);
    const std::string output = Evaluate("Q: 3 * 3\nbad \xFF line\nQ: 4\n");
    EXPECT_TRUE(result);
    EXPECT_NE(output.find("E: Transcoding error (input to UTF-8) - "), std::string::npos) << output;
    EXPECT_NE(output.find("A: 9\r\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("A: 4"), std::string::npos) << output;
}

TEST_F(EvaluateFileTest, FailsWhenTheOutputCannotBeWrittenOrTheInputIsMissing) {
    folder.WriteFile("in.txt", "Q: 1\n");
    EXPECT_FALSE(evaluateFile(FileLocation(Ref(folder.Child("in.txt"))),
                              FileLocation(Ref(folder.Child("no/such/out.txt"))), true, false, true,
                              false));
    EXPECT_FALSE(evaluateFile(FileLocation(Ref(folder.Child("missing.txt"))),
                              FileLocation(Ref(folder.Child("out.txt"))), true, false, true,
                              false));
}

} // namespace

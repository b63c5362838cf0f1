// The co-process request record's binary form, payload chunking, the answer text parser and the
// percent-encoding of answer values.
#include "agent/eval/childworker/FastQuestionEvaluationData.h"
#include "agent/eval/childworker/OVKAnswer.h"

#include "foundation/text/streams/ConstDataReader.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

TEST(CoprocessPayloadTest, EmptyRecordIsTwentyFourBytes) {
    FastQuestionEvaluationData data;
    data.workTime = 10;
    data.sleepTime = 480;
    data.interruptInterval = 600;
    data.maxQueryTime = 0x01020304;
    const std::string payload = DataSerialize(data);
    const std::string expected("\0\0\0\0"
                               "\x0a\0\0\0"
                               "\xe0\x01\0\0"
                               "\x58\x02\0\0"
                               "\x04\x03\x02\x01"
                               "\0\0\0\0",
                               24);
    EXPECT_EQ(payload, expected);
}

TEST(CoprocessPayloadTest, RecordReadsBackAndTruncationIsAnError) {
    FastQuestionEvaluationData data{"names of files", 1, 2, 3, 4, "file;regex"};
    const std::string payload = DataSerialize(data);
    EXPECT_EQ(payload.size(), 24u + 14 + 10);
    EXPECT_EQ(payload.substr(0, 4), std::string("\x0e\0\0\0", 4));
    ConstDataReader reader{ConstData(payload)};
    FastQuestionEvaluationData back;
    DataSerialize(reader, back);
    EXPECT_EQ(back, data);
    for (std::size_t cut = 0; cut < payload.size(); ++cut) {
        const std::string shorter = payload.substr(0, cut);
        ConstDataReader partial{ConstData(shorter)};
        FastQuestionEvaluationData target;
        EXPECT_THROW(DataSerialize(partial, target), NoMoreData) << cut;
    }
}

TEST(CoprocessPayloadTest, PayloadsAreCutIntoChunksOfAtMost65536) {
    struct Case {
        std::size_t size;
        std::vector<std::size_t> chunks;
    };
    for (const Case& c : {Case{0, {0}}, Case{65536, {65536}}, Case{65537, {65536, 1}},
                          Case{70000, {65536, 4464}}}) {
        const std::string payload(c.size, 'p');
        std::vector<std::size_t> sizes;
        std::vector<bool> lasts;
        ChildWorker::ForEachRequestChunk(ConstData(payload), [&](ConstData chunk, bool last) {
            sizes.push_back(chunk.Size());
            lasts.push_back(last);
        });
        EXPECT_EQ(sizes, c.chunks) << c.size;
        std::vector<bool> expectedLasts(c.chunks.size(), false);
        expectedLasts.back() = true;
        EXPECT_EQ(lasts, expectedLasts) << c.size;
    }
}

struct AnswerCase {
    std::string text;
    std::vector<AnswerValue> values;
    bool anyError;
};

TEST(CoprocessPayloadTest, AnswerTextBecomesValues) {
    const std::string longAscii(2000, 'a');
    std::string twoByte;
    for (int i = 0; i < 1000; ++i)
        twoByte += "\xC3\xA9";
    const std::vector<AnswerCase> cases = {
        {"\r\n", {}, false},
        {"\r\nE: Singular expression refers to nonexistent object.\r\n",
         {{true, "Singular expression refers to nonexistent object."}},
         true},
        {"\r\nA:\r\n", {{true, "A:"}}, true},
        {"\r\nT: the rest\r\n", {{false, "the rest"}}, false},
        {"\r\nA: 1\r\nA: 2\r\n", {{false, "1"}, {false, "2"}}, false},
        {"\r\nA: 50%\tx\r\n", {{false, "50%25%09x"}}, false},
        {"\r\nA: " + longAscii + "\r\n", {{true, std::string(1021, 'a') + "..."}}, true},
        {"\r\nA: " + twoByte + "\r\n", {{false, twoByte}}, false},
        {"\r\nA: last line without break", {{false, "last line without break"}}, false},
    };
    for (const AnswerCase& c : cases) {
        QuestionAnswer answer;
        EXPECT_EQ(ParseOVKAnswer(c.text, answer, false), c.anyError) << c.text.substr(0, 40);
        EXPECT_EQ(answer.values, c.values) << c.text.substr(0, 40);
    }
}

TEST(CoprocessPayloadTest, ParseAppendsAndReportsOnlyItsOwnErrors) {
    QuestionAnswer answer;
    ElaborateAnswers(answer, true, "earlier", false);
    EXPECT_FALSE(ParseOVKAnswer("\r\nA: x\r\n", answer, false));
    ASSERT_EQ(answer.values.size(), 2u);
    EXPECT_EQ(answer.values[1], (AnswerValue{false, "x"}));
}

TEST(CoprocessPayloadTest, StopCheckAbandonsTheParse) {
    QuestionAnswer answer;
    int calls = 0;
    EXPECT_THROW(ParseOVKAnswer("\r\nA: 1\r\nA: 2\r\n", answer, false,
                                [&] {
                                    if (++calls == 3) throw std::runtime_error("stop");
                                }),
                 std::runtime_error);
    EXPECT_EQ(answer.values.size(), 1u);
}

TEST(CoprocessPayloadTest, PercentEncoding) {
    struct Case {
        std::string text;
        bool high;
        std::string encoded;
    };
    for (const Case& c : {Case{"100%", false, "100%25"}, Case{"a\tb", false, "a%09b"},
                          Case{"\xC3\xA9", true, "%c3%a9"}, Case{"\xC3\xA9", false, "\xC3\xA9"},
                          Case{std::string("\0\x1f\x7f ~", 5), false, "%00%1f%7f ~"}}) {
        EXPECT_EQ(PercentEncodeAnswer(c.text, c.high), c.encoded) << c.encoded;
    }
}

} // namespace

// The co-process request handler driven in-process with the co-process's inspector context:
// request in, exact response text out, and the response cut into chunks.
#include "tools/query/coprocess/OVKChildRequestHandler.h"

#include "agent/control/ControlAction.h"
#include "agent/eval/childworker/FastQuestionEvaluationData.h"
#include "agent/eval/childworker/FileDescriptor.h"
#include "files/storage/StoragePath.h"
#include "foundation/text/streams/DataReader.h"
#include "relevance/engine/registry/EngineContext.h"
#include "relevance/engine/registry/TypeRegistry.h"
#include "testing/TemporaryFolder.h"
#include "tools/query/context/OVKEvalContext.h"
#include "tools/query/context/OvkTimingInspectorInterrupterPortHelper.h"
#include "tools/query/context/tests/OVKEvalContextSuite.h"
#include "tools/query/coprocess/tests/CoprocessQuestions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using Helper = OVKEvalContext::OvkTimingInspectorInterrupterPortHelper;

UStringRef<UTF8> Ref(const std::string& text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    return UStringRef<UTF8>(bytes, bytes + text.size());
}

FastQuestionEvaluationData Request(std::string question, std::uint32_t maxQueryTime = 10,
                                   std::string blacklist = "") {
    FastQuestionEvaluationData request;
    request.question = std::move(question);
    request.workTime = 10;
    request.sleepTime = 0;
    request.interruptInterval = 5;
    request.maxQueryTime = maxQueryTime;
    request.inspectorBlacklist = std::move(blacklist);
    return request;
}

// One fetched chunk: its size and whether it was the last.
using Chunk = std::pair<std::size_t, bool>;

class OVKChildRequestHandlerTest : public OVKEvalContextSuite {
protected:
    void TearDown() override {
        Helper::The().SetDescriptor(-1);
        Set_Inspector_Blacklist(Ref(""), nullptr,
                                EngineContextMaintainer::TheGlobalEngineContext());
    }

    // Sends the payload in chunks of at most `chunkSize` bytes, then fetches the whole response.
    std::string Ask(const std::string& payload, std::size_t chunkSize = 65536,
                    std::vector<Chunk>* chunks = nullptr) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(payload.data());
        std::size_t at = 0;
        do {
            const std::size_t size = std::min(chunkSize, payload.size() - at);
            handler.acceptRequestData(bytes + at, static_cast<unsigned>(size),
                                      at + size == payload.size());
            at += size;
        } while (at < payload.size());
        return FetchAll(chunks);
    }
    std::string Ask(const FastQuestionEvaluationData& request) {
        return Ask(DataSerialize(request));
    }
    std::string FetchAll(std::vector<Chunk>* chunks = nullptr) {
        std::string response;
        for (;;) {
            const bool last = handler.fetchResponseData();
            const std::vector<unsigned char>& chunk = handler.peekResponseData();
            if (chunks) chunks->emplace_back(chunk.size(), last);
            response.append(chunk.begin(), chunk.end());
            if (last) return response;
        }
    }

    OVKChildRequestHandler handler{context};
};

struct AnswerCase {
    const char* question;
    const char* response;
};

TEST_F(OVKChildRequestHandlerTest, AnswersEachQuestionWithItsExactResponse) {
    const AnswerCase cases[] = {
        {"1+1", "\r\nA: 2\r\n"},
        {"(it * 2) of (1;2;3)", "\r\nA: 2\r\nA: 4\r\nA: 6\r\n"},
        {"(1;2) whose (it > 5)", "\r\n"},
        {"1 +", "\r\nE: This expression could not be parsed.\r\n"},
        {"\"abc", "\r\nE: A string constant had no ending quotation mark.\r\n"},
        {"1 / 0", "\r\nE: Singular expression refers to nonexistent object.\r\n"},
        // The values before the failing one are kept; the failure ends the answer.
        {"(6 / it) of (1;2;0;3)", "\r\nA: 6\r\nA: 3\r\nE: Singular expression refers to "
                                  "nonexistent object.\r\n"},
        {"", "\r\nE: This expression could not be parsed.\r\n"},
        // Line breaks and bytes above 127 pass unescaped.
        {"\"a%0d%0ab%09c%25\"", "\r\nA: a\r\nb\tc%\r\n"},
        {"\"caf\xC3\xA9\"", "\r\nA: caf\xC3\xA9\r\n"},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.question);
        EXPECT_EQ(Ask(Request(c.question)), c.response);
    }
}

TEST_F(OVKChildRequestHandlerTest, AnErrorLineCutShortEndsOnAWholeCharacter) {
    std::string raw;
    for (int n = 0; n < 200; ++n)
        raw += "\xC3\xA9";
    // "User-defined error: x" leaves room for 117 whole characters of two bytes.
    EXPECT_EQ(Ask(Request("error \"x" + raw + "\"")),
              "\r\nE: User-defined error: x" + raw.substr(0, 234) + "\r\n");
}

TEST_F(OVKChildRequestHandlerTest, AnInterruptionIsWordedAsTheTimeLimit) {
    OVKChildRequestHandler::OVKExpressionMessageMaker maker;
    try {
        throw ControlAction();
    } catch (...) {
        maker.HandleEvaluationException();
    }
    EXPECT_EQ(maker.MessageText(), "The query running time exceeded the allowed time.");
    // Every other failure keeps the common wording.
    try {
        throw std::bad_alloc();
    } catch (...) {
        maker.HandleEvaluationException();
    }
    EXPECT_EQ(maker.MessageText(), "There's not enough memory.");
}

TEST_F(OVKChildRequestHandlerTest, AQuestionPastItsTimeLimitEndsWithTheTimeLimitMessage) {
    const std::string limit = "E: The query running time exceeded the allowed time.\r\n";
    EXPECT_EQ(Ask(Request(LongRunningQuestion(), 1)), "\r\n" + limit);
    // Values produced before the time ran out stay in the answer.
    const std::string response =
        Ask(Request("(\"first\"; (it as string) of " + LongRunningQuestion() + ")", 1));
    EXPECT_EQ(response, "\r\nA: first\r\n" + limit);
    // The limit is per request: the next one is evaluated under its own.
    EXPECT_EQ(Ask(Request("1+1", 0)), "\r\nA: 2\r\n");
}

TEST_F(OVKChildRequestHandlerTest, DataFromTheAgentStopsTheEvaluation) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const FileDescriptor readEnd(ends[0]), writeEnd(ends[1]);
    Helper::The().SetDescriptor(readEnd.get());
    ASSERT_EQ(write(writeEnd.get(), "<die/>", 6), 6);
    // No time limit: only the stop request ends it.
    EXPECT_EQ(Ask(Request(LongRunningQuestion(), 0)),
              "\r\nE: The query running time exceeded the allowed time.\r\n");
}

TEST_F(OVKChildRequestHandlerTest, AnEmptyBlacklistClearsTheEarlierOne) {
    const std::string question = "length of \"abc\"";
    const std::string blacklist = "length of <string>";
    const std::string blacklisted = "\r\nE: The inspector 'length of <string>' is blacklisted.\r\n";
    EXPECT_EQ(Ask(Request(question)), "\r\nA: 3\r\n");
    EXPECT_EQ(Ask(Request(question, 10, blacklist)), blacklisted);
    // The agent sends its blacklist with every request: the same one again still applies.
    EXPECT_EQ(Ask(Request(question, 10, blacklist)), blacklisted);
    EXPECT_EQ(Ask(Request("(1 + 1)", 10, blacklist)), "\r\nA: 2\r\n");
    // The operator removed it.
    EXPECT_EQ(Ask(Request(question, 10, "")), "\r\nA: 3\r\n");
    EXPECT_EQ(EngineContextMaintainer::TheGlobalEngineContext()
                  ->GetUnvalidatedTypeRegistry()
                  .BlacklistText(),
              "");
}

TEST_F(OVKChildRequestHandlerTest, ARequestInSeveralChunksIsEvaluatedAtTheLast) {
    // The chunks before the last are not a whole request: reading them would fail.
    const std::string payload = DataSerialize(Request("(it & \"c\") of (\"a\"; \"b\")"));
    for (const std::size_t chunkSize : {std::size_t{1}, std::size_t{5}, payload.size() - 1}) {
        SCOPED_TRACE(chunkSize);
        EXPECT_EQ(Ask(payload, chunkSize), "\r\nA: ac\r\nA: bc\r\n");
    }
}

TEST_F(OVKChildRequestHandlerTest, ALongResponseIsFetchedInChunksOfAtMost65536Bytes) {
    // CR LF, "A: ", 69993 bytes and CR LF: 70000 bytes.
    std::vector<Chunk> chunks;
    const std::string response =
        Ask(DataSerialize(Request(LongValueQuestion(693, 101))), 65536, &chunks);
    EXPECT_EQ(chunks, (std::vector<Chunk>{{65536, false}, {4464, true}}));
    ASSERT_EQ(response.size(), 70000u);
    EXPECT_EQ(response, "\r\nA: " + std::string(69993, 'x') + "\r\n");

    // A response of exactly one chunk is fetched whole; the next fetch starts the next request.
    chunks.clear();
    Ask(DataSerialize(Request(LongValueQuestion(809, 81))), 65536, &chunks);
    EXPECT_EQ(chunks, (std::vector<Chunk>{{65536, true}}));
}

TEST_F(OVKChildRequestHandlerTest, ARequestThatCannotBeReadThrowsAndIsForgotten) {
    const std::string good = DataSerialize(Request("1+1"));
    const std::string malformed[] = {
        "",
        std::string("\x03\x00\x00", 3),
        good.substr(0, good.size() - 1),
        // A question longer than the request.
        std::string("\xff\xff\xff\x7f", 4) + good.substr(4),
    };
    for (const std::string& payload : malformed) {
        SCOPED_TRACE(payload.size());
        const auto* bytes = reinterpret_cast<const unsigned char*>(payload.data());
        EXPECT_THROW(handler.acceptRequestData(bytes, static_cast<unsigned>(payload.size()), true),
                     NoMoreData);
        // The next request starts from nothing.
        EXPECT_EQ(Ask(good), "\r\nA: 2\r\n");
    }
}

TEST_F(OVKChildRequestHandlerTest, ARequestLongerThanTheLimitIsRefusedAndForgotten) {
    const std::vector<unsigned char> chunk(65536, 'x');
    const std::size_t allowed = OVKChildRequestHandler::cMaximumRequestBytes / chunk.size();
    for (std::size_t n = 0; n < allowed; ++n)
        handler.acceptRequestData(chunk.data(), static_cast<unsigned>(chunk.size()), false);
    EXPECT_THROW(
        handler.acceptRequestData(chunk.data(), static_cast<unsigned>(chunk.size()), false),
        RequestTooLarge);
    // The next request starts from nothing.
    EXPECT_EQ(Ask(Request("1+1")), "\r\nA: 2\r\n");
}

TEST_F(OVKChildRequestHandlerTest, LongChainsAreAnsweredAndDeepNestingRefused) {
    std::string sum = "1";
    std::string nested;
    for (int n = 0; n < 99999; ++n) {
        sum += "+1";
        nested += "1+(";
    }
    nested += "1" + std::string(99999, ')');
    EXPECT_EQ(Ask(Request(sum)), "\r\nA: 100000\r\n");
    EXPECT_EQ(Ask(Request(nested)), "\r\nE: This expression is too deeply nested.\r\n");
}

} // namespace

// Shared by the co-process tests: asking a question through the agent's end of the protocol, a
// question that runs far longer than any time limit the tests set, and one whose single value is
// as long as the test asks.
#pragma once

#include "agent/eval/childworker/FastQuestionEvaluationData.h"
#include "agent/eval/childworker/Manager.h"
#include "foundation/core/bytes/ConstData.h"

#include <cstdint>
#include <string>

// Sends one question (10 ms of work per slice, no sleep, interruptions checked every 5 s) and
// answers the joined response text.
inline std::string AskCoprocess(ChildWorker::Manager& manager, const std::string& question,
                                std::uint32_t maxQueryTime) {
    FastQuestionEvaluationData request;
    request.question = question;
    request.workTime = 10;
    request.sleepTime = 0;
    request.interruptInterval = 5;
    request.maxQueryTime = maxQueryTime;
    const std::string payload = DataSerialize(request);
    ChildWorker::ForEachRequestChunk(ConstData(payload), [&](ConstData chunk, bool last) {
        manager.sendRequestData(chunk.begin(), chunk.Size(), last);
    });
    std::string response;
    while (manager.fetchResponseData()) {
        const auto& data = manager.peekResponseData();
        response.append(data.begin(), data.end());
    }
    return response;
}

// Eight million tuples, every one rejected by the whose clause, whose loop checks for
// interruptions as it goes.
inline std::string LongRunningQuestion() {
    const std::string characters = "characters of \"" + std::string(200, 'a') + "\"";
    return "(" + characters + ", " + characters + ", " + characters + ") whose (false)";
}

// One value of `rows` × `columns` bytes 'x': the first item of every pair of characters, joined.
inline std::string LongValueQuestion(std::size_t rows, std::size_t columns) {
    return "concatenation of items 0 of (characters of \"" + std::string(rows, 'x') +
           "\", characters of \"" + std::string(columns, 'y') + "\")";
}

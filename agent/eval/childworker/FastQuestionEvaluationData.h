// FastQuestionEvaluationData: the request that the agent sends to its query co-process, one
// relevance expression with the CPU budget and time limit to evaluate it under, and its binary
// form: each text as a 4-byte little-endian length and its bytes, each number as 4 bytes
// little-endian, in field order (24 + question + blacklist bytes in all).
#pragma once

#include "foundation/core/bytes/ConstData.h"

#include <cstdint>
#include <functional>
#include <string>

class DataReader;

struct FastQuestionEvaluationData {
    std::string question;                // UTF-8
    std::uint32_t workTime = 0;          // ms of work per budget slice
    std::uint32_t sleepTime = 0;         // ms of sleep per budget slice
    std::uint32_t interruptInterval = 0; // s
    std::uint32_t maxQueryTime = 0;      // s; the evaluation time-out
    std::string inspectorBlacklist;      // UTF-8; empty when none

    friend bool operator==(const FastQuestionEvaluationData&,
                           const FastQuestionEvaluationData&) = default;
};

// The request payload.
std::string DataSerialize(const FastQuestionEvaluationData& data);
// Reads the payload's fields in order; throws the reader's NoMoreData when it ends early.
void DataSerialize(DataReader& in, FastQuestionEvaluationData& data);

namespace ChildWorker {

// Calls `send` for each chunk of at most 65536 bytes of `payload`, in order, the last one marked;
// an empty payload is one empty last chunk.
void ForEachRequestChunk(ConstData payload,
                         const std::function<void(ConstData chunk, bool last)>& send);

} // namespace ChildWorker

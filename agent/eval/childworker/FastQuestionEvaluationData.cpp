// Serialising the co-process request and cutting payloads into protocol chunks.
#include "agent/eval/childworker/FastQuestionEvaluationData.h"

#include "agent/eval/childworker/PipeInterface.h"
#include "foundation/formats/serialise/DataSerialize.h"
#include "foundation/text/streams/StringReceiver.h"

#include <algorithm>

std::string DataSerialize(const FastQuestionEvaluationData& data) {
    std::string payload;
    StringReceiver out(payload);
    DataSerialize(out, data.question);
    DataSerialize(out, data.workTime);
    DataSerialize(out, data.sleepTime);
    DataSerialize(out, data.interruptInterval);
    DataSerialize(out, data.maxQueryTime);
    DataSerialize(out, data.inspectorBlacklist);
    return payload;
}

void DataSerialize(DataReader& in, FastQuestionEvaluationData& data) {
    DataSerialize(in, data.question);
    DataSerialize(in, data.workTime);
    DataSerialize(in, data.sleepTime);
    DataSerialize(in, data.interruptInterval);
    DataSerialize(in, data.maxQueryTime);
    DataSerialize(in, data.inspectorBlacklist);
}

namespace ChildWorker {

void ForEachRequestChunk(ConstData payload,
                         const std::function<void(ConstData chunk, bool last)>& send) {
    const std::uint8_t* at = payload.begin();
    const std::uint8_t* end = payload.end();
    do {
        const std::size_t size =
            std::min<std::size_t>(static_cast<std::size_t>(end - at), cMaxChunkSize);
        send(ConstData(at, at + size), at + size == end);
        at += size;
    } while (at != end);
}

} // namespace ChildWorker

// Fuzz target: arbitrary bytes as the header fields of an action part, read into an action record
// by the action field receiver; the first byte picks its two modes. The read ends with a filled
// record or an error of the message reader, the relevance engine or the character sets; the
// record then holds positions inside the input, at most 200 counted activations and raw values
// within their bounds.
#include "agent/actions/fields/ActionFieldReceiver.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/text/charset/ProcessEncodings.h"
#include "foundation/text/messages/MessageMaker.h"
#include "foundation/text/streams/ConstDataReader.h"
#include "fuzz/targets/FuzzSupport.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool encoding = (InitializeEncoding("ISO-8859-1", false), true);
    (void)encoding;
    if (size == 0) return 0;
    const bool every = (data[0] & 1) != 0;
    const bool contextOnly = (data[0] & 2) != 0;
    const ConstData message(data + 1, data + size);
    ActionData action;
    ActionFieldReceiver receiver(action, every, contextOnly, nullptr);
    ConstDataReader reader(message);
    try {
        ReadReader(reader, receiver);
    } catch (const DebuggableException&) {
        return 0;
    }
    Fuzz::Require(action.bodyBegin <= action.bodyEnd && action.bodyEnd <= message.Size());
    Fuzz::Require(action.activateWhenCount <= ActionFieldReceiver::activateWhenCountLimit);
    Fuzz::Require(action.actionUI1.size() <= 32 && action.actionDistributionPeriod.size() <= 40);
    Fuzz::Require(action.postActionShutdown.size() <= 40);
    Fuzz::Require(action.actionUIDeadlineToRun.size() <= 256);
    if (contextOnly) Fuzz::Require(action.activateWhenCount == 0 && action.actionUIName.empty());
    if (!every) Fuzz::Require(action.activateWhenCount <= 1);
    return 0;
}

// OVKChildRequestHandler: reading a request, evaluating its expression under the request's
// budget and time limit, and cutting the response into chunks.
#include "tools/query/coprocess/OVKChildRequestHandler.h"

#include "agent/eval/childworker/FastQuestionEvaluationData.h"
#include "agent/main/ProcessTable.h"
#include "foundation/text/streams/ConstDataReader.h"
#include "relevance/engine/registry/EngineContext.h"
#include "relevance/engine/registry/InspectorString.h"
#include "relevance/engine/registry/TypeRegistry.h"
#include "tools/query/context/OVKEvalContext.h"
#include "tools/query/coprocess/ByteVectorStringAppender.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

constexpr std::string_view cLineEnd = "\r\n";

} // namespace

void OVKChildRequestHandler::OVKExpressionMessageMaker::Handle(const InspectorInterruption&) {
    Append("The query running time exceeded the allowed time.");
}

OVKChildRequestHandler::OVKChildRequestHandler(OVKEvalContext* context)
    : context(context), guardReceiver(context, true) {}

OVKChildRequestHandler::~OVKChildRequestHandler() = default;

void OVKChildRequestHandler::acceptRequestData(const unsigned char* data, unsigned length,
                                               bool last) {
    if (length > cMaximumRequestBytes - request.size()) {
        std::string().swap(request);
        throw RequestTooLarge();
    }
    request.append(reinterpret_cast<const char*>(data), length);
    if (!last) return;

    // The next request starts from nothing, whether or not this one can be read.
    const std::string bytes = std::move(request);
    request.clear();
    pendingResponse.clear();
    pendingStart = 0;
    currentChunk.clear();
    ByteVectorStringAppender(pendingResponse).Append(cLineEnd);

    FastQuestionEvaluationData record;
    ConstDataReader reader{ConstData(bytes)};
    DataSerialize(reader, record);

    ApplyBlacklist(record.inspectorBlacklist);
    ConfigureTimingPort(record);
    ProcessTable::TheProcessTable().BeginLoop();
    Evaluate(record);
}

// The agent sends its current blacklist with every request, so an empty one means the operator
// removed it: it clears an earlier one. An unchanged blacklist is not relinked.
void OVKChildRequestHandler::ApplyBlacklist(const std::string& blacklist) {
    EngineContext* engine = EngineContextMaintainer::TheGlobalEngineContext();
    if (engine->GetUnvalidatedTypeRegistry().BlacklistText() == blacklist) return;
    Set_Inspector_Blacklist(EncodingCast<UStringRef<UTF8>>(blacklist), &blacklistLog, engine);
}

void OVKChildRequestHandler::ConfigureTimingPort(const FastQuestionEvaluationData& request) {
    const std::uint64_t interruptMs = std::min<std::uint64_t>(
        std::uint64_t{request.interruptInterval} * 1000, std::numeric_limits<std::uint32_t>::max());
    TimingInspectorInterrupterPort& port = context->TimingPort();
    port.SetInterruptSleepTimes(request.sleepTime, request.workTime,
                                static_cast<std::uint32_t>(interruptMs), 0, true);
    port.SetTimeout(TimeInterval(static_cast<std::int64_t>(request.maxQueryTime) *
                                 TimeInterval::Second().Microseconds()));
}

void OVKChildRequestHandler::Evaluate(const FastQuestionEvaluationData& record) {
    bool failed = false;
    // The guard receiver reaches the port only through a cross-cast that the context does not
    // offer, so the question's interrupt interval starts here.
    context->TimingPort().StartTooSoonTimer();
    try {
        guardReceiver.Start();
        guardReceiver.ReceiveUTF8(EncodingCast<UStringRef<UTF8>>(record.question));
        guardReceiver.ReceiveEnd();
    } catch (...) {
        failed = true;
        messageMaker.HandleParsingException();
    }
    if (guardReceiver.IsValid()) {
        try {
            guardReceiver.CloseExpression();
        } catch (...) {
            failed = true;
            messageMaker.HandleParsingException();
        }
        if (!failed) {
            try {
                guardReceiver.Evaluator().Coerce("string", "string");
            } catch (...) {
                failed = true;
                messageMaker.HandleCoercionException();
            }
        }
        if (failed)
            AppendErrorLine();
        else if (guardReceiver.IsStarted())
            AppendValues();
    } else {
        AppendErrorLine();
    }
    guardReceiver.Reset();
}

void OVKChildRequestHandler::AppendErrorLine() {
    ByteVectorStringAppender out(pendingResponse);
    out.Append("E: ");
    const ConstData message = messageMaker.Message();
    out.Append(UStringRef<UTF8>(message.begin(), message.end()));
    out.Append(cLineEnd);
}

void OVKChildRequestHandler::AppendValues() {
    RawInspectorEvaluator& evaluator = guardReceiver.Evaluator();
    ByteVectorStringAppender out(pendingResponse);
    try {
        for (const void* value = evaluator.FirstValue(); value != nullptr;
             value = evaluator.NextValue()) {
            const ConstData text = static_cast<const inspector_string*>(value)->Bytes();
            out.Append("A: ");
            out.Append(UStringRef<UTF8>(text.begin(), text.end()));
            out.Append(cLineEnd);
        }
    } catch (...) {
        messageMaker.HandleEvaluationException();
        AppendErrorLine();
    }
}

// Hands the response out from an offset rather than erasing from its front, which would move the
// rest of a long response once per chunk.
bool OVKChildRequestHandler::fetchResponseData() {
    const std::size_t size = std::min(pendingResponse.size() - pendingStart, cMaxResponseChunk);
    const auto begin = pendingResponse.begin() + static_cast<std::ptrdiff_t>(pendingStart);
    currentChunk.assign(begin, begin + static_cast<std::ptrdiff_t>(size));
    pendingStart += size;
    if (pendingStart < pendingResponse.size()) return false;
    pendingResponse.clear();
    pendingStart = 0;
    return true;
}

// StringGuardReceiver: building the expression text clause by clause.
#include "agent/eval/context/StringGuardReceiver.h"

#include "agent/eval/questions/PacingInspectorInterrupterPort.h"
#include "relevance/engine/expressions/InspectorInterruption.h"

namespace {

ConstData Bytes(const char* text, std::size_t length) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text);
    return ConstData(bytes, bytes + length);
}

} // namespace

StringGuardReceiver::StringGuardReceiver(InspectorContext* context)
    : interrupterPort(dynamic_cast<PacingInspectorInterrupterPort*>(context)), evaluator(context) {
    evaluator.ClearCaches(true);
}

template <class Step>
void StringGuardReceiver::Guarded(Step step) {
    if (!valid) return;
    try {
        step();
    } catch (...) {
        valid = false;
        throw;
    }
}

void StringGuardReceiver::Start() {
    if (started) {
        Receive(Bytes("and(", 4));
        return;
    }
    if (interrupterPort != nullptr) interrupterPort->StartTooSoonTimer();
    started = true;
    Receive(Bytes("(", 1));
}

void StringGuardReceiver::Receive(ConstData utf8Text) {
    Guarded([&] { evaluator.AddText(UStringRef<UTF8>(utf8Text.begin(), utf8Text.end())); });
}

void StringGuardReceiver::ReceiveEnd() {
    Guarded([&] {
        const ConstData close = Bytes(")", 1);
        evaluator.AddText(UStringRef<UTF8>(close.begin(), close.end()));
    });
}

void StringGuardReceiver::CloseExpression() {
    if (closed || !started) return;
    Guarded([&] {
        evaluator.EndText();
        closed = true;
    });
}

void StringGuardReceiver::Reset() {
    try {
        evaluator.Reset();
    } catch (...) {
        // The expression is rebuilt from the next text anyway.
    }
    valid = true;
    started = false;
    closed = false;
}

bool StringGuardReceiver::SeemsUnchanged(const InspectionFingerprint& fingerprint) {
    if (!started || !valid) return false;
    try {
        return evaluator.SeemsUnchanged(fingerprint);
    } catch (const InspectorInterruption&) {
        throw;
    } catch (...) {
        return false;
    }
}

// StringGuardReceiver: building the expression text clause by clause.
#include "agent/eval/context/StringGuardReceiver.h"

#include "relevance/engine/expressions/InspectorInterruption.h"

StringGuardReceiver::StringGuardReceiver(InspectorContext* context) : GuardedExpression(context) {
    Evaluator().ClearCaches(true);
}

void StringGuardReceiver::Start() {
    Receive(OpenClause());
}

void StringGuardReceiver::Receive(ConstData utf8Text) {
    Guarded([&] { Evaluator().AddText(UStringRef<UTF8>(utf8Text.begin(), utf8Text.end())); });
}

void StringGuardReceiver::ReceiveEnd() {
    Guarded([&] { Evaluator().AddText(U8(")")); });
}

void StringGuardReceiver::Reset() {
    try {
        Evaluator().Reset();
    } catch (...) {
        // The expression is rebuilt from the next text anyway.
    }
    ResetState();
}

bool StringGuardReceiver::SeemsUnchanged(const InspectionFingerprint& fingerprint) {
    if (!IsStarted() || !IsValid()) return false;
    try {
        return Evaluator().SeemsUnchanged(fingerprint);
    } catch (const InspectorInterruption&) {
        throw;
    } catch (...) {
        return false;
    }
}

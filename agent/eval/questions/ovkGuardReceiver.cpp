// ovkGuardReceiver: collecting question clauses into one expression.
#include "agent/eval/questions/ovkGuardReceiver.h"

#include "agent/eval/questions/PacingInspectorInterrupterPort.h"
#include "foundation/charset/CharacterSet.h"
#include "foundation/charset/ProcessEncodings.h"
#include "foundation/url/IsUSAscii.h"

ovkGuardReceiver::ovkGuardReceiver(InspectorContext* context, bool clearCaches)
    : interrupterPort(dynamic_cast<PacingInspectorInterrupterPort*>(context)), evaluator(context) {
    if (clearCaches) evaluator.ClearCaches(false);
}

template <class Step>
void ovkGuardReceiver::Guarded(Step step) {
    try {
        step();
    } catch (...) {
        valid = false;
        throw;
    }
}

void ovkGuardReceiver::AddText(UStringRef<UTF8> text) {
    evaluator.AddText(text);
}

void ovkGuardReceiver::FlushPending() {
    if (pending.IsEmpty()) return;
    // Malformed bytes are substituted too, not only characters missing from the set.
    const CharacterSet set(pending.Encoding().Name(), CharacterSet::Substitute, false);
    AutoUString<UTF8> text;
    const CharacterSetResult result = set.ConvertToUTF8(pending.Ref(), text);
    if (result.IsFailure()) throw result;
    AddText(text.Ref());
    pending = AutoUString<IANANamedTextEncoding>();
}

void ovkGuardReceiver::Start() {
    if (started) {
        Receive(ConstData("and("));
        return;
    }
    if (interrupterPort != nullptr) interrupterPort->StartTooSoonTimer();
    started = true;
    Receive(ConstData("("));
}

void ovkGuardReceiver::Receive(ConstData bytes) {
    if (!valid) return;
    Guarded([&] {
        if (pending.IsEmpty() && IsUSAscii(bytes)) {
            AddText(UStringRef<UTF8>(bytes.begin(), bytes.end()));
            return;
        }
        const UStringRef<IANANamedTextEncoding> text(GetZQVNamedTextEncoding(), bytes.begin(),
                                                     bytes.end());
        if (pending.IsEmpty())
            pending = MakeUString(text);
        else
            pending += text;
    });
}

void ovkGuardReceiver::ReceiveUTF8(UStringRef<UTF8> text) {
    if (!valid) return;
    Guarded([&] {
        FlushPending();
        AddText(text);
    });
}

void ovkGuardReceiver::ReceiveEnd() {
    if (!valid) return;
    Guarded([&] {
        FlushPending();
        AddText(U8(")"));
    });
}

void ovkGuardReceiver::Reset() {
    evaluator.Reset();
    valid = true;
    started = false;
    closed = false;
    pending = AutoUString<IANANamedTextEncoding>();
}

void ovkGuardReceiver::CloseExpression() {
    if (closed || !started || !valid) return;
    Guarded([&] { evaluator.EndText(); });
    closed = true;
}

const TimeInterval& ovkGuardReceiver::SleepTime() const {
    static const TimeInterval zero;
    return interrupterPort != nullptr ? interrupterPort->SleepTime() : zero;
}

// ovkGuardReceiver: collecting question clauses into one expression.
#include "agent/eval/questions/ovkGuardReceiver.h"

#include "agent/eval/evaluator/PacingInspectorInterrupterPort.h"
#include "foundation/formats/url/IsUSAscii.h"
#include "foundation/text/charset/CharacterSet.h"
#include "foundation/text/charset/ProcessEncodings.h"

#include <cstdint>
#include <cstring>

ovkGuardReceiver::ovkGuardReceiver(InspectorContext* context, bool clearCaches)
    : GuardedExpression(context) {
    if (clearCaches) Evaluator().ClearCaches(false);
}

void ovkGuardReceiver::AddText(UStringRef<UTF8> text) {
    Evaluator().AddText(text);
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

void ovkGuardReceiver::FlushOpener() {
    if (opener.IsEmpty()) return;
    const ConstData text = opener;
    opener = ConstData();
    AddText(UStringRef<UTF8>(text.begin(), text.end()));
}

void ovkGuardReceiver::Start() {
    const ConstData text = OpenClause();
    Guarded([&] {
        FlushOpener();
        opener = text;
    });
}

void ovkGuardReceiver::Receive(ConstData bytes) {
    Guarded([&] {
        if (pending.IsEmpty() && IsUSAscii(bytes)) {
            if (!opener.IsEmpty() && opener.Size() + bytes.Size() <= joinedCapacity) {
                std::uint8_t joined[joinedCapacity];
                std::memcpy(joined, opener.begin(), opener.Size());
                std::memcpy(joined + opener.Size(), bytes.begin(), bytes.Size());
                const std::uint32_t size = opener.Size() + bytes.Size();
                opener = ConstData();
                AddText(UStringRef<UTF8>(joined, joined + size));
                return;
            }
            FlushOpener();
            AddText(UStringRef<UTF8>(bytes.begin(), bytes.end()));
            return;
        }
        FlushOpener();
        const UStringRef<IANANamedTextEncoding> text(GetZQVNamedTextEncoding(), bytes.begin(),
                                                     bytes.end());
        if (pending.IsEmpty())
            pending = MakeUString(text);
        else
            pending += text;
    });
}

void ovkGuardReceiver::ReceiveUTF8(UStringRef<UTF8> text) {
    Guarded([&] {
        FlushOpener();
        FlushPending();
        AddText(text);
    });
}

void ovkGuardReceiver::ReceiveEnd() {
    Guarded([&] {
        FlushOpener();
        FlushPending();
        AddText(U8(")"));
    });
}

void ovkGuardReceiver::Reset() {
    Evaluator().Reset();
    ResetState();
    opener = ConstData();
    // Held text is only ever dropped whole, so empty text holds nothing to give back.
    if (!pending.IsEmpty()) pending = AutoUString<IANANamedTextEncoding>();
}

const TimeInterval& ovkGuardReceiver::SleepTime() const {
    static const TimeInterval zero;
    return InterrupterPort() != nullptr ? InterrupterPort()->SleepTime() : zero;
}

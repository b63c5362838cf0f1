// GuardReceiver: building the guard expression and testing it.
#include "agent/main/GuardReceiver.h"

#include "agent/eval/evaluator/PacingInspectorInterrupterPort.h"
#include "foundation/formats/url/IsUSAscii.h"
#include "foundation/text/charset/IANATranscoder.h"
#include "foundation/text/charset/ProcessEncodings.h"

#include <cstring>

GuardReceiver::GuardReceiver(InspectorContext* context)
    : evaluator(context), interrupterPort(dynamic_cast<PacingInspectorInterrupterPort*>(context)) {}

void GuardReceiver::AddText(const char* text) {
    touched = true;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text);
    evaluator.AddText(UStringRef<UTF8>(bytes, bytes + std::strlen(text)));
}

void GuardReceiver::Start() {
    if (closed) return;
    if (started) {
        AddText("and(");
        return;
    }
    if (interrupterPort != nullptr) interrupterPort->StartTooSoonTimer();
    started = true;
    AddText("(");
}

void GuardReceiver::Receive(ConstData bytes) {
    touched = true;
    if (IsUSAscii(bytes)) {
        evaluator.AddText(UStringRef<UTF8>(bytes.begin(), bytes.end()));
        return;
    }
    const UStringRef<IANANamedTextEncoding> text(GetZQVNamedTextEncoding(), bytes.begin(),
                                                 bytes.end());
    const AutoUString<UTF8> converted =
        Transcoder<UTF8, IANANamedTextEncoding>()(text, CharacterSet::Substitute);
    evaluator.AddText(converted);
}

void GuardReceiver::ReceiveUTF8(const UStringRef<UTF8>& text) {
    touched = true;
    evaluator.AddText(text);
}

void GuardReceiver::ReceiveEnd() {
    AddText(")");
}

void GuardReceiver::Reset() {
    // Readers reset every guard of a message, most of which never received a clause: an
    // expression that nothing reached since its last reset is empty already.
    if (touched) evaluator.Reset();
    touched = false;
    result = GuardResult();
    started = false;
    closed = false;
}

void GuardReceiver::CloseExpression() {
    if (!started || closed) return;
    evaluator.EndText();
    evaluator.Coerce("boolean", "boolean");
    closed = true;
}

void GuardReceiver::Evaluate(bool fingerprinted) {
    CloseExpression();
    if (!started) {
        result = GuardResult{true, false, InspectionFingerprint::Opaque()};
        return;
    }
    InspectionFingerprint fingerprint = InspectionFingerprint::Empty();
    bool relevant = true;
    // Every value is walked, also after a false one, so that the fingerprint covers them all.
    for (const void* value = fingerprinted ? evaluator.FirstValue(fingerprint)
                                           : evaluator.FirstValue();
         value != nullptr;
         value = fingerprinted ? evaluator.NextValue(fingerprint) : evaluator.NextValue()) {
        if (*static_cast<const unsigned char*>(value) == 0) relevant = false;
    }
    result =
        GuardResult{relevant, false, fingerprinted ? fingerprint : InspectionFingerprint::Opaque()};
}

void GuardReceiver::Test() {
    Evaluate(false);
}

void GuardReceiver::TestFingerprinted() {
    Evaluate(true);
}

bool GuardReceiver::SeemsUnchanged(const InspectionFingerprint& fingerprint) {
    CloseExpression();
    if (!started) return false;
    return evaluator.SeemsUnchanged(fingerprint);
}

void GuardReceiver::Test(const GuardResult& earlier) {
    if (SeemsUnchanged(earlier.fingerprint)) {
        result = earlier;
        result.reused = true;
        return;
    }
    TestFingerprinted();
}

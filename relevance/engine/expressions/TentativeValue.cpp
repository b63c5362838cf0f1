// The singular rule over an operand, in plain, recording and replaying form.
#include "relevance/engine/expressions/TentativeValue.h"

#include "relevance/engine/fingerprint/EvaluationPathReader.h"
#include "relevance/engine/fingerprint/EvaluationPathWriter.h"

#include <cstdint>

namespace {

// Runs one recording step on a fresh path that starts with the true marker and compares the
// branches it took with the next ones of `recorded`.
template <class Step>
Expression::Error Replay(EvaluationPathReader& recorded, Step step) {
    std::uint32_t word = 0;
    EvaluationPathWriter writer(word);
    writer.Write(true);
    const Expression::Error error = step(writer);
    if (error != Expression::noError) return error;
    MatchPath(writer, recorded);
    return Expression::noError;
}

} // namespace

Expression::Error TentativeValue::AfterFirst(Error error) const {
    if (error != Expression::noError) return error;
    if (singular && !operand.HasValue()) return Expression::argumentDoesNotExist;
    return Expression::noError;
}

Expression::Error TentativeValue::AfterNext(Error error) const {
    if (error != Expression::noError) return error;
    if (singular && operand.HasValue()) return Expression::argumentNotUnique;
    return Expression::noError;
}

Expression::Error TentativeValue::GetFirst() {
    return AfterFirst(operand.GetFirst());
}

Expression::Error TentativeValue::GetNext() {
    return AfterNext(operand.GetNext());
}

Expression::Error TentativeValue::Stop() {
    if (singular) return GetNext();
    return operand.Stop();
}

Expression::Error TentativeValue::GetFirst(Fingerprinter& fingerprint, EvaluationPathWriter& path) {
    return AfterFirst(operand.GetFirstWithFingerprint(fingerprint, path));
}

Expression::Error TentativeValue::GetNext(Fingerprinter& fingerprint, EvaluationPathWriter& path) {
    return AfterNext(operand.GetNextWithFingerprint(fingerprint, path));
}

Expression::Error TentativeValue::Stop(Fingerprinter& fingerprint, EvaluationPathWriter& path) {
    if (singular) return GetNext(fingerprint, path);
    return operand.StopWithFingerprint(fingerprint, path);
}

Expression::Error TentativeValue::GetFirst(const FingerprintRecording& recording) {
    return recording.Active() ? GetFirst(*recording.fingerprinter, *recording.path) : GetFirst();
}

Expression::Error TentativeValue::GetNext(const FingerprintRecording& recording) {
    return recording.Active() ? GetNext(*recording.fingerprinter, *recording.path) : GetNext();
}

Expression::Error TentativeValue::Stop(const FingerprintRecording& recording) {
    return recording.Active() ? Stop(*recording.fingerprinter, *recording.path) : Stop();
}

Expression::Error TentativeValue::GetFirst(Fingerprinter& fingerprint,
                                           EvaluationPathReader& recorded) {
    return Replay(recorded,
                  [&](EvaluationPathWriter& writer) { return GetFirst(fingerprint, writer); });
}

Expression::Error TentativeValue::GetNext(Fingerprinter& fingerprint,
                                          EvaluationPathReader& recorded) {
    return Replay(recorded,
                  [&](EvaluationPathWriter& writer) { return GetNext(fingerprint, writer); });
}

Expression::Error TentativeValue::Stop(Fingerprinter& fingerprint, EvaluationPathReader& recorded) {
    return Replay(recorded,
                  [&](EvaluationPathWriter& writer) { return Stop(fingerprint, writer); });
}

void TentativeValue::DestroyValue() {
    if (!operand.HasValue()) return;
    try {
        static_cast<void>(operand.Stop());
    } catch (...) {
        // Cleanup never fails: the operand has released what it held by now.
    }
}

// The operations that every leaf shares.
#include "relevance/engine/expressions/ConstantExpression.h"

Expression::Error ConstantExpression::GetNext() {
    // Clearing ends the stream after its one value; loops that run while HasValue() holds, such as
    // Expression::Fingerprint, would otherwise not finish.
    ClearValue();
    return noError;
}

Expression::Error ConstantExpression::Stop() {
    ClearValue();
    return noError;
}

Expression::Error ConstantExpression::GetFirstWithFingerprint(Fingerprinter&,
                                                              EvaluationPathWriter&) {
    return GetFirst();
}

Expression::Error ConstantExpression::GetNextWithFingerprint(Fingerprinter&,
                                                             EvaluationPathWriter&) {
    return GetNext();
}

Expression::Error ConstantExpression::StopWithFingerprint(Fingerprinter&, EvaluationPathWriter&) {
    return Stop();
}

// Neither reads the path nor adds to the sum, matching the recorded operations above, which write
// nothing. A change to one side needs the same change to the other.
Expression::Error ConstantExpression::Fingerprint(Fingerprinter&, EvaluationPathReader&) {
    return noError;
}

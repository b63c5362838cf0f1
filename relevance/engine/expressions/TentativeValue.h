// TentativeValue: an operand as the node that evaluates it sees it. It applies the singular rule
// to a singular operand (no first value is error 1, a second value is error 2, also when the
// operand is stopped) and reads a plural operand as it is. Each operation comes plain,
// recording (passing a fingerprinter and a path writer through) and replaying (checking the
// branches a recording step takes against a recorded path).
//
// A TentativeValue lives for one call of its node. When it goes out of scope it stops an
// operand that still holds a value, discarding whatever that throws (cleanup never fails), so
// a node whose call leaves by an error or an exception releases its operands. A node that keeps
// the operand open for its next call (it passes the operand's value on) calls Release first.
#pragma once

#include "relevance/engine/expressions/Expression.h"

class EvaluationPathReader;
class EvaluationPathWriter;
class Fingerprinter;

// How a node reads its operands in the running evaluation: with the plain operations (no
// fingerprinter) or with the fingerprinted ones.
struct FingerprintRecording {
    Fingerprinter* fingerprinter = nullptr;
    EvaluationPathWriter* path = nullptr;

    bool Active() const { return fingerprinter != nullptr; }
};

class TentativeValue {
public:
    using Error = Expression::Error;

    // Singular exactly when the operand is not plural.
    explicit TentativeValue(Expression& operand)
        : operand(operand), singular(!operand.IsPlural()) {}
    TentativeValue(Expression& operand, bool singular) : operand(operand), singular(singular) {}
    ~TentativeValue() {
        if (!released) DestroyValue();
    }
    TentativeValue(const TentativeValue&) = delete;
    TentativeValue& operator=(const TentativeValue&) = delete;

    Error GetFirst();
    Error GetNext();
    Error Stop();

    Error GetFirst(Fingerprinter& fingerprint, EvaluationPathWriter& path);
    Error GetNext(Fingerprinter& fingerprint, EvaluationPathWriter& path);
    Error Stop(Fingerprinter& fingerprint, EvaluationPathWriter& path);

    // Plain when `recording` is not active, recording otherwise.
    Error GetFirst(const FingerprintRecording& recording);
    Error GetNext(const FingerprintRecording& recording);
    Error Stop(const FingerprintRecording& recording);

    // Replaying: each records its step on a fresh path and throws EvaluationPathsDontMatch when
    // the branches taken differ from the next ones of `recorded`.
    Error GetFirst(Fingerprinter& fingerprint, EvaluationPathReader& recorded);
    Error GetNext(Fingerprinter& fingerprint, EvaluationPathReader& recorded);
    Error Stop(Fingerprinter& fingerprint, EvaluationPathReader& recorded);

    // Stops the operand when it holds a value; whatever that throws is discarded.
    void DestroyValue();
    // Leaves the operand's evaluation open when this object goes.
    void Release() { released = true; }

    bool IsSingular() const { return singular; }
    bool HasValue() const { return operand.HasValue(); }
    const void* Value() const { return operand.Value(); }
    Expression& Operand() const { return operand; }

private:
    Error AfterFirst(Error error) const;
    Error AfterNext(Error error) const;

    Expression& operand;
    bool singular;
    bool released = false;
};

// Choosing between two branches by a singular boolean condition.
#include "relevance/engine/expressions/IfExpression.h"

#include "foundation/text/errors/ExceptionCannotBeCopied.h"
#include "foundation/text/errors/ExceptionCopier.h"
#include "relevance/engine/errors/BindingErrors.h"
#include "relevance/engine/expressions/TentativeValue.h"
#include "relevance/engine/fingerprint/EvaluationPathReader.h"
#include "relevance/engine/fingerprint/EvaluationPathWriter.h"
#include "relevance/engine/fingerprint/Fingerprinter.h"
#include "relevance/engine/registry/GuardType.h"

#include <cstdint>

namespace {

// Added to a fingerprint before the chosen branch.
constexpr unsigned char branchSeparator = '?';

// Reads the singular boolean condition: its value, then a stop that checks it is unique.
Expression::Error ReadCondition(Expression& condition, const FingerprintRecording& recording,
                                bool& value) {
    TentativeValue conditionValue(condition, true);
    Expression::Error error = conditionValue.GetFirst(recording);
    if (error != Expression::noError) return error;
    value = *static_cast<const std::uint8_t*>(condition.Value()) != 0;
    return conditionValue.Stop(recording);
}

} // namespace

void IfExpression::Bind(const Expression* referentForIt, StackAllocatorBase& arena) {
    condition->Bind(referentForIt, arena);
    condition->RequireSingularBoolean();
    failedBranch = nullptr;
    failure.reset();
    chosen = nullptr;

    auto tryBind = [&](Expression* branch) {
        try {
            branch->Bind(referentForIt, arena);
            return true;
        } catch (...) {
            RecordFailure(branch);
            return false;
        }
    };
    if (!tryBind(thenBranch)) {
        elseBranch->Bind(referentForIt, arena);
        FinishBinding(*elseBranch, elseBranch->Fingerprintable());
        return;
    }
    if (!tryBind(elseBranch)) {
        FinishBinding(*thenBranch, thenBranch->Fingerprintable());
        return;
    }
    const GuardType* common = CommonAncestor(*thenBranch->Type(), *elseBranch->Type());
    if (common == nullptr) throw IncompatibleTypes(*thenBranch->Type(), *elseBranch->Type());
    FinishBinding(*common, thenBranch->IsPlural() || elseBranch->IsPlural(),
                  thenBranch->Fingerprintable() && elseBranch->Fingerprintable());
}

void IfExpression::RecordFailure(Expression* branch) {
    failure = CopyCurrentException();
    failedBranch = branch;
}

void IfExpression::FinishBinding(const Expression& resultBranch, bool branchesFingerprintable) {
    FinishBinding(*resultBranch.Type(), resultBranch.IsPlural(), branchesFingerprintable);
}

void IfExpression::FinishBinding(const GuardType& type, bool isPlural,
                                 bool branchesFingerprintable) {
    SetResultType(type, isPlural);
    byParts = condition->Fingerprintable() && branchesFingerprintable;
}

bool IfExpression::Fingerprintable() const {
    return byParts || Expression::Fingerprintable();
}

std::vector<const Expression*> IfExpression::BoundNodes() const {
    std::vector<const Expression*> nodes{condition};
    if (thenBranch != failedBranch) nodes.push_back(thenBranch);
    if (elseBranch != failedBranch) nodes.push_back(elseBranch);
    return nodes;
}

bool IfExpression::DependencyOnItKnown() const {
    for (const Expression* node : BoundNodes())
        if (!node->DependencyOnItKnown()) return false;
    return true;
}

void IfExpression::AddDependencyOnIt(Fingerprinter& fingerprint) const {
    for (const Expression* node : BoundNodes())
        node->AddDependencyOnIt(fingerprint);
}

void IfExpression::Accept(InspectorExpressionVisitor& visitor) const {
    for (const Expression* node : BoundNodes())
        visitor.Visit(*node);
}

std::vector<const Expression*> IfExpression::GetLeaf() const {
    return BoundNodes();
}

bool IfExpression::StateIsValid() const {
    for (const Expression* node : BoundNodes())
        if (!node->StateIsValid()) return false;
    if (condition->HasValue()) return false;
    return HasValue() == (chosen != nullptr && chosen->HasValue());
}

void IfExpression::Choose(bool conditionValue) {
    chosen = conditionValue ? thenBranch : elseBranch;
    if (chosen != failedBranch) return;
    chosen = nullptr;
    if (failure) failure->ThrowACopy();
    throw ExceptionCannotBeCopied();
}

Expression::Error IfExpression::EnterBranch(Fingerprinter* fingerprint,
                                            EvaluationPathWriter* path) {
    TentativeValue branch(*chosen);
    const Error error = branch.GetFirst(FingerprintRecording{fingerprint, path});
    if (error != noError) return error;
    if (branch.HasValue()) {
        PassValue(chosen->Value());
        branch.Release();
    }
    return noError;
}

Expression::Error IfExpression::LeaveBranch(bool stop, Fingerprinter* fingerprint,
                                            EvaluationPathWriter* path) {
    ClearValue();
    if (chosen == nullptr || !chosen->HasValue()) return noError;
    const FingerprintRecording recording{fingerprint, path};
    TentativeValue branch(*chosen);
    if (stop) {
        const Error error = branch.Stop(recording);
        if (error == noError) chosen = nullptr;
        return error;
    }
    const Error error = branch.GetNext(recording);
    if (error != noError) return error;
    if (branch.HasValue()) {
        PassValue(chosen->Value());
        branch.Release();
    }
    return noError;
}

Expression::Error IfExpression::GetFirst() {
    ClearValue();
    chosen = nullptr;
    bool value = false;
    const Error error = ReadCondition(*condition, FingerprintRecording{}, value);
    if (error != noError) return error;
    Choose(value);
    return EnterBranch(nullptr, nullptr);
}

Expression::Error IfExpression::GetNext() {
    return LeaveBranch(false, nullptr, nullptr);
}

Expression::Error IfExpression::Stop() {
    return LeaveBranch(true, nullptr, nullptr);
}

Expression::Error IfExpression::GetFirstWithFingerprint(Fingerprinter& fingerprint,
                                                        EvaluationPathWriter& path) {
    if (!byParts) return Expression::GetFirstWithFingerprint(fingerprint, path);
    ClearValue();
    chosen = nullptr;
    bool value = false;
    const Error error = ReadCondition(*condition, FingerprintRecording{&fingerprint, &path}, value);
    if (error != noError) return error;
    path.Write(value);
    Choose(value);
    fingerprint.AccumulateConstant(branchSeparator);
    return EnterBranch(&fingerprint, &path);
}

Expression::Error IfExpression::GetNextWithFingerprint(Fingerprinter& fingerprint,
                                                       EvaluationPathWriter& path) {
    if (!byParts) return Expression::GetNextWithFingerprint(fingerprint, path);
    return LeaveBranch(false, &fingerprint, &path);
}

Expression::Error IfExpression::StopWithFingerprint(Fingerprinter& fingerprint,
                                                    EvaluationPathWriter& path) {
    if (!byParts) return Stop();
    return LeaveBranch(true, &fingerprint, &path);
}

Expression::Error IfExpression::Fingerprint(Fingerprinter& fingerprint,
                                            EvaluationPathReader& path) {
    if (!byParts) return Expression::Fingerprint(fingerprint, path);
    const Error error = condition->Fingerprint(fingerprint, path);
    if (error != noError) return error;
    Choose(path.Read());
    fingerprint.AccumulateConstant(branchSeparator);
    return chosen->Fingerprint(fingerprint, path);
}

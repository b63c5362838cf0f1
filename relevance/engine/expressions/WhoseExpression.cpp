// Filtering a source by a condition, value by value.
#include "relevance/engine/expressions/WhoseExpression.h"

#include "relevance/engine/errors/BindingErrors.h"
#include "relevance/engine/expressions/ExpressionResultLoop.h"
#include "relevance/engine/expressions/InspectorInterruption.h"
#include "relevance/engine/registry/EngineContext.h"
#include "relevance/engine/registry/GuardType.h"
#include "relevance/engine/registry/InspectorContextMaintainer.h"
#include "relevance/engine/registry/TypeRegistry.h"

#include <cstdint>

void WhoseExpression::Bind(const Expression* referentForIt, StackAllocatorBase& bindArena) {
    arena = &bindArena;
    source->Bind(referentForIt, bindArena);
    condition->Bind(source->ReferentForIt(), bindArena);
    const GuardType* boolean = GetEngineContext().GetTypeRegistry().BooleanType();
    if (boolean == nullptr || condition->Type() == nullptr ||
        !condition->Type()->InheritsFrom(*boolean))
        throw BooleanExpressionRequired();
    SetResultType(*source->Type(), source->IsPlural());
    source->MarkPlural();
    byParts = condition->DependencyOnItKnown() && source->Fingerprintable();
}

bool WhoseExpression::Fingerprintable() const {
    return byParts || Expression::Fingerprintable();
}

bool WhoseExpression::DependencyOnItKnown() const {
    return source->DependencyOnItKnown() && condition->DependencyOnItKnown();
}

void WhoseExpression::AddDependencyOnIt(Fingerprinter& fingerprint) const {
    source->AddDependencyOnIt(fingerprint);
    condition->AddDependencyOnIt(fingerprint);
}

void WhoseExpression::Accept(InspectorExpressionVisitor& visitor) const {
    visitor.Visit(*source);
    visitor.Visit(*condition);
}

std::vector<const Expression*> WhoseExpression::GetLeaf() const {
    return {source, condition};
}

bool WhoseExpression::StateIsValid() const {
    return source->StateIsValid() && condition->StateIsValid() && !condition->HasValue() &&
           HasValue() == source->HasValue();
}

Expression::Error WhoseExpression::GetFirst() {
    ClearValue();
    TentativeValue sourceValue(*source);
    const Error error = sourceValue.GetFirst();
    if (error != noError) return error;
    return Filter(sourceValue, FingerprintRecording{});
}

Expression::Error WhoseExpression::GetNext() {
    ClearValue();
    TentativeValue sourceValue(*source);
    const Error error = sourceValue.GetNext();
    if (error != noError) return error;
    return Filter(sourceValue, FingerprintRecording{});
}

Expression::Error WhoseExpression::Stop() {
    ClearValue();
    if (!source->HasValue()) return noError;
    TentativeValue sourceValue(*source);
    return sourceValue.Stop();
}

Expression::Error WhoseExpression::GetFirstWithFingerprint(Fingerprinter& fingerprint,
                                                           EvaluationPathWriter& path) {
    if (!byParts) return Expression::GetFirstWithFingerprint(fingerprint, path);
    condition->AddDependencyOnIt(fingerprint);
    ClearValue();
    TentativeValue sourceValue(*source);
    const Error error = sourceValue.GetFirst(fingerprint, path);
    if (error != noError) return error;
    return Filter(sourceValue, FingerprintRecording{&fingerprint, &path});
}

Expression::Error WhoseExpression::GetNextWithFingerprint(Fingerprinter& fingerprint,
                                                          EvaluationPathWriter& path) {
    if (!byParts) return Expression::GetNextWithFingerprint(fingerprint, path);
    ClearValue();
    TentativeValue sourceValue(*source);
    const Error error = sourceValue.GetNext(fingerprint, path);
    if (error != noError) return error;
    return Filter(sourceValue, FingerprintRecording{&fingerprint, &path});
}

Expression::Error WhoseExpression::StopWithFingerprint(Fingerprinter& fingerprint,
                                                       EvaluationPathWriter& path) {
    if (!byParts) return Stop();
    ClearValue();
    if (!source->HasValue()) return noError;
    TentativeValue sourceValue(*source);
    return sourceValue.Stop(fingerprint, path);
}

Expression::Error WhoseExpression::Fingerprint(Fingerprinter& fingerprint,
                                               EvaluationPathReader& path) {
    if (!byParts) return Expression::Fingerprint(fingerprint, path);
    condition->AddDependencyOnIt(fingerprint);
    return source->Fingerprint(fingerprint, path);
}

Expression::Error WhoseExpression::Filter(TentativeValue& sourceValue,
                                          const FingerprintRecording& recording) {
    unsigned rejected = 0;
    while (sourceValue.HasValue()) {
        if (Test()) {
            PassValue(source->Value());
            sourceValue.Release();
            return noError;
        }
        const Error error = sourceValue.GetNext(recording);
        if (error != noError) return error;
        if (++rejected == interruptionInterval) {
            rejected = 0;
            Check_For_Inspector_Interruption();
        }
    }
    return noError;
}

bool WhoseExpression::Test() {
    try {
        // Everything the condition allocates for one source value goes with the loop.
        ExpressionResultLoop<std::uint8_t> loop(*condition, *arena);
        unsigned trues = 0;
        for (; loop.More(); ++loop) {
            if (*loop == 0) {
                static_cast<void>(loop.Stop());
                return false;
            }
            if (++trues == interruptionInterval) {
                trues = 0;
                Check_For_Inspector_Interruption();
            }
        }
        return loop.GetError() == noError;
    } catch (const InspectorInterruption&) {
        throw;
    } catch (...) {
        return false;
    }
}

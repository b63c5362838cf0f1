// Evaluating a registered property through its getters, step by step.
#include "relevance/engine/expressions/PropertyExpression.h"

#include "foundation/core/stacks/StackAllocatorBase.h"
#include "relevance/engine/errors/OperationNotDefined.h"
#include "relevance/engine/registry/EngineContext.h"
#include "relevance/engine/registry/GuardType.h"
#include "relevance/engine/registry/InspectorContextMaintainer.h"
#include "relevance/engine/registry/TypeRegistry.h"

void PropertyExpression::Bind(const Expression* referentForIt, StackAllocatorBase& bindArena) {
    arena = &bindArena;
    Expression* bound = index != nullptr ? index : object;
    if (bound == nullptr) throw OperationNotDefined(phrase);
    // In the indexed form the index is the computed property, which binds the object itself.
    bound->Bind(referentForIt, bindArena);

    const GuardType* world = GetEngineContext().GetTypeRegistry().WorldType();
    const GuardType* indexType = index != nullptr ? index->Type() : world;
    const GuardType* objectType = object != nullptr ? object->Type() : world;
    if (indexType == nullptr || objectType == nullptr) throw OperationNotDefined(phrase);
    const PropertyDefinition definition = objectType->Property(phrase, *indexType);
    accessor = definition.accessor;
    BindResult(*accessor->resultType, definition.plural, bindArena);

    iteratorState.Bind(accessor->destructor, bindArena, accessor->stateSize);
    accessor->constructor(iteratorState.Storage());
    iteratorState.HoldStorage();

    byParts = accessor->fingerprint != nullptr && bound->Fingerprintable();
    if (index == nullptr) index = object;
    if (object == nullptr) object = index;
}

bool PropertyExpression::ParentIsWorld() const {
    return accessor != nullptr &&
           accessor->objectType == GetEngineContext().GetTypeRegistry().WorldType();
}

bool PropertyExpression::Fingerprintable() const {
    return byParts || Expression::Fingerprintable();
}

bool PropertyExpression::DependencyOnItKnown() const {
    return accessor->fingerprint != nullptr && index->DependencyOnItKnown();
}

void PropertyExpression::AddDependencyOnIt(Fingerprinter& fingerprint) const {
    accessor->fingerprint(fingerprint);
    index->AddDependencyOnIt(fingerprint);
}

void PropertyExpression::Accept(InspectorExpressionVisitor& visitor) const {
    // Before binding, one of the two may still be missing.
    if (index != nullptr) visitor.Visit(*index);
    if (object != nullptr && object != index) visitor.Visit(*object);
}

std::vector<const Expression*> PropertyExpression::GetLeaf() const {
    if (object == index) return {index};
    return {index, object};
}

bool PropertyExpression::StateIsValid() const {
    return index->StateIsValid() && object->HasValue() == index->HasValue();
}

// The value stream.

Expression::Error PropertyExpression::GetFirst() {
    return Start(FingerprintRecording{});
}

Expression::Error PropertyExpression::GetNext() {
    return Advance(FingerprintRecording{});
}

Expression::Error PropertyExpression::Stop() {
    return Halt(FingerprintRecording{});
}

Expression::Error PropertyExpression::GetFirstWithFingerprint(Fingerprinter& fingerprint,
                                                              EvaluationPathWriter& path) {
    if (!byParts) return Expression::GetFirstWithFingerprint(fingerprint, path);
    accessor->fingerprint(fingerprint);
    return Start(FingerprintRecording{&fingerprint, &path});
}

Expression::Error PropertyExpression::GetNextWithFingerprint(Fingerprinter& fingerprint,
                                                             EvaluationPathWriter& path) {
    if (!byParts) return Expression::GetNextWithFingerprint(fingerprint, path);
    return Advance(FingerprintRecording{&fingerprint, &path});
}

Expression::Error PropertyExpression::StopWithFingerprint(Fingerprinter& fingerprint,
                                                          EvaluationPathWriter& path) {
    if (!byParts) return Stop();
    return Halt(FingerprintRecording{&fingerprint, &path});
}

Expression::Error PropertyExpression::Fingerprint(Fingerprinter& fingerprint,
                                                  EvaluationPathReader& path) {
    if (!byParts) return Expression::Fingerprint(fingerprint, path);
    accessor->fingerprint(fingerprint);
    return index->Fingerprint(fingerprint, path);
}

Expression::Error PropertyExpression::Start(const FingerprintRecording& chosen) {
    ClearValue();
    recording = chosen;
    step = accessor->HasGetter(PropertyAccessor::initialFirst)
               ? &PropertyExpression::TryFirstInitial
               : &PropertyExpression::TryFirstMiddle;
    return Run();
}

Expression::Error PropertyExpression::Advance(const FingerprintRecording& chosen) {
    recording = chosen;
    ClearValue();
    // A step is set only while a value was current; the mark is then still live.
    if (step != nullptr) arena->ReleaseTo(mark);
    return Run();
}

Expression::Error PropertyExpression::Halt(const FingerprintRecording& chosen) {
    step = nullptr;
    ClearValue();
    if (!index->HasValue()) return noError;
    TentativeValue parameter(*index);
    return parameter.Stop(chosen);
}

Expression::Error PropertyExpression::Run() {
    // Stops the parameter on every way out except a produced value, which keeps it open.
    TentativeValue parameter(*index);
    while (step != nullptr) {
        const Error error = (this->*step)(parameter);
        if (error != noError) {
            step = nullptr;
            return error;
        }
        if (HasValue()) {
            parameter.Release();
            return noError;
        }
    }
    return noError;
}

bool PropertyExpression::Call(PropertyAccessor::Getter slot, const void* indexValue,
                              const void* objectValue) {
    if (!accessor->Get(slot, Storage(), indexValue, objectValue, iteratorState.Object()))
        return false;
    HoldStorage();
    return true;
}

void PropertyExpression::CheckForInterruption() {
    try {
        Check_For_Inspector_Interruption();
    } catch (...) {
        // The run loop's operand wrapper stops the parameter as the exception passes.
        step = nullptr;
        ClearValue();
        throw;
    }
}

PropertyExpression::Step PropertyExpression::AfterParameter() const {
    return accessor->HasGetter(PropertyAccessor::finalFirst) ? &PropertyExpression::TryFirstFinal
                                                             : nullptr;
}

Expression::Error PropertyExpression::TryFirstInitial(TentativeValue&) {
    mark = arena->Top();
    step = Call(PropertyAccessor::initialFirst, nullptr, nullptr)
               ? &PropertyExpression::TryNextInitial
               : &PropertyExpression::TryFirstMiddle;
    return noError;
}

Expression::Error PropertyExpression::TryNextInitial(TentativeValue&) {
    if (Call(PropertyAccessor::initialNext, nullptr, nullptr))
        CheckForInterruption();
    else
        step = &PropertyExpression::TryFirstMiddle;
    return noError;
}

Expression::Error PropertyExpression::TryFirstMiddle(TentativeValue& parameter) {
    const Error error = parameter.GetFirst(recording);
    if (error != noError) return error;
    return TryRelativeFirst(parameter);
}

Expression::Error PropertyExpression::TryRelativeFirst(TentativeValue& parameter) {
    while (parameter.HasValue()) {
        mark = arena->Top();
        if (Call(PropertyAccessor::relativeFirst, parameter.Value(), object->Value())) {
            step = &PropertyExpression::TryNextMiddle;
            return noError;
        }
        const Error error = parameter.GetNext(recording);
        if (error != noError) return error;
    }
    step = AfterParameter();
    return noError;
}

Expression::Error PropertyExpression::TryNextMiddle(TentativeValue& parameter) {
    if (accessor->iterated &&
        Call(PropertyAccessor::relativeNext, parameter.Value(), object->Value())) {
        CheckForInterruption();
        return noError;
    }
    const Error error = parameter.GetNext(recording);
    if (error != noError) return error;
    return TryRelativeFirst(parameter);
}

Expression::Error PropertyExpression::TryFirstFinal(TentativeValue&) {
    mark = arena->Top();
    step = Call(PropertyAccessor::finalFirst, nullptr, nullptr) ? &PropertyExpression::TryNextFinal
                                                                : nullptr;
    return noError;
}

Expression::Error PropertyExpression::TryNextFinal(TentativeValue&) {
    if (Call(PropertyAccessor::finalNext, nullptr, nullptr))
        CheckForInterruption();
    else
        step = nullptr;
    return noError;
}

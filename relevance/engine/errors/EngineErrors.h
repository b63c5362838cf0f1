// The engine's own small failures: a replayed evaluation that takes other branches than it
// recorded, a global dependency given no room, no engine context, a singular expression with no
// value or with more than one, and an expression nested deeper than the engine walks.
//
// Each class has its destructor in EngineErrors.cpp, where its exception copier is registered:
// any program that throws one of them links that file, and with it the copier.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"

// Replaying a fingerprint met other branch decisions than were recorded, or more than 32.
class EvaluationPathsDontMatch : public DebuggableException {
public:
    EvaluationPathsDontMatch() = default;
    EvaluationPathsDontMatch(const EvaluationPathsDontMatch&) = default;
    ~EvaluationPathsDontMatch() override;
};

// A global dependency was registered into a null block or one of fewer than 16 bytes.
class GlobalDependencyRegistrationBlockTooSmall : public DebuggableException {
public:
    GlobalDependencyRegistrationBlockTooSmall() = default;
    GlobalDependencyRegistrationBlockTooSmall(const GlobalDependencyRegistrationBlockTooSmall&) =
        default;
    ~GlobalDependencyRegistrationBlockTooSmall() override;
};

// No engine context can be found (cannot happen while the global engine context exists).
class NoEngineContext : public DebuggableException {
public:
    NoEngineContext() = default;
    NoEngineContext(const NoEngineContext&) = default;
    ~NoEngineContext() override;
};

// A singular expression has no value.
class ArgumentDoesNotExist : public DebuggableException {
public:
    ArgumentDoesNotExist() = default;
    ArgumentDoesNotExist(const ArgumentDoesNotExist&) = default;
    ~ArgumentDoesNotExist() override;
};

// A singular expression has a second value.
class ArgumentNotUnique : public DebuggableException {
public:
    ArgumentNotUnique() = default;
    ArgumentNotUnique(const ArgumentNotUnique&) = default;
    ~ArgumentNotUnique() override;
};

// An expression nests its operands deeper than the engine's limit (GuardAutomaton), which keeps
// every walk over the tree well inside the stack of the thread that evaluates it.
class ExpressionTooDeeplyNested : public DebuggableException {
public:
    ExpressionTooDeeplyNested() = default;
    ExpressionTooDeeplyNested(const ExpressionTooDeeplyNested&) = default;
    ~ExpressionTooDeeplyNested() override;
};

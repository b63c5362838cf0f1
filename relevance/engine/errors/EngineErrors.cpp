// The engine errors' destructors, which anchor each class's virtual table here, and the
// registration of their exception copiers.
#include "relevance/engine/errors/EngineErrors.h"

#include "relevance/engine/errors/ExceptionCopierRegistrations.h"

namespace {
const ExceptionCopierRegistrations<
    EvaluationPathsDontMatch, GlobalDependencyRegistrationBlockTooSmall, NoEngineContext,
    ArgumentDoesNotExist, ArgumentNotUnique, ExpressionTooDeeplyNested>
    copiers;
} // namespace

EvaluationPathsDontMatch::~EvaluationPathsDontMatch() = default;
GlobalDependencyRegistrationBlockTooSmall::~GlobalDependencyRegistrationBlockTooSmall() = default;
NoEngineContext::~NoEngineContext() = default;
ArgumentDoesNotExist::~ArgumentDoesNotExist() = default;
ArgumentNotUnique::~ArgumentNotUnique() = default;
ExpressionTooDeeplyNested::~ExpressionTooDeeplyNested() = default;

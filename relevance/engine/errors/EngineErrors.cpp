// The engine errors' destructors, which anchor each class's virtual table here, and the
// registration of their exception copiers.
#include "relevance/engine/errors/EngineErrors.h"

#include "foundation/errors/ExceptionCopier.h"

namespace {
const ExceptionCopierRegistration<EvaluationPathsDontMatch> pathsCopier;
const ExceptionCopierRegistration<GlobalDependencyRegistrationBlockTooSmall> blockCopier;
const ExceptionCopierRegistration<NoEngineContext> noContextCopier;
const ExceptionCopierRegistration<ArgumentDoesNotExist> noArgumentCopier;
const ExceptionCopierRegistration<ArgumentNotUnique> notUniqueCopier;
} // namespace

EvaluationPathsDontMatch::~EvaluationPathsDontMatch() = default;
GlobalDependencyRegistrationBlockTooSmall::~GlobalDependencyRegistrationBlockTooSmall() = default;
NoEngineContext::~NoEngineContext() = default;
ArgumentDoesNotExist::~ArgumentDoesNotExist() = default;
ArgumentNotUnique::~ArgumentNotUnique() = default;

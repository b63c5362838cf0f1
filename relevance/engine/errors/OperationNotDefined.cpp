// OperationNotDefined keeps its own copy of the operation's name, so that a copy taken by the
// exception copier (registered here) can be rethrown later, on any thread, with the name intact.
#include "relevance/engine/errors/OperationNotDefined.h"

#include "foundation/text/errors/ExceptionCopier.h"

namespace {
const ExceptionCopierRegistration<OperationNotDefined> copier;
} // namespace

OperationNotDefined::OperationNotDefined(ConstData operationName) : name(operationName) {}

OperationNotDefined::~OperationNotDefined() = default;

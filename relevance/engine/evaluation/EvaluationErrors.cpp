// The evaluation interface's own failures and their exception copiers.
#include "relevance/engine/evaluation/ExpressionNotBound.h"

#include "relevance/engine/errors/ExceptionCopierRegistrations.h"
#include "relevance/engine/evaluation/UnknownTypeName.h"

ExpressionNotBound::~ExpressionNotBound() = default;
UnknownTypeName::~UnknownTypeName() = default;

namespace {
const ExceptionCopierRegistrations<ExpressionNotBound, UnknownTypeName> copiers;
}

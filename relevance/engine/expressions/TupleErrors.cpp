// The destructors of the tuple binding failures, which anchor their virtual tables here, and the
// registration of their exception copiers.
#include "relevance/engine/expressions/TupleErrors.h"

#include "relevance/engine/errors/ExceptionCopierRegistrations.h"

namespace {
const ExceptionCopierRegistrations<TupleIndexNotAnIntegerLiteral, TupleIndexOutOfRange> copiers;
} // namespace

TupleIndexNotAnIntegerLiteral::~TupleIndexNotAnIntegerLiteral() = default;
TupleIndexOutOfRange::~TupleIndexOutOfRange() = default;

// The type name errors' destructors, which anchor their virtual tables here, and their copiers.
#include "relevance/engine/registry/TypeNameErrors.h"

#include "foundation/text/errors/ExceptionCopier.h"

namespace {
const ExceptionCopierRegistration<MismatchedParentheses> mismatchedCopier;
const ExceptionCopierRegistration<BadStructuredTypeName> badStructuredCopier;
const ExceptionCopierRegistration<BadTypeList> badListCopier;
} // namespace

MismatchedParentheses::~MismatchedParentheses() = default;
BadStructuredTypeName::~BadStructuredTypeName() = default;
BadTypeList::~BadTypeList() = default;

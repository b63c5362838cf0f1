// UserDefinedInspectionError keeps its own copy of the message; its exception copier is
// registered here.
#include "relevance/engine/errors/UserDefinedInspectionError.h"

#include "foundation/errors/ExceptionCopier.h"

namespace {
const ExceptionCopierRegistration<UserDefinedInspectionError> copier;
} // namespace

UserDefinedInspectionError::UserDefinedInspectionError(ConstData message) : message(message) {}

UserDefinedInspectionError::~UserDefinedInspectionError() = default;

// The binding errors' destructors, which anchor each class's virtual table here, and the
// registration of their exception copiers.
#include "relevance/engine/errors/BindingErrors.h"

#include "foundation/errors/ExceptionCopier.h"

namespace {
const ExceptionCopierRegistration<BooleanExpressionRequired> booleanRequiredCopier;
const ExceptionCopierRegistration<SingularExpressionRequired> singularRequiredCopier;
const ExceptionCopierRegistration<IncompatibleTypes> incompatibleTypesCopier;
const ExceptionCopierRegistration<ItUsedWithoutWhose> itWithoutWhoseCopier;
const ExceptionCopierRegistration<ConversionHasWrongType> wrongConversionCopier;
} // namespace

BooleanExpressionRequired::~BooleanExpressionRequired() = default;
SingularExpressionRequired::~SingularExpressionRequired() = default;
IncompatibleTypes::~IncompatibleTypes() = default;
ItUsedWithoutWhose::~ItUsedWithoutWhose() = default;
ConversionHasWrongType::~ConversionHasWrongType() = default;

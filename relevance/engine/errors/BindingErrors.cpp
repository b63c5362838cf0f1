// The binding errors' destructors, which anchor each class's virtual table here, and the
// registration of their exception copiers.
#include "relevance/engine/errors/BindingErrors.h"

#include "relevance/engine/errors/ExceptionCopierRegistrations.h"

namespace {
const ExceptionCopierRegistrations<BooleanExpressionRequired, SingularExpressionRequired,
                                   IncompatibleTypes, ItUsedWithoutWhose, ConversionHasWrongType>
    copiers;
} // namespace

BooleanExpressionRequired::~BooleanExpressionRequired() = default;
SingularExpressionRequired::~SingularExpressionRequired() = default;
IncompatibleTypes::~IncompatibleTypes() = default;
ItUsedWithoutWhose::~ItUsedWithoutWhose() = default;
ConversionHasWrongType::~ConversionHasWrongType() = default;

// The destructors of the evaluation's own exception classes, which anchor their virtual tables
// here, and the registration of their exception copiers.
#include "relevance/engine/errors/ExceptionCopierRegistrations.h"
#include "relevance/engine/expressions/InspectorInterruption.h"
#include "relevance/engine/expressions/ValueNotConverted.h"

namespace {
const ExceptionCopierRegistrations<InspectorInterruption, ValueNotConverted> copiers;
} // namespace

InspectorInterruption::~InspectorInterruption() = default;
ValueNotConverted::~ValueNotConverted() = default;

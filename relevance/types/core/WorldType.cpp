// The world type's registration: the only registration of this file.
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/types/core/World.h"

namespace {

const Type<world, FingerprintingChoice::notFingerprinted> worldType;

} // namespace

// The registry errors' destructors, which anchor their virtual tables here, and their copiers.
#include "relevance/engine/registry/RegistryErrors.h"

#include "foundation/text/errors/ExceptionCopier.h"

namespace {
const ExceptionCopierRegistration<StaleTypeBinding> staleCopier;
const ExceptionCopierRegistration<TypeRegistryLinkNotAllowed> notAllowedCopier;
} // namespace

StaleTypeBinding::~StaleTypeBinding() = default;
TypeRegistryLinkNotAllowed::~TypeRegistryLinkNotAllowed() = default;

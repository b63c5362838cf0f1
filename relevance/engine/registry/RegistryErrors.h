// The type registry's own failures around relinking, which replaces every linked type.
//
// StaleTypeBinding: something bound against the types of an earlier link asked to use them
// after the registry relinked and freed them (TypeRegistry::CheckGeneration).
// TypeRegistryLinkNotAllowed: a thread other than the engine context's owner needed the registry
// linked (it was unvalidated, or the blacklist was being set). Only the owner thread links, so
// that no evaluation on another thread has its types freed underneath it; the host validates
// the registry on its main thread before any worker evaluates.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"

class StaleTypeBinding : public DebuggableException {
public:
    StaleTypeBinding() = default;
    StaleTypeBinding(const StaleTypeBinding&) = default;
    ~StaleTypeBinding() override;
};

class TypeRegistryLinkNotAllowed : public DebuggableException {
public:
    TypeRegistryLinkNotAllowed() = default;
    TypeRegistryLinkNotAllowed(const TypeRegistryLinkNotAllowed&) = default;
    ~TypeRegistryLinkNotAllowed() override;
};

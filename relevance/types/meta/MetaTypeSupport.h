// What the meta types share: the registry they read (the current engine context's, linked
// first when needed), names of registration records as byte views, the lookup of a type by a
// registered name, and the assembly of their text forms in the evaluation's inspector memory.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "relevance/engine/registry/InspectorString.h"
#include "relevance/engine/registry/RegistrationList.h"

#include <initializer_list>

class GuardType;
class TypeRegistry;

// The registry of the calling thread's engine context, linked first when it is not.
TypeRegistry& CurrentTypeRegistry();

// The parent registry's list of records whose walk follows the current registry's. This
// engine's registries have no parent registry, so there is none: the walks cover the current
// registry alone.
template <class R>
const RegistrationList<R>* ParentRegistrationList() {
    return nullptr;
}

// A record's NUL-terminated name as bytes (null is the empty name).
inline ConstData NameBytes(const char* name) {
    return ConstData(ConstCString(name));
}

// The type of `name` in the current registry, structured tuple names included; null for a name
// that names no type (also a malformed structured name). The empty name is the world type's.
const GuardType* FindTypeNamed(ConstData name);
// The same, throwing NoSuchObject for a name that names no type.
const GuardType& TypeNamed(ConstData name);
// The same, except that the empty name, which a registration gives for "none", throws
// NoSuchObject.
const GuardType& RegisteredTypeNamed(const char* name);

// The pieces joined into one relevance string: sized exactly, assembled in the evaluation's
// inspector memory and made a string with AsInspectorString.
inspector_string JoinInInspectorMemory(std::initializer_list<ConstData> pieces);

// TaggedTypeDefinition: the object behind a tagged type, a structured type name with a tag
// before its parenthesis ("x( integer )"). The tagged type is named tag + base name, takes the
// base's value size, destroy and fingerprint functions and members, and has the base as parent,
// so it answers every lookup that its base answers.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "relevance/engine/registry/GuardType.h"

#include <string>

class TaggedTypeDefinition {
public:
    TaggedTypeDefinition(const GuardType& base, ConstData tag);
    TaggedTypeDefinition(const TaggedTypeDefinition&) = delete;
    TaggedTypeDefinition& operator=(const TaggedTypeDefinition&) = delete;

    GuardType& Type() { return type; }
    const GuardType& Type() const { return type; }

private:
    std::string name;
    GuardType type;
};

// Tagged types: a name of their own over a base type they inherit everything from.
#include "relevance/engine/registry/TaggedTypeDefinition.h"

namespace {

std::string TaggedName(ConstData tag, const GuardType& base) {
    std::string name(reinterpret_cast<const char*>(tag.begin()), tag.Size());
    name += base.Name();
    return name;
}

} // namespace

TaggedTypeDefinition::TaggedTypeDefinition(const GuardType& base, ConstData tag)
    : name(TaggedName(tag, base)),
      type(name.c_str(), base.Name(), base.ValueSize(), base.Destructor(), base.Fingerprint()) {
    type.SetParent(&base);
    type.SetTupleMembers(base.FirstMemberType(), base.RestType());
}

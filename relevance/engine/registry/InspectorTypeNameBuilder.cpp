// Writing structured type names.
#include "relevance/engine/registry/InspectorTypeNameBuilder.h"

#include "relevance/engine/registry/TypeNameErrors.h"

#include <initializer_list>

namespace {

std::string TupleName(std::initializer_list<const char*> members) {
    InspectorTypeNameBuilder builder;
    builder.StartStructuredType(ConstData());
    for (const char* member : members)
        builder.AddType(ConstCString(member));
    builder.EndStructuredType();
    return builder.Text();
}

} // namespace

void InspectorTypeNameBuilder::Clear() {
    text.clear();
    depth = 0;
}

void InspectorTypeNameBuilder::AddType(ConstData name) {
    if (!text.empty() && text.back() != ' ') text += ", ";
    text.append(reinterpret_cast<const char*>(name.begin()), name.Size());
}

void InspectorTypeNameBuilder::StartStructuredType(ConstData tag) {
    AddType(tag);
    text += "( ";
    ++depth;
}

void InspectorTypeNameBuilder::EndStructuredType() {
    if (depth == 0) throw MismatchedParentheses();
    --depth;
    text += " )";
}

const std::string MakeTupleTypeName(const char* first, const char* second) {
    return TupleName({first, second});
}

const std::string MakeTupleTypeName(const char* first, const char* second, const char* third) {
    return TupleName({first, second, third});
}

const std::string MakeTupleTypeName(const char* first, const char* second, const char* third,
                                    const char* fourth) {
    return TupleName({first, second, third, fourth});
}

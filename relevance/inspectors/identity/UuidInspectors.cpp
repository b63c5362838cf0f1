// The uuid vocabulary: the world's "uuid" of a text or a byte string, the type, its casts, the
// comparable bundle, and the comparisons with a string on either side.
#include "relevance/engine/templates/CastRegistration.h"
#include "relevance/engine/templates/ComparableInspectorRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/RelationRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/inspectors/identity/Uuid.h"

namespace {

// Makes uuids available to relevance expressions through constant objects at namespace scope,
// whose construction does the registering. The objects take pointers to plain functions, some of
// them small wrappers here, and the parsing and printing itself stays in Uuid.cpp.
uuid uuidOfWorld(const inspector_string& text) {
    return StringAsUuid(text);
}

uuid uuidOfWorldBinaryString(const binary_string& bytes) {
    return BinaryStringAsUuid(bytes);
}

// UuidAsString is overloaded; this wrapper gives the cast a single function to point to.
inspector_string AsString(const uuid& u) {
    return UuidAsString(u);
}

// Fits the casts and comparisons below because their results follow from the operands alone.
constexpr FingerprintFunction pure = DependsOnlyOnParameters;

// Both properties carry the same name and differ in the parameter type, which separates text to be
// parsed from 16 raw bytes.
const Prop ofText("uuid", "uuids", &uuidOfWorld);
const Prop ofBytes("uuid", "uuids", &uuidOfWorldBinaryString);
const Type<uuid, FingerprintingChoice::notFingerprinted> uuidType;
const Cast<uuid, inspector_string> asString("string", &AsString, pure);
const Cast<uuid, inspector_string> asHexadecimal("hexadecimal", &UuidAsHexadecimal, pure);
const Cast<uuid, binary_string> asBinaryString("binary_string", &UuidAsBinaryString, pure);
const ComparableInspectorRegistration<uuid> comparable(pure);
// The operand order is part of the type, so each comparison is registered twice, once with the
// string on the right and once on the left.
const RelationEqual<uuid, inspector_string> equalString(pure);
const RelationLessOrEqual<uuid, inspector_string> lessOrEqualString(pure);
const RelationLess<uuid, inspector_string> lessString(pure);
const RelationEqual<inspector_string, uuid> stringEqual(pure);
const RelationLessOrEqual<inspector_string, uuid> stringLessOrEqual(pure);
const RelationLess<inspector_string, uuid> stringLess(pure);

} // namespace

// The relevance type "boolean": its world constants "true" and "false", the named property and
// casts that read and print booleans, and boolean equality. The logical operators are not
// inspectors; the expression layer implements them.
#include "relevance/types/core/Boolean.h"

#include "foundation/core/bytes/Ascii.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/templates/CastRegistration.h"
#include "relevance/engine/templates/InspectorTypeInfo.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/RelationRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/types/core/StringFunctions.h"

bool ParseBoolean(ConstData text, bool& value) {
    // The lengths are checked first so that no prefix or padded form can match.
    if (text.Size() == 4 && Ascii::EqualIgnoringCase(text, ConstData("true"))) {
        value = true;
        return true;
    }
    if (text.Size() == 5 && Ascii::EqualIgnoringCase(text, ConstData("false"))) {
        value = false;
        return true;
    }
    return false;
}

bool boolean_of(InspectorResult<boolean> result, const inspector_string& text) {
    bool value = false;
    if (!ParseBoolean(text.Bytes(), value)) return false;
    result.Construct(value);
    return true;
}

boolean asBoolean(const inspector_string& text) {
    bool value = false;
    if (!ParseBoolean(text.Bytes(), value)) throw NoSuchObject();
    return boolean(value);
}

inspector_string asString(const boolean& value) {
    return ASCIIToInspectorString(ConstData(value ? "True" : "False"));
}

boolean booleanAsBoolean(const boolean& value) {
    return value;
}

boolean true_of() {
    return boolean(true);
}

boolean false_of() {
    return boolean(false);
}

boolean operator==(const boolean& a, const boolean& b) {
    return boolean(a.Byte() == b.Byte());
}

Fingerprinter& operator<<(Fingerprinter& fingerprinter, const boolean& value) {
    const std::uint8_t byte = value.Byte();
    FingerprintBytewise(fingerprinter, byte);
    return fingerprinter;
}

namespace {

using BooleanCast = boolean (*)(const inspector_string&);
using BooleanText = inspector_string (*)(const boolean&);

const Type<boolean, FingerprintingChoice::fingerprinted> booleanType;
const GlobalProperty<boolean> trueConstant("true", "trues", &true_of, DependsOnlyOnParameters);
const GlobalProperty<boolean> falseConstant("false", "falses", &false_of, DependsOnlyOnParameters);
const NamedGlobalProperty<boolean> booleanOfText("boolean", "booleans", &boolean_of,
                                                 DependsOnlyOnParameters);
const Cast<inspector_string, boolean> stringAsBoolean("boolean", BooleanCast(&asBoolean),
                                                      DependsOnlyOnParameters);
const Cast<boolean, inspector_string> booleanAsString("string", BooleanText(&asString),
                                                      DependsOnlyOnParameters);
const Cast<boolean, boolean> booleanAsItself("boolean", &booleanAsBoolean, DependsOnlyOnParameters);
const RelationEqual<boolean, boolean> booleanEqual(DependsOnlyOnParameters);

} // namespace

// The relevance type "undefined" and the world properties that yield nothing ("null" and
// "nil", with the plurals "nothing" and "nothings" as registered) or raise a user-defined error
// ("error").
#include "relevance/engine/errors/UserDefinedInspectionError.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/templates/CastRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/types/core/Undefined.h"

undefined NoResults() {
    throw NoSuchObject();
}

undefined MakeError(const inspector_string& text) {
    throw UserDefinedInspectionError(AsConstData(text));
}

inspector_string AsString(const undefined&) {
    throw NoSuchObject();
}

ConstData AsConstData(const inspector_string& text) {
    return text.Bytes();
}

namespace {

using UndefinedText = inspector_string (*)(const undefined&);

const Type<undefined, FingerprintingChoice::notFingerprinted> undefinedType;
// "nothing" is the plural of "null" and "nothings" that of "nil", as the language has them.
const GlobalProperty<undefined> null("null", "nothing", &NoResults, DependsOnlyOnParameters);
const GlobalProperty<undefined> nil("nil", "nothings", &NoResults, DependsOnlyOnParameters);
const NamedGlobalProperty<undefined> error("error", "errors", &MakeError, DependsOnlyOnParameters);
const Cast<undefined, inspector_string> undefinedAsString("string", UndefinedText(&AsString),
                                                          DependsOnlyOnParameters);

} // namespace

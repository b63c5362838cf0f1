// The relevance type "version": the four revisions, the named world property "version", the
// comparisons and aggregates of the comparable bundle, the comparisons with a string on either
// side, the casts to and from strings, and "pad". Every result depends only on its operands.
#include "relevance/engine/templates/CastRegistration.h"
#include "relevance/engine/templates/ComparableInspectorRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/RelationRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/types/version/InspectorVersion.h"

namespace {

using Revision = integer (*)(const inspector_version&);
using FromString = inspector_version (*)(const inspector_string&);
using ToString = inspector_string (*)(const inspector_version&);
using Copy = inspector_version (*)(const inspector_version&);
// Handed to the properties, relations and casts below, but not to the type. The constants do their
// work in their constructors; no code here refers to them afterwards.
constexpr FingerprintFunction pure = DependsOnlyOnParameters;

// Throws for a version that is not dotted, such as "7b", even though the text begins with a
// number.
const Property<inspector_version, integer> majorRevision("major revision", "major revisions",
                                                         Revision(&major_rev_of), pure);
const Property<inspector_version, integer> minorRevision("minor revision", "minor revisions",
                                                         Revision(&minor_rev_of), pure);
// A part that was not given is no error: the patch revision of "1.2" is 0.
const Property<inspector_version, integer> patchRevision("patch revision", "patch revisions",
                                                         Revision(&patch_rev_of), pure);
const Property<inspector_version, integer> buildRevision("build revision", "build revisions",
                                                         Revision(&build_rev_of), pure);
// The fingerprinted choice goes with the Fingerprinter operator declared in InspectorVersion.h.
const Type<inspector_version, FingerprintingChoice::fingerprinted> versionType;
const NamedGlobalProperty<inspector_version> versionOfText("version", "versions",
                                                           FromString(&version_of), pure);
// "=", "<", "<=", "unique values" with "version with multiplicity", "minimum", "maximum" and
// "extrema".
const ComparableInspectorRegistration<inspector_version> comparable(pure);
// The string is parsed into a version before comparing, so version "1.2" equals the string
// "1.2.3". These operators live in UnixPlatform, which argument-dependent lookup searches because
// the base class of inspector_version is there.
const RelationEqual<inspector_version, inspector_string> equalString(pure);
const RelationLess<inspector_version, inspector_string> lessString(pure);
const RelationLessOrEqual<inspector_version, inspector_string> lessOrEqualString(pure);
// The string-first forms have operators of their own, which keep the operand order; swapping the
// operands of "<" would reverse its meaning.
const RelationEqual<inspector_string, inspector_version> stringEqual(pure);
const RelationLess<inspector_string, inspector_version> stringLess(pure);
const RelationLessOrEqual<inspector_string, inspector_version> stringLessOrEqual(pure);
// The pointer type names the exact signature, so taking the address still works when other
// AsString overloads are in scope.
const Cast<inspector_version, inspector_string> asString("string", ToString(&AsString), pure);
// Text that is not dotted still casts: "7b" becomes an invalid version that keeps its text.
const Cast<inspector_string, inspector_version> asVersion("version", FromString(&AsVersion), pure);
// The copy keeps the text as well as the parts, so "01,2" stays "01,2".
const Cast<inspector_version, inspector_version> versionAsVersion("version",
                                                                  Copy(&VersionAsVersion), pure);
const Property<inspector_version, inspector_version> pad("pad", "pads", Copy(&pad_of), pure);

} // namespace

// The relevance type "ip version": the world values "ipv4", "ipv6" and "any ip version", "ip
// version" followed by a number, equality and the cast to "string".
#include "relevance/engine/templates/CastRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/RelationRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/types/address/IPVersion.h"

namespace {

using Version = ip_version;

const Type<Version, FingerprintingChoice::notFingerprinted> ipVersionType;
const GlobalProperty<Version> ipv4("ipv4", "ipv4s", &getIPVersionOutaTemplate<Version::ipv4>);
const GlobalProperty<Version> ipv6("ipv6", "ipv6s", &getIPVersionOutaTemplate<Version::ipv6>);
const GlobalProperty<Version> any("any ip version", "any ip versions",
                                  &getIPVersionOutaTemplate<Version::anyIPVersion>);
const NumberedGlobalProperty<Version> byNumber("ip version", "ip versions",
                                               &getIPVersionFromNumber);
const RelationEqual<Version, Version> equal(DependsOnlyOnParameters);
const Cast<Version, inspector_string> asString("string", &IPVersionAsString,
                                               DependsOnlyOnParameters);

} // namespace

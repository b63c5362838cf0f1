// The relevance vocabulary of the SVR4 package database: the types "pkgdb", "pkginfo" and
// "patch", the world property "pkgdb", the packages, values, parameters, patch ids and patches,
// and the cache-clearing callback of the package cache. Registered in this order at static
// initialisation, withdrawn in reverse order at exit.
#include "relevance/engine/registry/InspectorCacheRegistry.h"
#include "relevance/engine/templates/CastRegistration.h"
#include "relevance/engine/templates/IteratedPropertyRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/inspectors/svr4/PackageInspectors.h"

namespace {

using Text = inspector_string;
constexpr FingerprintFunction parameters = &DependsOnlyOnParameters;

const Type<packagedb, FingerprintingChoice::fingerprinted> packagedbType;
const Type<packageinfo, FingerprintingChoice::notFingerprinted> packageinfoType;
const Type<patch, FingerprintingChoice::notFingerprinted> patchType;

const GlobalProperty<packagedb> pkgdb("pkgdb", "pkgdbs", &packagedb_of_world, UnknownDependency);
const Cast<packageinfo, Text> pkginfoAsString("string", &AsString, UnknownDependency);
const IteratedProperty<packageinfo_iterator, packagedb, packageinfo> pkginfos("pkginfo",
                                                                              "pkginfos");
const NamedProperty<packagedb, packageinfo> pkginfoByName("pkginfo", "pkginfos",
                                                          &package_of_packagedb, parameters);
const IteratedProperty<patch_id_of_db_iterator, packagedb, Text> dbPatchIds("patch id", "patch ids",
                                                                            parameters);
const NamedProperty<packagedb, Text> dbPatchIdByName("patch id", "patch ids",
                                                     &patch_id_of_packagedb, parameters);
const NamedProperty<packageinfo, Text> param("param", "params", &param_of_packageinfo, parameters);
const Property<packageinfo, Text> pkginst("pkginst", "pkginsts", &pkginst_of_packageinfo,
                                          parameters);
const Property<packageinfo, Text> name("name", "names", &name_of_packageinfo, parameters);
const Property<packageinfo, Text> arch("arch", "archs", &arch_of_packageinfo, parameters);
const Property<packageinfo, Text> version("version", "versions", &version_of_packageinfo,
                                          parameters);
const Property<packageinfo, Text> vendor("vendor", "vendors", &vendor_of_packageinfo, parameters);
const Property<packageinfo, Text> category("category", "categories", &catg_of_packageinfo,
                                           parameters);
const IteratedProperty<patch_id_iterator, packageinfo, Text> patchIds("patch id", "patch ids",
                                                                      parameters);
const NamedProperty<packageinfo, Text> patchIdByName("patch id", "patch ids",
                                                     &patch_id_of_packageinfo, parameters);
const IteratedProperty<patch_of_db_iterator, packagedb, patch> dbPatches("patch", "patches",
                                                                         parameters);
const NamedProperty<packagedb, patch> dbPatchByName("patch", "patches", &patch_of_packagedb,
                                                    parameters);
const IteratedProperty<patch_iterator, packageinfo, patch> patches("patch", "patches", parameters);
const NamedProperty<packageinfo, patch> patchByName("patch", "patches", &patch_of_packageinfo,
                                                    parameters);
const Property<patch, Text> base("base", "bases", &base_of_patch, parameters);
const IteratedProperty<revision_iterator, patch, Text> revisions("revision", "revisions",
                                                                 parameters);
const NamedProperty<patch, Text> revisionByName("revision", "revisions", &revision_of_patch,
                                                parameters);
const Property<patch, Text> greatestRevision("greatest revision", "greatest revisions",
                                             &greatest_revision_of_patch, parameters);
const Property<patch, Text> leastRevision("least revision", "least revisions",
                                          &least_revision_of_patch, parameters);

CacheRegistrationBlock packageCache(&EnableClearPackageCache, nullptr);

} // namespace

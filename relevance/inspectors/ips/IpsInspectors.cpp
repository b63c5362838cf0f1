// The relevance vocabulary of IPS images and repositories: the types "ips image", "ips repo",
// "ips setting pieces", the FMRI and version types with their relations to strings, "ips
// package" with its lists and properties, "ips version dependency" and "ips authority info".
// Registered in this order at static initialisation, withdrawn in reverse order at exit.
#include "relevance/engine/templates/CastRegistration.h"
#include "relevance/engine/templates/IteratedPropertyRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/RelationRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/inspectors/ips/IpsIterators.h"
#include "relevance/inspectors/ips/IpsRelations.h"
#include "relevance/types/core/Boolean.h"
#include "relevance/types/core/Integer.h"

namespace {

using Text = inspector_string;
// Each type registered in this file passes this choice, so it has a short name here.
constexpr auto notFingerprinted = FingerprintingChoice::notFingerprinted;

// ---- Images, repositories and settings ------------------------------------------------------

ips_image IpsImageOfWorld() {
    // The empty path makes ImageRoot fall back to "/var/pkg" below the platform root. Where that
    // folder or its "pkg5.image" is missing, the constructor throws NoSuchObject and no image
    // value comes into being.
    return ips_image(ConstData());
}

// Unlike the image, a repository has no default place: RepositoryRoot answers an empty path with
// NoSuchObject. The path may name the repository itself or the folder that holds its "repo"
// sub-folder.
ips_repo IpsImageOfWorldAtRepo(const inspector_string& path) {
    return ips_repo(path.Bytes());
}

// Objects in one source file are constructed in the order of their definitions and destroyed in
// reverse. Keep a new type above the phrases that use it, so that it is registered before them and
// withdrawn after them.
const Type<ips_image, notFingerprinted> duImageInfoType;
const Type<ips_repo, notFingerprinted> duRepoInfoType;
const Type<ips_setting_pieces, notFingerprinted> duSettingPiecesType;

const PropertyOfWorld<ips_image> duIpsImageOfWorld("ips image", "ips images", &IpsImageOfWorld);
const PropertyByIndexOfWorld<ips_repo, Text> duIpsImageOfWorldAtRepo("ips repo", "ips repos",
                                                                     &IpsImageOfWorldAtRepo);
// The field stays an empty string when the settings file has no "version" under "[CONFIGURATION]",
// and this getter turns empty into no value. The question fails rather than answering with an
// empty text.
const Prop duConfigVersionOfIpsImage("configuration version", "configuration versions",
                                     &IH_NEStrPropOf<ips_image, &ips_image::ConfigurationVersion>);
// The accessor is declared in ips_image_data, but a pointer to it can be applied to either derived
// type. The phrase still has to be registered once for each type, because T selects the type of
// object asked.
const Prop duConfigVersionOfIpsRepo("configuration version", "configuration versions",
                                    &IH_NEStrPropOf<ips_repo, &ips_repo::ConfigurationVersion>);
const Prop duImageVersionOfIpsImage("image version", "image versions",
                                    &IH_NEStrPropOf<ips_image, &ips_image::ImageVersion>);

// First and Next of one phrase must come from the same instantiation. Naming the iterator once per
// type keeps the pair together, and T is the only thing that differs between images and
// repositories.
template <class T>
using OrderedCatalogs = ips_string_collection_iterator<T, &ips_image_data::OrderedPublishers>;
const IteratedPropertyOfObject<OrderedCatalogs<ips_image>, Text, ips_image>
    duOrderedCatalogsOfImage("ordered catalog", "ordered catalogs",
                             &OrderedCatalogs<ips_image>::First, &OrderedCatalogs<ips_image>::Next);
// Map fills this one collection from "publisher-search-order" under "[property]" and from "prefix"
// under "[publisher]". The phrase therefore reads the same field for both types, whichever of the
// two settings the file holds.
const IteratedPropertyOfObject<OrderedCatalogs<ips_repo>, Text, ips_repo>
    duOrderedCatalogsOfRepo("ordered catalog", "ordered catalogs",
                            &OrderedCatalogs<ips_repo>::First, &OrderedCatalogs<ips_repo>::Next);
// This is "version" under "[repository]". The one under "[CONFIGURATION]" is a separate field,
// reached through "configuration version", and the two can differ.
const Prop duVersionOfIpsRepo("version", "versions",
                              &IH_NEStrPropOf<ips_repo, &ips_repo::RepoVersion>);
const Prop duDesriptionOfIpsRepo("description", "descriptions",
                                 &IH_NEStrPropOf<ips_repo, &ips_repo::RepoDescription>);
const Prop duNameOfIpsRepo("name", "names", &IH_NEStrPropOf<ips_repo, &ips_repo::RepoName>);

// The filter is a template argument, so each choice is an iterator type with its own First and
// Next. All of them walk the same parsed list, and asking for facets after settings does not read
// the file again.
template <SectionOfSettingsFilters F>
using ImageSettings = ips_settings_pieces_iterator<ips_image, &ips_image_data::FileVariables, F>;
template <SectionOfSettingsFilters F>
using ImageSettingsProperty =
    IteratedPropertyOfObject<ImageSettings<F>, ips_setting_pieces, ips_image>;
// The unfiltered list also shows settings that Map ignores, such as those of sections it does not
// know. The next three phrases narrow the same list by section.
const ImageSettingsProperty<allSections> duSettingsOfIpsImage("setting", "settings",
                                                              &ImageSettings<allSections>::First,
                                                              &ImageSettings<allSections>::Next);
const ImageSettingsProperty<facetSection> duFacetsOfIpsImage("facet", "facets",
                                                             &ImageSettings<facetSection>::First,
                                                             &ImageSettings<facetSection>::Next);
const ImageSettingsProperty<propertySection>
    duPropertiesOfIpsImage("property", "properties", &ImageSettings<propertySection>::First,
                           &ImageSettings<propertySection>::Next);
const ImageSettingsProperty<variantSection>
    duVariantsOfIpsImage("variant", "variants", &ImageSettings<variantSection>::First,
                         &ImageSettings<variantSection>::Next);

using Pieces = ips_setting_pieces;
const Prop duFullSetting("fullsetting", "fullsettings",
                         &IH_NEStrPropOf<Pieces, &Pieces::FullSetting>);
const Prop duSettingName("name", "names", &IH_NEStrPropOf<Pieces, &Pieces::SettingName>);
// A setting with an empty value text has no "value", though it remains in the list and its other
// texts can still answer. Test for existence before comparing such a value.
const Prop duSettingValue("value", "values", &IH_NEStrPropOf<Pieces, &Pieces::SettingValue>);
const Prop duSettingSection("section", "sections", &IH_NEStrPropOf<Pieces, &Pieces::Section>);
// The cast and "fullsetting" start from the same accessor but differ in two ways. The cast takes
// the bytes as UTF-8 and lets an empty text through, while the property decodes from the local
// character set and gives no value for empty.
const Cast<Pieces, Text> duIpsSettingPieceToString("string",
                                                   &IH_CastString<Pieces, &Pieces::FullSetting>);

// ---- FMRIs and versions ---------------------------------------------------------------------

using Component = ips_ver_part<componentVersionPart>;
using Build = ips_ver_part<buildVersionPart>;
using Branch = ips_ver_part<branchVersionPart>;
using VersionAndTime = ips_fmri_version_and_time;
using ExactFmri = ips_fmri<false>;
using PartialFmri = ips_fmri<true>;

// The three version parts share one template yet are distinct types, so each needs its own type,
// cast and relations. A build part cannot be passed where a component part is expected.
const Type<Component, notFingerprinted> duComponentVersionPart;
const Type<Build, notFingerprinted> duBuildVersionPart;
const Type<Branch, notFingerprinted> duBranchVersionPart;
const Type<VersionAndTime, notFingerprinted> duFmriVersionAndTIme;
// The two FMRI types differ in the template flag. Packages lead to the exact type and dependencies
// to the partial one, so which matching applies is settled by the object an FMRI was taken from.
const Type<ExactFmri, notFingerprinted> duPureFmriExactMatching;
const Type<PartialFmri, notFingerprinted> duPureFmriPartialMatching;

const Cast<Component, Text>
    duCompVerToString("string", &IH_CastString<Component, &Component::ThisVersionStringPart>);
const Cast<Build, Text> duBuldVerToString("string",
                                          &IH_CastString<Build, &Build::ThisVersionStringPart>);
const Cast<Branch, Text> duBrchVerToString("string",
                                           &IH_CastString<Branch, &Branch::ThisVersionStringPart>);
const Cast<VersionAndTime, Text>
    duVerTimeToString("string", &IH_CastString<VersionAndTime, &VersionAndTime::FullVersionString>);

// The eleven FMRI phrases of an object, reached through `Path...` (nothing for an FMRI itself,
// FmriConstRef for a package or a dependency). `Fmri` is the FMRI type reached.
template <class T, class Fmri, auto... Path>
struct FmriPhrases {
    // The accessor goes last, after the path. For an exact FMRI the path is empty and "name" is
    // one call, PackageName; for a package it becomes FmriConstRef followed by PackageName. These
    // texts have a value even when empty, so an empty publisher answers with an empty string.
    template <auto Accessor>
    static constexpr auto utf8 = &IH_StrPropOfCD<T, Path..., Accessor>;
    // Meant for parts an FMRI may lack. The accessor runs even when only existence is asked,
    // because its NoSuchObject is the answer; skipping the call would report a part that is not
    // there.
    template <class R, auto Accessor>
    static constexpr auto optional = &IH_OptPropOf<R, T, Path..., Accessor>;

    // Constructing one FmriPhrases object registers all its members for T, in the order they are
    // declared. A phrase added here therefore appears at once on both FMRI types, packages and
    // dependencies.
    Prop category{"category", "categories", utf8<&Fmri::PackageCategory>};
    Prop name{"name", "names", utf8<&Fmri::PackageName>};
    Prop publisher{"publisher", "publishers", utf8<&Fmri::Publisher>};
    Prop fullName{"full name", "full names", utf8<&Fmri::PackageCategoryAndName>};
    // Gives the typed value rather than a text, so that the relations registered for this type
    // apply to it. "version" and "time stamp" below give the two parts as plain strings.
    Prop versionAndTime{"version with time", "versions with times",
                        &IH_PropOf<VersionAndTime, T, Path..., &Fmri::VersionAndTime>};
    Prop version{"version", "versions", utf8<&Fmri::Version>};
    Prop timeStamp{"time stamp", "time stamps", utf8<&Fmri::TimeStamp>};
    Prop componentVersion{"component version", "component versions",
                          optional<Component, &Fmri::ComponentVersion>};
    Prop buildVersion{"build version", "build versions", optional<Build, &Fmri::BuildVersion>};
    Prop branchVersion{"branch version", "branch versions", optional<Branch, &Fmri::BranchVersion>};
};

// "fmri" of the FMRI types: the text decoded from the local character set.
const Prop duFmriExacTFmri("fmri", "fmris", &IH_StrPropOf<ExactFmri, &ExactFmri::FmriString>);
// "fmri" stays outside the shared set because its getter differs by object: local text for the two
// FMRI types, UTF-8 for a package, and local text with no value when empty for a dependency.
const FmriPhrases<ExactFmri, ExactFmri> duFmriExactPhrases;
const Prop duFmriPartialFmri("fmri", "fmris", &IH_StrPropOf<PartialFmri, &PartialFmri::FmriString>);
const FmriPhrases<PartialFmri, PartialFmri> duFmriPartialPhrases;

// Relations are registered per type, so the exact and the partial FMRI each need a line. A new
// version or FMRI type has a cast to string but no relations until it is added here as well.
const StringRelations<Component> duComponentVersionRelations;
const StringRelations<Build> duBuildVersionRelations;
const StringRelations<Branch> duBranchVersionRelations;
const StringRelations<VersionAndTime> duFmriVersionAndTimeRelations;
const StringRelations<ExactFmri> duFmriExactMatchRelations;
const StringRelations<PartialFmri> duFmriPartialMatchRelations;

// ---- Packages -------------------------------------------------------------------------------

using Package = ips_versioned_package_insp;

const Type<Package, notFingerprinted> duVersionedPackage;
// As a string a package gives only its category and name, without publisher or version. Two
// versions of one package therefore cast to the same text; use "fmri" to tell them apart.
const Cast<Package, Text>
    duVerPkgToFmri("string", IH_CastStringCD<Package, &Package::PackageCategoryAndName>);

// Folder kind and image kind have to match: ips_image_data tags an image's folder with
// imageCatalogFolder and a repository's folders with repositoryCatalogFolder. Its state catalog is
// also built once, with the kind of the first call, so lists over one object should agree on it.
template <CatalogFilterState F>
using ImageList = ips_package_list_iterator<imageCatalogFolder, F, ipsImageKind>;
template <CatalogFilterState F>
using RepoList = ips_package_list_iterator<repositoryCatalogFolder, F, ipsRepositoryKind>;

// A package list of an image or repository, plain and by name.
template <class It, class Image>
struct PackageList {
    // Both members carry the same phrase. The plain one lists all packages the filter admits, and
    // the indexed one takes a string and starts from FirstNamed, so "packages" works with or
    // without a name.
    PackageList(const char* singular, const char* plural)
        : plain(singular, plural, &It::First, &It::Next),
          named(singular, plural, &It::FirstNamed, &It::NextNamed) {}
    IteratedPropertyOfObject<It, Package, Image> plain;
    IteratedPropertyByIndexOfObject<It, Package, Text, Image> named;
};

const PackageList<ImageList<everyVersion>, ips_image> duImagKnownPkgList("package", "packages");
const PackageList<ImageList<installedVersions>, ips_image>
    duImagInstalledPkgList("installed package", "installed packages");
const PackageList<ImageList<earliestVersions>, ips_image> duImagEarliestList("earliest package",
                                                                             "earliest packages");
const PackageList<ImageList<latestVersions>, ips_image> duImagLatestPkgList("latest package",
                                                                            "latest packages");
// The combined condition is a filter value of its own. It is not the "installed package" list
// filtered a second time, so a change to one filter has to be considered for the other.
const PackageList<ImageList<earliestInstalledVersions>, ips_image>
    duImagEarliestInsList("earliest installed package", "earliest installed packages");
const PackageList<ImageList<latestInstalledVersions>, ips_image>
    duImagLatestInsPkgList("latest installed package", "latest installed packages");
// Repositories get the unfiltered, earliest and latest lists. The installed ones are registered
// for images alone, so asking a repository for them is an unknown phrase and not an empty list.
const PackageList<RepoList<everyVersion>, ips_repo> duRepoPkgList("package", "packages");
const PackageList<RepoList<earliestVersions>, ips_repo> duRepoEarliestPkgList("earliest package",
                                                                              "earliest packages");
const PackageList<RepoList<latestVersions>, ips_repo> duRepoLatestPkgList("latest package",
                                                                          "latest packages");

// A flag has a value of true or false whenever its accessor returns, so "installed" answers false
// instead of failing. Opposites such as "known" and "unknown" each read their own accessor;
// neither is derived here by negating the other.
template <auto Flag>
constexpr auto flag = &IH_PropOf<boolean, Package, Flag>;
const Prop duPackageKnown("known", "knowns", flag<&Package::Known>);
const Prop duPackageUnknown("unknown", "unknowns", flag<&Package::Unknown>);
const Prop duPackageInstalled("installed", "installeds", flag<&Package::Installed>);
const Prop duPackageUninstalled("uninstalled", "uninstalleds", flag<&Package::Uninstalled>);
const Prop duPackageUpgradable("upgradable", "upgradables", flag<&Package::Upgradable>);
const Prop duPackageV0("v0", "v0s", flag<&Package::V0>);
const Prop duPackageV1("v1", "v1s", flag<&Package::V1>);
const Prop duPackageObsolete("obsolete", "obsoletes", flag<&Package::Obsolete>);
const Prop duPackageRenamed("renamed", "renameds", flag<&Package::Renamed>);
const Prop duPackageUnsupported("unsupported", "unsupporteds", flag<&Package::Unsupported>);
const Prop duPackageFrozen("frozen", "frozens", flag<&Package::Frozen>);
const Prop duPackageAltSource("alt source", "alt sources", flag<&Package::AltSource>);

// FmriConstRef is the first step and the FMRI accessor the second, called on the reference the
// first returned. The phrases thus read the FMRI held by the package, without building another.
const FmriPhrases<Package, ExactFmri, &Package::FmriConstRef> duPackageFmriPhrases;
// A package's "fmri" is read as UTF-8, like its other texts.
const Prop
    duPackageFmri("fmri", "fmris",
                  IH_StrProp2LevelOf<Package, &Package::FmriConstRef, &ExactFmri::FmriString>);
const Prop duPackageVersionOrdinal("version ordinal", "version ordinals",
                                   &IH_PropOf<integer, Package, &Package::VersionOrdinal>);
const Prop duPackageVersionCount("version count", "version counts",
                                 &IH_PropOf<integer, Package, &Package::VersionCount>);
// Read from the dependency information of the package, whereas "renamed" above asks the package
// itself. The two have different sources and need not agree; the same goes for "obsolete pkg" and
// "obsolete".
const Prop duPkgRenamed("renamed pkg", "renamed pkgs",
                        IH_Prop2LevelOf<boolean, Package, &Package::GetDependencyInfoConstRef,
                                        &ips_version_dependency_info::Renamed>);
const Prop duPkgObsolete("obsolete pkg", "obsolete pkgs",
                         IH_Prop2LevelOf<boolean, Package, &Package::GetDependencyInfoConstRef,
                                         &ips_version_dependency_info::Obsolete>);

// No section filter applies here, because the accessor already picks the list. "variant" and
// "setting" of a package differ only in that accessor, while on an image the same words select
// sections of one settings file.
template <auto Accessor>
using PackageSettings = ips_settings_pieces_iterator<Package, Accessor, allSections>;
const IteratedPropertyOfObject<PackageSettings<&Package::GetDependencyVariants>, Pieces, Package>
    duPkgDependencyVariants("variant", "variants",
                            &PackageSettings<&Package::GetDependencyVariants>::First,
                            &PackageSettings<&Package::GetDependencyVariants>::Next);
const IteratedPropertyOfObject<PackageSettings<&Package::GetSummarySettings>, Pieces, Package>
    duPkgSummarySettings("setting", "settings",
                         &PackageSettings<&Package::GetSummarySettings>::First,
                         &PackageSettings<&Package::GetSummarySettings>::Next);
// An empty summary is still a value here, read as UTF-8. The "description" of a repository behaves
// otherwise: it is decoded from local bytes and has no value when empty.
const Prop duPkgSummary("summary", "summaries",
                        IH_StrProp2LevelOf<Package, &Package::GetSummaryInfoConstRef,
                                           &ips_version_summary_info::Summary>);
const Prop duPkgDescription("description", "descriptions",
                            IH_StrProp2LevelOf<Package, &Package::GetSummaryInfoConstRef,
                                               &ips_version_summary_info::Description>);

// ---- Dependencies ---------------------------------------------------------------------------

using Dependency = ips_single_version_dependency;

const Type<Dependency, notFingerprinted> duTypeSingleVersionDependency;
const Cast<Dependency, Text>
    duIpsSingleVersionDependencyToString("string",
                                         &IH_CastString<Dependency, &Dependency::DependenceString>);

// The dependency kind alone selects First and Next, so a list line below needs only its kind and
// its two names. The names must fit the kind, since nothing checks them against each other.
template <DependencyTypes D>
struct DependencyList : IteratedPropertyOfObject<ips_dependency_iterator<D>, Dependency, Package> {
    DependencyList(const char* singular, const char* plural)
        : IteratedPropertyOfObject<ips_dependency_iterator<D>, Dependency, Package>(
              singular, plural, &ips_dependency_iterator<D>::First,
              &ips_dependency_iterator<D>::Next) {}
};
// The mixed list, where "type" tells one entry from another. Each line after it is fixed to a
// single kind.
const DependencyList<anyDependency> duAnyDependencyPackage("dependency", "dependencies");
const DependencyList<requireDependency> duRequireDependencyPackage("require dependency",
                                                                   "require dependencies");
const DependencyList<optionalDependency> duOptionalDependencyPackage("optional dependency",
                                                                     "optional dependencies");
const DependencyList<excludeDependency> duExcludeDependencyPackage("exclude dependency",
                                                                   "exclude dependencies");
const DependencyList<incorporateDependency>
    duIncorporateDependencyPackage("incorporate dependency", "incorporate dependencies");
const DependencyList<conditionalDependency>
    duConditionalDependencyPackage("conditional dependency", "conditional dependencies");
const DependencyList<groupDependency> duGroupDependencyPackage("group dependency",
                                                               "group dependencies");
const DependencyList<parentDependency> duParentDependencyPackage("parent dependency",
                                                                 "parent dependencies");

// Reads the same text as the cast to string, but decodes it from the local character set and has
// no value when it is empty. The phrases registered below read the parsed FMRI instead.
const Prop duDependencyFmri("fmri", "fmris",
                            &IH_NEStrPropOf<Dependency, &Dependency::DependenceString>);
const Prop duDependencyType("type", "types",
                            &IH_NEStrPropOf<Dependency, &Dependency::DependenceType>);
const FmriPhrases<Dependency, PartialFmri, &Dependency::FmriConstRef> duDependencyPhrases;

// ---- Publishers -----------------------------------------------------------------------------

using Authority = ips_authority_info;
using Authorities = ips_authority_info_iterator<ipsImageKind>;

const Type<Authority, notFingerprinted> duAuthorityInfoType;
// Registered for images only. Map collects authority records from a repository's settings file
// too, but no phrase here leads to them; there the publishers show through "ordered catalog".
const IteratedPropertyOfObject<Authorities, Authority, ips_image>
    duAuthorityInfo("authority", "authorities", &Authorities::First, &Authorities::Next);
const IteratedPropertyByIndexOfObject<Authorities, Authority, Text, ips_image>
    duAuthorityInfoNamed("authority", "authorities", &Authorities::FirstNamed,
                         &Authorities::NextNamed);
// The name comes from the suffix of the section heading under which Map created the record, not
// from a setting inside the section.
const Cast<Authority, Text>
    duIpsAuthorityToString("string", &IH_CastString<Authority, &Authority::NameOfAuthority>);

// Empty becomes no value, so a setting that is missing and one that is present but blank cannot be
// told apart through these phrases.
template <auto Accessor>
constexpr auto text = &IH_NEStrPropOf<Authority, Accessor>;
template <auto Accessor>
using Strings = ips_string_collection_iterator<Authority, Accessor>;
// Wraps a string collection of an authority as a phrase that yields one string per element. An
// accessor that returns a single text belongs with the getter above instead.
template <auto Accessor>
struct AuthorityStrings : IteratedPropertyOfObject<Strings<Accessor>, Text, Authority> {
    AuthorityStrings(const char* singular, const char* plural)
        : IteratedPropertyOfObject<Strings<Accessor>, Text, Authority>(
              singular, plural, &Strings<Accessor>::First, &Strings<Accessor>::Next) {}
};

const Prop duAuthorityName("name", "names", text<&Authority::NameOfAuthority>);
const AuthorityStrings<&Authority::Origins> duAuthorityOrigins("origin", "origins");
const AuthorityStrings<&Authority::ApprovedCaCerts> duAuthorityCaCert("approved ca cert",
                                                                      "approved ca certs");
// The number of seconds is given as text, so a numeric comparison needs a cast first. Odd plurals
// such as this one are part of the vocabulary, and renaming them would break expressions that use
// them.
const Prop duAuthorityRefreshSeconds("repo refresh seconds", "repo refresh secondses",
                                     text<&Authority::RefreshSeconds>);
const Prop duAuthoritySslKey("ssl key", "ssl keys", text<&Authority::SslKey>);
// A boolean getter has a value whenever the accessor returns. An expression therefore cannot see
// from it whether the setting was written in the file.
const Prop duAuthoritySticky("sticky", "stickies",
                             &IH_PropOf<boolean, Authority, &Authority::Sticky>);
const Prop duAuthorityDisabled("disabled", "disableds",
                               &IH_PropOf<boolean, Authority, &Authority::Disabled>);
// The singular phrase already sounds plural, but each value is still one string of the collection.
// The same holds for "mirrors", "proxied urls" and the other such names below.
const AuthorityStrings<&Authority::IntermediateCerts>
    duAuthorityIntermediateCerts("intermediate certs", "intermediate certss");
// Read through another accessor than "name", so the two may differ. "name" is also the text that
// the cast to string gives.
const Prop duAuthorityPrefix("prefix", "prefixs", text<&Authority::Prefix>);
const AuthorityStrings<&Authority::SignatureRequiredNames>
    duAuthoritySignatureRequiredNames("signature required names", "signature required nameses");
const Prop duAuthorityRegistrationUri("repo registration uri", "repo registration uris",
                                      text<&Authority::RegistrationUri>);
const Prop duAuthorityRegistered("repo registered", "repo registereds",
                                 &IH_PropOf<boolean, Authority, &Authority::Registered>);
const AuthorityStrings<&Authority::Mirrors> duAuthorityMirrors("mirrors", "mirrorses");
const AuthorityStrings<&Authority::RevokedCaCerts> duAuthorityRevokedCaCerts("revoked ca certs",
                                                                             "revoked ca certses");
const AuthorityStrings<&Authority::RelatedUris> duAuthorityRelatedUris("repo related uris",
                                                                       "repo related urises");
const Prop duAuthorityDescription("repo description", "repo descriptions",
                                  text<&Authority::Description>);
const AuthorityStrings<&Authority::SigningCaCerts> duAuthoritySigningCaCerts("signing ca certs",
                                                                             "signing ca certses");
const AuthorityStrings<&Authority::LegalUris> duAuthorityLegalUris("repo legal uris",
                                                                   "repo legal urises");
const AuthorityStrings<&Authority::ProxiedUrls> duAuthorityProxiedUrls("proxied urls",
                                                                       "proxied urlses");
const Prop duAuthorityUuid("uuid", "uuids", text<&Authority::Uuid>);
const Prop duAuthoritySslCert("ssl cert", "ssl certs", text<&Authority::SslCert>);
// What an authority section says about its repository. It is unrelated to "name" of an "ips repo",
// which comes from "[repository]" in that repository's own settings file.
const Prop duAuthorityRepoName("repo name", "repo names", text<&Authority::RepoName>);
const Prop duAuthoritySortPolicy("repo sort policy", "repo sort policies",
                                 text<&Authority::SortPolicy>);
const Prop duAuthorityAlias("alias", "aliases", text<&Authority::Alias>);
const Prop duAuthorityCollectionType("repo collection type", "repo collection types",
                                     text<&Authority::CollectionType>);

} // namespace

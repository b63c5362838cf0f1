// The state catalog of an image or repository, with its dependency and summary catalogs:
// ordering and numbering of versions, state flags, malformed catalogs, retries after failures,
// and package values that outlive their image.
#include "foundation/formats/json/JSONErrors.h"
#include "foundation/formats/jsonserial/NoSuchJSONValue.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/inspectors/ips/IpsActionCatalogs.h"
#include "relevance/inspectors/ips/IpsImage.h"
#include "relevance/inspectors/ips/IpsPackageValue.h"
#include "relevance/inspectors/ips/tests/IpsFixture.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Writes catalog files below a temporary root, reads them through an image or a repository, and
// checks the packages that come out. The base catalog is read on request and then held by the
// image, while the dependency and summary catalogs are read when a package value asks for its
// records. A read that throws keeps nothing, so a test can mend the file and ask the same object
// again. Package values take a share of the catalog and through it reach those later files.
const std::string settings = "[image]\nversion = 3\n";

class IpsCatalogTest : public IpsFixture {
protected:
    // Returns a reference to the catalog that the image holds, so the image must outlive it. The
    // tests that build package values take StateCatalogShare for them.
    const ips_state_catalog_base& Catalog(const ips_image& image) {
        return image.GetStateCatalogBase(imageCatalogFolder);
    }
    std::vector<std::string> Versions(const ips_state_catalog_base& catalog) {
        std::vector<std::string> out;
        for (const ips_package_share& p : catalog.AllVersions())
            out.push_back(p->fmri.FmriString() + " " + std::to_string(p->versionOrdinal) + "/" +
                          std::to_string(p->versionCount));
        return out;
    }
};

// Versions sort by number, so 1.10 comes after 1.9, where text order would put it first. The
// ordinals restart for each stem: a is 1/1, and web/b runs from 1/3 to 3/3.
TEST_F(IpsCatalogTest, VersionsAreOrderedAndNumberedPerPublisherAndStem) {
    MakeImage(settings, BaseCatalog("main", {{"web/b", "1.10", {0}},
                                             {"web/b", "1.2", {0, 2}},
                                             {"web/b", "1.9", {5}},
                                             {"a", "2.0", {101}}}));
    // The empty ConstData names no folder; the image is then var/pkg below the platform root that
    // the fixture set.
    const ips_image image{ConstData()};
    const ips_state_catalog_base& catalog = Catalog(image);
    EXPECT_EQ(Versions(catalog), (std::vector<std::string>{
                                     "pkg://main/a@2.0 1/1",
                                     "pkg://main/web/b@1.2 1/3",
                                     "pkg://main/web/b@1.9 2/3",
                                     "pkg://main/web/b@1.10 3/3",
                                 }));
    const ips_versioned_package_insp installed(catalog.AllVersions()[1],
                                               image.StateCatalogShare(imageCatalogFolder));
    EXPECT_TRUE(installed.Known());
    EXPECT_TRUE(installed.Installed());
    EXPECT_FALSE(installed.Unknown());
    EXPECT_FALSE(installed.Uninstalled());
    const ips_versioned_package_insp five(catalog.AllVersions()[2],
                                          image.StateCatalogShare(imageCatalogFolder));
    for (bool flag : {five.Known(), five.Unknown(), five.Installed(), five.Uninstalled(),
                      five.Upgradable(), five.V0(), five.V1(), five.Obsolete(), five.Renamed(),
                      five.Unsupported(), five.Frozen(), five.AltSource()})
        EXPECT_FALSE(flag);
    EXPECT_TRUE(catalog.AllVersions()[0]->metadata.Has(ips_versioned_package::MetaData::altSource));
    EXPECT_EQ(catalog.FmriIndex().count("pkg://main/web/b@1.9"), 1u);
    // A second request, of another kind, gives the same catalog.
    EXPECT_EQ(&image.GetStateCatalogBase(repositoryCatalogFolder), &catalog);
}

TEST_F(IpsCatalogTest, VersionsThatCompareEqualKeepTheirFileOrder) {
    // The document is put together by hand, since BaseCatalog gives each entry the same signature
    // and here the signature is what tells four versions 1.0 apart. Equal versions do not share an
    // ordinal but get 1 to 4, so the sort has to be stable.
    std::string entries;
    for (const char* signature : {"s1", "s2", "s3", "s4"})
        entries += std::string(entries.empty() ? "" : ", ") + "{\"signature-sha-1\": \"" +
                   signature + "\", \"version\": \"1.0\", \"metadata\": {\"states\": []}}";
    MakeImage(settings, "{\"main\": {\"a\": [" + entries + "]}}");
    const ips_image image{ConstData()};
    std::string order;
    for (const ips_package_share& p : Catalog(image).AllVersions())
        order += p->signature + "=" + std::to_string(p->versionOrdinal) + " ";
    EXPECT_EQ(order, "s1=1 s2=2 s3=3 s4=4 ");
}

struct MalformedCase {
    const char* name;
    std::string catalog;
    // The exception that the first read must throw. anyError accepts whatever type comes, for text
    // that is not JSON at all.
    enum { noSuchObject, typeMismatch, noSuchValue, anyError } failure;
};

// Each catalog has one defect, and that defect fails the request instead of leaving out the bad
// entry. The second half of each round then checks that the failure was not remembered.
TEST_F(IpsCatalogTest, MalformedCatalogsFailWholeAndAreReadAgain) {
    // A JSON null parses but counts as no catalog, hence NoSuchObject. The last case needs two
    // versions of one stem: 1.x and 1.y tie at 1 and then meet parts that are no numbers, so the
    // ordering itself throws. With one such version there would be nothing to compare it with.
    const std::vector<MalformedCase> cases = {
        {"json null", "null", MalformedCase::noSuchObject},
        {"empty file", "", MalformedCase::anyError},
        {"syntax", "{\"main\": ", MalformedCase::anyError},
        {"document array", "[]", MalformedCase::typeMismatch},
        {"publisher string", "{\"main\": \"x\"}", MalformedCase::typeMismatch},
        {"entries object", "{\"main\": {\"a\": {}}}", MalformedCase::typeMismatch},
        {"no metadata", "{\"main\": {\"a\": [{\"signature-sha-1\": \"s\", \"version\": \"1\"}]}}",
         MalformedCase::noSuchValue},
        {"no version",
         "{\"main\": {\"a\": [{\"signature-sha-1\": \"s\", \"metadata\": {\"states\": []}}]}}",
         MalformedCase::noSuchValue},
        {"state not integer",
         "{\"main\": {\"a\": [{\"signature-sha-1\": \"s\", \"version\": \"1\", "
         "\"metadata\": {\"states\": [\"0\"]}}]}}",
         MalformedCase::typeMismatch},
        {"signature without sha-1", "{\"_SIGNATURE\": {}}", MalformedCase::noSuchValue},
        {"unorderable versions", BaseCatalog("main", {{"a", "1.x", {}}, {"a", "1.y", {}}}),
         MalformedCase::noSuchObject},
    };
    for (const MalformedCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the files of the round before. The image below is a new value in each round, so
        // no catalog held from an earlier case can answer.
        MakeImage(settings, c.catalog);
        const ips_image image{ConstData()};
        switch (c.failure) {
        case MalformedCase::noSuchObject:
            EXPECT_THROW(Catalog(image), NoSuchObject);
            break;
        case MalformedCase::typeMismatch:
            EXPECT_THROW(Catalog(image), JSONTypeMismatch);
            break;
        case MalformedCase::noSuchValue:
            EXPECT_THROW(Catalog(image), NoSuchJSONValue);
            break;
        case MalformedCase::anyError:
            EXPECT_ANY_THROW(Catalog(image));
            break;
        }
        // Nothing was kept: the same value reads the mended file.
        WriteImageFile("state/known/catalog.base.C", BaseCatalog("main", {{"a", "1", {0}}}));
        EXPECT_EQ(Versions(Catalog(image)), (std::vector<std::string>{"pkg://main/a@1 1/1"}));
    }
}

// Folders a and b both hold publisher p. The later one replaces it whole, so x and y are gone and
// z remains as 1 of 1. Folder c has a signature but no publisher and adds nothing.
TEST_F(IpsCatalogTest, RepositoryCatalogsMergeByPublisher) {
    const std::string top = root.Child("r");
    WriteFile(top + "/pkg5.repository", "[publisher]\nprefix = p\n");
    // Repository entries carry no metadata; the later folder's publisher p replaces the first.
    WriteFile(top + "/publisher/a/catalog/catalog.base.C",
              BaseCatalog("p", {{"x", "1", {}}, {"y", "1", {}}}, false));
    WriteFile(top + "/publisher/b/catalog/catalog.base.C",
              BaseCatalog("p", {{"z", "2", {}}}, false));
    WriteFile(top + "/publisher/c/catalog/catalog.base.C", "{\"_SIGNATURE\": {\"sha-1\": \"0\"}}");
    // A repository is named by its folder, unlike the image above. Entries without metadata are
    // accepted here, while the same gap in an image catalog throws NoSuchJSONValue.
    const ips_repo repo{ConstData(std::string_view(top))};
    EXPECT_EQ(Versions(repo.GetStateCatalogBase(repositoryCatalogFolder)),
              (std::vector<std::string>{"pkg://p/z@2 1/1"}));
}

TEST_F(IpsCatalogTest, DependencyAndSummaryRecords) {
    MakeImage(settings, BaseCatalog("main", {{"a", "1.0", {0}}, {"b", "1.0", {0}}}));
    // Of the five depend lines two count: the first, with the first of its two fmri values, and
    // the conditional one. The others lack a type or a non-empty fmri. The set lines give five
    // settings, since variant.arch has two values and becomes two, while novalue gives none. The
    // ghost entry names a stem that the base catalog lacks, and it must not disturb the others.
    WriteImageFile(
        "state/known/catalog.dependency.C",
        ActionCatalog(
            "main",
            {{"a",
              "1.0",
              {"depend fmri=pkg:/x@1 fmri=pkg:/y type=require", "depend fmri=pkg:/z",
               "depend type=optional", "depend fmri= type=optional",
               "depend fmri=pkg:/c type=conditional predicate=q",
               "set name=pkg.obsolete value=True", "set name=pkg.renamed value=true",
               "set name=pkg.renamed value=false", "set name=variant.arch value=i386 value=sparc",
               "set name=novalue", "word", "license x"}},
             {"ghost", "1.0", {"depend fmri=g type=require"}}}));
    // The four set lines become settings and the depend line is passed over. Neither the later
    // empty value nor the upper-case name replaces the summary "first".
    WriteImageFile(
        "state/known/catalog.summary.C",
        ActionCatalog(
            "main", {{"a",
                      "1.0",
                      {"set name=pkg.summary value=first", "set name=pkg.summary value=\"\"",
                       "set name=PKG.SUMMARY value=other", "set name=pkg.description value=\"a b\"",
                       "depend fmri=x type=require"}}}));
    const ips_image image{ConstData()};
    const SharingPtr<ips_state_catalog_base> catalog = image.StateCatalogShare(imageCatalogFolder);
    const ips_versioned_package_insp a(catalog->AllVersions()[0], catalog);
    const ips_versioned_package_insp b(catalog->AllVersions()[1], catalog);
    const ips_version_dependency_info& dependencies = a.GetDependencyInfoConstRef();
    // ASSERT stops the test here, before the indexing below could run past the end.
    ASSERT_EQ(dependencies.Dependencies().size(), 2u);
    EXPECT_EQ(dependencies.Dependencies()[0].DependenceString(), "pkg:/x@1");
    EXPECT_EQ(dependencies.Dependencies()[0].DependenceType(), "require");
    EXPECT_EQ(dependencies.Dependencies()[1].DependenceType(), "conditional");
    // The value True is not the lower-case true, so the package is not obsolete. For pkg.renamed
    // one true is enough; the false that follows does not undo it.
    EXPECT_FALSE(dependencies.Obsolete());
    EXPECT_TRUE(dependencies.Renamed());
    ASSERT_EQ(dependencies.Settings().size(), 5u);
    EXPECT_EQ(dependencies.Settings()[3].FullSetting(), "variant.arch=i386");
    EXPECT_EQ(dependencies.Settings()[4].SettingValue(), "sparc");
    // The copy of a dependency parses its own FMRI.
    const ips_single_version_dependency copy = dependencies.Dependencies()[0];
    EXPECT_EQ(MakeString(copy.FmriConstRef().PackageName()), "x");
    // Parsing the copy must leave the text of the original as it was.
    EXPECT_TRUE(dependencies.Dependencies()[0].DependenceString() == "pkg:/x@1");
    // A version the catalog does not name has empty records, the same at every request.
    EXPECT_TRUE(b.GetDependencyInfoConstRef().Dependencies().empty());
    EXPECT_EQ(&b.GetSummaryInfoConstRef(), &b.GetSummaryInfoConstRef());
    EXPECT_EQ(b.GetSummaryInfoConstRef().Summary(), "");
    const ips_version_summary_info& summary = a.GetSummaryInfoConstRef();
    EXPECT_EQ(summary.Summary(), "first");
    EXPECT_EQ(summary.Description(), "a b");
    EXPECT_EQ(summary.Settings().size(), 4u);
}

TEST_F(IpsCatalogTest, AFailedDependencyCatalogIsReadAgain) {
    MakeImage(settings, BaseCatalog("main", {{"a", "1.0", {0}}}));
    // Each catalog fails in its own way: null is no document, and the summary entry lacks its
    // actions.
    WriteImageFile("state/known/catalog.dependency.C", "null");
    WriteImageFile("state/known/catalog.summary.C",
                   "{\"main\": {\"a\": [{\"version\": \"1.0\"}]}}");
    const ips_image image{ConstData()};
    const SharingPtr<ips_state_catalog_base> catalog = image.StateCatalogShare(imageCatalogFolder);
    // The image, the catalog and the package value can be made although both files are broken,
    // because neither file is read until the records are asked for.
    const ips_versioned_package_insp a(catalog->AllVersions()[0], catalog);
    EXPECT_THROW(a.GetDependencyInfoConstRef(), NoSuchObject);
    EXPECT_THROW(a.GetSummaryInfoConstRef(), NoSuchJSONValue);
    // The same package value must succeed once the files are mended. Had the failure or an empty
    // record been kept, the size 1 and the text "s" below would not appear.
    WriteImageFile("state/known/catalog.dependency.C",
                   ActionCatalog("main", {{"a", "1.0", {"depend fmri=x type=group"}}}));
    WriteImageFile("state/known/catalog.summary.C",
                   ActionCatalog("main", {{"a", "1.0", {"set name=pkg.summary value=s"}}}));
    EXPECT_EQ(a.GetDependencyInfoConstRef().Dependencies().size(), 1u);
    EXPECT_EQ(a.GetSummaryInfoConstRef().Summary(), "s");
}

TEST_F(IpsCatalogTest, APackageValueOutlivesItsImage) {
    MakeImage(settings, BaseCatalog("main", {{"a", "1.0", {0}}}));
    WriteImageFile("state/known/catalog.summary.C",
                   ActionCatalog("main", {{"a", "1.0", {"set name=pkg.summary value=kept"}}}));
    // Declared outside the block, so that the value can be made from the image and remain after
    // it. Its share keeps the catalog alive; a bare reference into the image would dangle at the
    // last line. The files are still there, since the fixture's folder lives as long as the test.
    std::optional<ips_versioned_package_insp> package;
    {
        const ips_image image{ConstData()};
        const SharingPtr<ips_state_catalog_base> catalog =
            image.StateCatalogShare(imageCatalogFolder);
        package.emplace(catalog->AllVersions()[0], catalog);
    }
    // The image and its hold on the catalog are gone; the summary catalog is read now.
    EXPECT_EQ(package->GetSummaryInfoConstRef().Summary(), "kept");
}

} // namespace

// The SVR4 package phrases from relevance text to the answer a query shows, over a package
// directory below a test platform root, under the "C" and the "C.UTF-8" locale (a service runs
// without LANG).
#include "relevance/inspectors/svr4/tests/PackageFixture.h"
#include "relevance/tests/RelevanceAnswers.h"
#include "testing/ScopedLocale.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Evaluates whole relevance expressions against package folders written to disk and compares the
// printed answers, once per locale. SetUp selects the locale and writes a common set of packages;
// the tests then query them through Expect, some after adding or rewriting files. Record values
// come from the cache, so a test that changes files after the first query must clear the caches
// and change the directory to see new records, while parameters follow the file at once.
struct Case {
    std::string text;
    std::string answer;
};

class PackageAnswers : public PackageFixture, public testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp, so where the locale is not installed no package is
        // written and the test body does not run.
        if (!locale.Use(GetParam())) GTEST_SKIP() << "no locale " << GetParam();
        PackageFixture::SetUp();
        // This also supplies the package ZELagent, version 1.0, which the tests query although it
        // is not added below.
        MakeDirectory();
        // The ids stand out of order, so sorted answers differ from the raw PATCHLIST text. Of the
        // blanks around the name, the leading ones are kept, while the trailing ones go with the
        // carriage return.
        AddPackage("SUNWx", "PKG=SUNWx\n"
                            "NAME=  Spaced name  \r\n"
                            "ARCH=sparc\n"
                            "VERSION=11.10\n"
                            "VENDOR=Tarnel Systems\n"
                            "CATEGORY=system\n"
                            "PATCHLIST=111111-03 222222-01 111111-01\n");
        // This package and the next two each lack one of the three values that the string form
        // needs.
        AddPackage("SUNWnoname", "VERSION=1\nVENDOR=v\n");
        AddPackage("SUNWnover", "NAME=n\nVENDOR=v\n");
        AddPackage("SUNWnovendor", "NAME=n\nVERSION=1\n");
        AddPackage("SUNWempty", "NAME=\n");
        // 111111-01 is shared with SUNWx, and 444444 has no revision. It stands last here but
        // sorts before 444444-02, so it heads that run.
        AddPackage("SUNWy", "PATCHLIST=444444-02 111111-01 444444\n");
    }
    // EXPECT_EQ lets the remaining cases run after a mismatch, and the streamed text tells which
    // expression failed.
    void Expect(const std::vector<Case>& cases) {
        for (const Case& c : cases)
            EXPECT_EQ(RelevanceAnswer(c.text), c.answer) << c.text;
    }

    // As a member it lives through the test body, not just through SetUp.
    Testing::ScopedLocale locale;
};

// Both suffixes begin with a blank so that they can follow a property directly: "name" + x reads
// name of pkginfo "SUNWx" of pkgdb.
const std::string x = " of pkginfo \"SUNWx\" of pkgdb";
const std::string y = " of pkginfo \"SUNWy\" of pkgdb";

// The count of seven is ZELagent plus the six packages of SetUp; SUNWy counts although a patch
// list is all it has.
TEST_P(PackageAnswers, PackagesAndTheirValues) {
    Expect({
        {"number of pkginfos of pkgdb", "7"},
        {"names of pkginfos whose (pkginst of it = \"ZELagent\") of pkgdb", "ZEL agent"},
        {"pkginst" + x, "SUNWx"},
        {"name" + x, "  Spaced name"},
        {"arch" + x, "sparc"},
        {"version" + x, "11.10"},
        {"vendor" + x, "Tarnel Systems"},
        {"category" + x, "system"},
        {"exists arch of pkginfo \"SUNWempty\" of pkgdb", "False"},
        {"exists version of pkginfo \"SUNWnover\" of pkgdb", "False"},
        // an empty NAME= is a value
        {"exists name of pkginfo \"SUNWempty\" of pkgdb", "True"},
        {"\"[\" & name of pkginfo \"SUNWempty\" of pkgdb & \"]\"", "[]"},
        // names are exact
        {"exists pkginfo \"sunwx\" of pkgdb", "False"},
        {"exists pkginfo \"SUNWx \" of pkgdb", "False"},
    });
}

// Asked for singly, a package that lacks a value ends in an error; in the plural it is left out.
// Of the seven packages only SUNWx and ZELagent have all three values, hence 2.
TEST_P(PackageAnswers, TheStringOfAPackageNeedsItsNameVersionAndVendor) {
    Expect({
        {"pkginfo \"SUNWx\" of pkgdb as string",
         "\"SUNWx\" \"11.10\" \"  Spaced name\" \"Tarnel Systems\""},
        {"pkginfo \"ZELagent\" of pkgdb as string",
         "\"ZELagent\" \"1.0\" \"ZEL agent\" \"Tarnel\""},
        {"pkginfo \"SUNWnoname\" of pkgdb as string", "evaluate: ArgumentDoesNotExist"},
        {"pkginfo \"SUNWnover\" of pkgdb as string", "evaluate: ArgumentDoesNotExist"},
        {"pkginfo \"SUNWnovendor\" of pkgdb as string", "evaluate: ArgumentDoesNotExist"},
        {"number of (pkginfos of pkgdb as string)", "2"},
    });
}

// PATCHLIST comes back in the file's own order here, unlike the sorted patch ids of the record.
TEST_P(PackageAnswers, ParametersAreReadFromTheFileAfresh) {
    Expect({
        {"param \"NAME\"" + x, "  Spaced name"},
        {"exists param \"name\"" + x, "False"},
        {"param \"PKG\"" + x, "SUNWx"},
        {"param \"PATCHLIST\"" + x, "111111-03 222222-01 111111-01"},
        {"exists param \"BASEDIR\"" + x, "False"},
        {"exists param \"\"" + x, "False"},
    });
    // The new text has no NAME, so the name answered below can only come from the cache, and
    // BASEDIR only from the file.
    Rewrite("SUNWx", "PKG=SUNWx\nBASEDIR=/opt\n");
    Expect({
        {"param \"BASEDIR\"" + x, "/opt"},
        // the cache still holds what it read
        {"name" + x, "  Spaced name"},
    });
    AddPackage("SUNWonebyte", "NAME=n\n");
    ClearCaches();
    // The cache keeps the directory's change time in whole seconds, and a rebuild needs it to
    // differ. Adding a folder in a later second ensures that; SUNWlater has no pkginfo file and so
    // adds no record.
    WaitForNextSecond();
    AddFolder("SUNWlater");
    Expect({{"exists pkginfo \"SUNWonebyte\" of pkgdb", "True"}});
    // an empty file and a file of one byte give no parameter
    Rewrite("SUNWonebyte", "N");
    // The package was just shown to be in the cache, so False here speaks of the parameter and not
    // of a missing package.
    Expect({{"exists param \"N\" of pkginfo \"SUNWonebyte\" of pkgdb", "False"}});
    Rewrite("SUNWonebyte", "");
    Expect({{"exists param \"NAME\" of pkginfo \"SUNWonebyte\" of pkgdb", "False"}});
}

// The scan and the parameter lookup read the file separately, so the single-line file is asked
// both ways. Both packages are written before the first query, which therefore already finds them.
TEST_P(PackageAnswers, TheLastLineOfAFileWithoutALineFeedIsReadWhole) {
    AddPackage("SUNWnolf", "PKG=SUNWnolf\nNAME=Foo");
    AddPackage("SUNWoneline", "NAME=Foo");
    Expect({
        {"param \"NAME\" of pkginfo \"SUNWnolf\" of pkgdb", "Foo"},
        {"param \"NAME\" of pkginfo \"SUNWoneline\" of pkgdb", "Foo"},
        {"name of pkginfo \"SUNWoneline\" of pkgdb", "Foo"},
    });
}

// A patch id must match in full, while a patch is found by its base, and "111111-03" yields the
// whole run 01; 03. The empty text has a base of length 0, which only an id beginning with "-"
// would extend, so it finds nothing.
TEST_P(PackageAnswers, PatchesAreRunsOfIdsOfOneBase) {
    Expect({
        {"patch ids" + x, "111111-01; 111111-03; 222222-01"},
        {"patch id \"222222-01\"" + x, "222222-01"},
        {"exists patch id \"222222-02\"" + x, "False"},
        {"exists patch id \"222222\"" + x, "False"},
        {"number of patches" + x, "2"},
        {"bases of patches" + x, "111111; 222222"},
        {"revisions of patch \"111111\"" + x, "01; 03"},
        {"least revision of patch \"111111\"" + x, "01"},
        {"greatest revision of patch \"111111\"" + x, "03"},
        {"exists patch \"111111-02\"" + x, "False"},
        {"base of patch \"111111\"" + x, "111111"},
        {"revisions of patch \"111111-03\"" + x, "01; 03"},
        {"exists revision \"02\" of patch \"111111\"" + x, "False"},
        {"revision \"03\" of patch \"111111\"" + x, "03"},
        {"exists patch \"333333\"" + x, "False"},
        {"exists patch \"\"" + x, "False"},
        // an id without "-" starts a patch that ids of its base with a revision join; its
        // revisions are read from its first id, which has none
        {"patch ids" + y, "111111-01; 444444; 444444-02"},
        {"number of patches" + y, "2"},
        {"bases of patches" + y, "111111; 444444"},
        {"number of revisions of patches whose (base of it = \"444444\")" + y, "0"},
        {"exists least revision of patches whose (base of it = \"444444\")" + y, "False"},
        {"exists greatest revision of patches whose (base of it = \"444444\")" + y, "False"},
        // the lookup by base alone takes the ids with a revision
        {"revisions of patch \"444444\"" + y, "02"},
        // no patch list
        {"exists patch id of pkginfo \"ZELagent\" of pkgdb", "False"},
        {"exists patch of pkginfo \"ZELagent\" of pkgdb", "False"},
        {"exists patch \"111111\" of pkginfo \"ZELagent\" of pkgdb", "False"},
        {"exists patch id \"111111-01\" of pkginfo \"ZELagent\" of pkgdb", "False"},
    });
}

// The two lists hold three ids each and share 111111-01, which leaves five. Runs are formed over
// this merged list, giving three patches.
TEST_P(PackageAnswers, TheDatabaseListsEveryIdOnce) {
    Expect({
        {"patch ids of pkgdb", "111111-01; 111111-03; 222222-01; 444444; 444444-02"},
        {"patch id \"444444\" of pkgdb", "444444"},
        {"exists patch id \"444444-01\" of pkgdb", "False"},
        {"number of patches of pkgdb", "3"},
        {"bases of patches of pkgdb", "111111; 222222; 444444"},
        {"revisions of patch \"111111-01\" of pkgdb", "01; 03"},
        {"base of patch \"222222-01\" of pkgdb", "222222"},
        {"exists patch \"555555\" of pkgdb", "False"},
    });
}

// The replacement character U+FFFD, which stands for bytes the local set cannot decode.
#define REPLACEMENT "\xEF\xBF\xBD"

// The VENDOR literal is split after \xE9 because the "d" that follows is a hexadecimal digit and
// would be read as part of the escape.
TEST_P(PackageAnswers, BytesTheLocalSetCannotDecodeAreReplaced) {
    // UTF-8 text, and one byte of Latin-1 that is no UTF-8
    AddPackage("SUNW\xC3\xA9", "NAME=Soci\xC3\xA9t\xC3\xA9\n"
                               "VERSION=1\n"
                               "VENDOR=\xE9"
                               "diteur\n"
                               "PATCHLIST=\xE9-01\n");
    // The parameter is a char pointer, so it is wrapped in a string to compare the text and not
    // the address.
    const bool utf8 = std::string(GetParam()) == "C.UTF-8";
    // in the C locale's ASCII every byte above 127 is replaced
    const std::string e = utf8 ? "\xC3\xA9" : REPLACEMENT REPLACEMENT;
    // The two bytes of the accented letter become one character in UTF-8 but two replacements in
    // the C locale; the lone \xE9 gives one replacement in both. It also differs from the two-byte
    // index "\xC3\xA9", so that patch is not found in UTF-8.
    const std::string p = " of pkginfo \"SUNW\xC3\xA9\" of pkgdb";
    Expect({
        {"pkginst" + p, "SUNW" + e},
        {"name" + p, "Soci" + e + "t" + e},
        {"vendor" + p, REPLACEMENT "diteur"},
        {"param \"VENDOR\"" + p, REPLACEMENT "diteur"},
        {"patch ids" + p, REPLACEMENT "-01"},
        // an index is brought to the local set as it stands: the C locale cannot hold it
        {"exists patch \"\xC3\xA9\"" + p,
         utf8 ? "False" : "evaluate: UnixPlatform::WideToMultiByteConvertError"},
        {"bases of patches" + p, REPLACEMENT},
        {"pkginfo \"SUNW\xC3\xA9\" of pkgdb as string",
         "\"SUNW" + e + "\" \"1\" \"Soci" + e + "t" + e + "\" \"" REPLACEMENT "diteur\""},
        {"number of pkginfos whose (name of it = \"Soci" + e + "t" + e + "\") of pkgdb", "1"},
    });
}

// Each test runs once per name, which reaches SetUp through GetParam.
INSTANTIATE_TEST_SUITE_P(Locales, PackageAnswers, testing::Values("C", "C.UTF-8"));

} // namespace

// The IPS phrases from relevance text to the answer a query shows, over an image and a
// repository below a test platform root, under the "C" and the "C.UTF-8" locale (a service runs
// without LANG).
#include "relevance/inspectors/ips/tests/IpsFixture.h"
#include "relevance/tests/RelevanceAnswers.h"
#include "testing/ScopedLocale.h"

#include <string>
#include <vector>

namespace {

// Asks relevance queries of an image built afresh for each test and compares the whole answer
// text. SetUp selects the locale, points the platform root at a temporary folder and writes the
// settings file and three catalogs; Expect then runs rows of query and answer against them.
// Several results are joined by "; " in the answer, and a query that fails answers with its error,
// such as "evaluate: ArgumentDoesNotExist", so a failure is a row like the others.
struct Case {
    std::string text;
    std::string answer;
};

// The queries depend on the irregular spots: [authority_main] comes twice, [Facet] and [facet]
// differ in case, `empty` has no value, a mirror is listed twice, and both True and true occur. A
// change here moves answers in ImageAndSettings and Publishers.
const std::string imageSettings = "[CONFIGURATION]\n"
                                  "version = 4\n"
                                  "[image]\n"
                                  "version = 3\n"
                                  "[property]\n"
                                  "publisher-search-order = ['main', 'extra']\n"
                                  "empty =\n"
                                  "[authority_main]\n"
                                  "origins = ['http://a/', 'http://b/']\n"
                                  "disabled = True\n"
                                  "repo.refresh_seconds = 3600\n"
                                  "prefix = main\n"
                                  "[Facet]\n"
                                  "doc = True\n"
                                  "[facet]\n"
                                  "locale.de = False\n"
                                  "[variant]\n"
                                  "arch = i386\n"
                                  "[authority_extra]\n"
                                  "sticky = true\n"
                                  "[authority_main]\n"
                                  "mirrors = ['m', 'm']\n";

class IpsAnswers : public IpsFixture, public testing::WithParamInterface<const char*> {
protected:
    // The locale comes first: when it cannot be used, GTEST_SKIP returns from here, so no image is
    // written and the test body does not run. The base SetUp must precede the queries, since it
    // sets the platform root under which they find the image.
    void SetUp() override {
        if (!locale.Use(GetParam())) GTEST_SKIP() << "no locale " << GetParam();
        IpsFixture::SetUp();
        // The ssh versions stand out of order, 1.2, 1.0, 1.1, while the answers list them
        // ascending. The installed one, with states 0 and 2, is the middle version, which makes
        // its ordinal 2 of 3 and leaves it neither earliest nor latest. zz/nots has a bare version
        // for the queries about absent parts.
        MakeImage(
            imageSettings,
            BaseCatalog("main",
                        {{"network/ssh", "1.2,5.11:20120301T000000Z", {0}},
                         {"network/ssh", "1.0,5.11:20120101T000000Z", {0}},
                         {"network/ssh", "1.1,5.11:20120201T000000Z", {0, 2}},
                         {"web/server/daemon", "2.4,5.11-0.175.3:20151112T210437Z", {0, 2, 9}},
                         {"zz/nots", "1.0", {0}}}));
        // The entry repeats the stem and the full version text of the installed ssh, so its
        // records belong to that version. The daemon gets none, and its dependency count of 0
        // relies on that.
        WriteImageFile("state/known/catalog.dependency.C",
                       ActionCatalog("main", {{"network/ssh",
                                               "1.1,5.11:20120201T000000Z",
                                               {"depend fmri=pkg:/library/zlib@1.2.3 type=require",
                                                "depend fmri=pkg://main/shell/bash type=Require",
                                                "depend fmri=pkg:/x type=optional",
                                                "depend fmri=pkg:/y type=other",
                                                "set name=variant.arch value=i386",
                                                "set name=pkg.obsolete value=true"}}}));
        // The quotes around Secure shell keep the blank inside the value; the answer shows the
        // text without them.
        WriteImageFile("state/known/catalog.summary.C",
                       ActionCatalog("main", {{"network/ssh",
                                               "1.1,5.11:20120201T000000Z",
                                               {"set name=pkg.summary value=\"Secure shell\"",
                                                "set name=pkg.description value=SSH"}}}));
    }
    // EXPECT_EQ does not stop the loop, so a wrong row leaves the later ones checked; the query
    // text names the row that failed.
    void Expect(const std::vector<Case>& cases) {
        for (const Case& c : cases)
            EXPECT_EQ(RelevanceAnswer(c.text), c.answer) << c.text;
    }

    // A member and not a local of SetUp, so that it lives through the test body. It is destroyed
    // before the folder and the environment of the base class.
    Testing::ScopedLocale locale;
};

// These tails begin with a blank and are appended to a property: "version count" + ssh11 asks for
// the version count of installed package "ssh" of ips image.
const std::string ssh11 = " of installed package \"ssh\" of ips image";
const std::string daemon = " of package \"daemon\" of ips image";

// Setting names come in file order with repeats kept, so `mirrors` from the second
// [authority_main] is last. Section names count by case: the facets are those of [facet], while
// `doc` stays reachable as a setting of section Facet. `empty` exists as a setting, but its value
// does not.
TEST_P(IpsAnswers, ImageAndSettings) {
    Expect({
        {"configuration version of ips image", "4"},
        {"image version of ips image", "3"},
        {"ordered catalogs of ips image", "main; extra"},
        {"names of settings of ips image",
         "version; version; publisher-search-order; empty; origins; disabled; "
         "repo.refresh_seconds; prefix; doc; locale.de; arch; sticky; mirrors"},
        {"names of facets of ips image", "locale.de"},
        {"values of variants of ips image", "i386"},
        {"number of properties of ips image", "2"},
        {"sections of settings whose (name of it = \"doc\") of ips image", "Facet"},
        {"exists value of settings whose (name of it = \"empty\") of ips image", "False"},
        {"(it as string) of settings whose (name of it = \"empty\") of ips image",
         "[property].empty="},
        {"fullsettings of variants of ips image", "[variant].arch=i386"},
        {"exists ips repo \"/nowhere\"", "False"},
    });
}

// A name matches with or without its category, "ssh" or "network/ssh", but not in another case or
// with the pkg:/ prefix. Earliest and latest are taken over the versions 1.0 to 1.2 and not among
// the installed ones, so together with `installed`, which leaves 1.1, they give 0.
TEST_P(IpsAnswers, PackageLists) {
    Expect({
        {"versions of packages of ips image",
         "1.0,5.11; 1.1,5.11; 1.2,5.11; 2.4,5.11-0.175.3; 1.0"},
        {"versions of installed packages \"ssh\" of ips image", "1.1,5.11"},
        {"versions of earliest packages \"ssh\" of ips image", "1.0,5.11"},
        {"versions of latest packages \"network/ssh\" of ips image", "1.2,5.11"},
        {"number of earliest installed packages \"ssh\" of ips image", "0"},
        {"number of latest installed packages \"ssh\" of ips image", "0"},
        {"number of packages \"SSH\" of ips image", "0"},
        {"number of packages \"pkg:/network/ssh\" of ips image", "0"},
        {"version ordinal" + ssh11, "2"},
        {"version count" + ssh11, "3"},
        {"(it as string)" + ssh11, "network/ssh"},
        {"fmri" + ssh11, "pkg://main/network/ssh@1.1,5.11:20120201T000000Z"},
        {"publisher" + ssh11, "main"},
        {"category" + ssh11, "network"},
        {"name" + ssh11, "ssh"},
        {"time stamp" + ssh11, "20120201T000000Z"},
        {"known" + ssh11 + " and installed" + ssh11 + " and not unknown" + ssh11, "True"},
    });
}

// Component versions compare number by number, with missing numbers as 0: 2.4 equals 2.4.0 and
// 02.4. The text 2.4,5.11 is no dotted number, so that comparison fails instead of giving False. A
// version with time also weighs build, branch and time stamp, so 2.4 alone is not equal to it, and
// one second, 37 against 38, decides the last comparison.
TEST_P(IpsAnswers, VersionsAndTheirParts) {
    // Four of the five packages have a time stamp, so the plural query passes over the one
    // without. The daemon is renamed through its states, while `renamed pkg` looks at the
    // dependency records, which it lacks.
    Expect({
        {"component version" + daemon + " = \"2.4\"", "True"},
        {"component version" + daemon + " = \"2.4.0\"", "True"},
        {"component version" + daemon + " = \"02.4\"", "True"},
        {"component version" + daemon + " < \"2.4.1\"", "True"},
        {"\"2.3\" < component version" + daemon, "True"},
        {"component version" + daemon + " = \"2.4,5.11\"", "evaluate: ArgumentDoesNotExist"},
        {"(it as string) of branch version" + daemon, "0.175.3"},
        {"build version" + daemon + " <= \"5.11\"", "True"},
        {"version with time" + daemon + " = \"2.4\"", "False"},
        {"version with time" + daemon + " = \"2.4,5.11-0.175.3:20151112T210437Z\"", "True"},
        {"version with time" + daemon + " < \"pkg:/a@2.4,5.11-0.175.3:20151112T210438Z\"", "True"},
        {"exists branch version" + ssh11, "False"},
        // Existence consults the FMRI: a part that is absent does not exist.
        {"exists time stamp of package \"nots\" of ips image", "False"},
        {"exists build version of package \"nots\" of ips image", "False"},
        {"exists component version of package \"nots\" of ips image", "True"},
        {"number of time stamps of packages of ips image", "4"},
        {"renamed" + daemon, "True"},
        {"renamed pkg" + daemon, "False"},
    });
}

TEST_P(IpsAnswers, DependenciesSummariesAndSettings) {
    Expect({
        {"types of dependencies" + ssh11, "require; Require; optional; other"},
        {"fmris of require dependencies" + ssh11, "pkg:/library/zlib@1.2.3"},
        {"names of optional dependencies" + ssh11, "x"},
        {"number of group dependencies" + ssh11, "0"},
        {"number of publishers of dependencies" + ssh11, "4"},
        {"(\"[\" & it & \"]\") of publishers of dependencies" + ssh11, "[]; [main]; []; []"},
        {"component version of require dependency" + ssh11 + " = \"1.2.3\"", "True"},
        {"exists component version of optional dependency" + ssh11, "False"},
        {"(it as string) of optional dependency" + ssh11, "pkg:/x"},
        {"obsolete pkg" + ssh11, "True"},
        {"obsolete" + ssh11, "False"},
        {"fullsettings of variants" + ssh11, "variant.arch=i386; pkg.obsolete=true"},
        {"summary" + ssh11, "Secure shell"},
        {"description" + ssh11, "SSH"},
        {"values of settings" + ssh11, "Secure shell; SSH"},
        {"\"[\" & summary" + daemon + " & \"]\"", "[]"},
        {"number of dependencies" + daemon, "0"},
    });
}

// The two [authority_main] sections make one authority, with origins from the first and mirrors
// from the second, where the doubled m comes out once. `disabled = True` reads as True but `sticky
// = true` as False, since the lower-case spelling does not count. Authority names must match in
// case and blanks.
TEST_P(IpsAnswers, Publishers) {
    Expect({
        {"names of authorities of ips image", "main; extra"},
        {"origins of authority \"main\" of ips image", "http://a/; http://b/"},
        {"mirrors of authority \"main\" of ips image", "m"},
        {"disabled of authority \"main\" of ips image", "True"},
        {"sticky of authority \"extra\" of ips image", "False"},
        {"repo refresh seconds of authority \"main\" of ips image", "3600"},
        {"prefix of authority \"main\" of ips image", "main"},
        {"exists repo description of authority \"main\" of ips image", "False"},
        {"number of authorities \"Main\" of ips image", "0"},
        {"number of authorities \" main\" of ips image", "0"},
        {"(it as string) of authority \"extra\" of ips image", "extra"},
    });
}

// Each test above runs once per locale, with a fixture object and folder of its own.
INSTANTIATE_TEST_SUITE_P(Locales, IpsAnswers, testing::Values("C", "C.UTF-8"));

} // namespace

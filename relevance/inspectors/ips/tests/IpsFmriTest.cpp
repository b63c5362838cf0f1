// Parsing and comparing FMRIs and versions: the parts that each text yields, dotted numbers,
// versions with their time stamps, and the order of exact and partial FMRIs.
#include "relevance/inspectors/ips/IpsFmri.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/inspectors/ips/IpsGetters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const char* const absent = "-";

// A null start marks absence; an empty part has a start but no characters. For ConstData this
// overload wins over the template below.
std::string Part(const ConstData& view) {
    return view.Start() == nullptr ? absent : MakeString(view);
}

// For version parts, whose text is asked for after Present() has confirmed that there is one.
template <class P>
std::string Part(const P& part) {
    return part.Present() ? part.ThisVersionStringPart() : absent;
}

struct FmriCase {
    std::string text;
    // The rows below are positional, so a field added or moved here shifts their columns.
    std::string publisher, fullName, category, name, component, build, branch, timeStamp;
    bool valid;
};

TEST(IpsFmri, PartsOfEachText) {
    // The category ends at the last slash. The prefix counts in lower case and directly before the
    // slashes: PKG: becomes a category, and a blank after pkg: keeps //main from being a
    // publisher. A second @, comma or dash makes the text invalid, as does an empty version after
    // @, yet a time stamp alone is accepted.
    const std::vector<FmriCase> cases = {
        {"pkg://main/web/server/daemon@2.2.31,5.11-0.175.3.1.0.5.0:20151112T210437Z", "main",
         "web/server/daemon", "web/server", "daemon", "2.2.31", "5.11", "0.175.3.1.0.5.0",
         "20151112T210437Z", true},
        {"pkg:/library/zlib@1.2.3", "-", "library/zlib", "library", "zlib", "1.2.3", "-", "-", "-",
         true},
        {"zlib", "-", "zlib", "-", "zlib", "-", "-", "-", "-", true},
        {"pkg://main", "main", "-", "-", "-", "-", "-", "-", "-", true},
        {"pkg:/a@1@2", "-", "-", "-", "-", "-", "-", "-", "-", false},
        {"pkg: //main/a", "-", " //main/a", "//main", "a", "-", "-", "-", "-", true},
        {"PKG:/a", "-", "PKG:/a", "PKG:", "a", "-", "-", "-", "-", true},
        {"pkg://main/", "main", "", "-", "", "-", "-", "-", "-", true},
        {" pkg:/a @ 1.0 ", "-", "a", "-", "a", "1.0", "-", "-", "-", true},
        {"@1.0", "-", "-", "-", "-", "-", "-", "-", "-", false},
        {"pkg:/a@", "-", "-", "-", "-", "-", "-", "-", "-", false},
        {"pkg:/a@1.0-1-2", "-", "-", "-", "-", "-", "-", "-", "-", false},
        {"pkg:/a@1.0-", "-", "a", "-", "a", "1.0", "-", "", "-", true},
        {"pkg:/a@1.0,5.11,2", "-", "-", "-", "-", "-", "-", "-", "-", false},
        {"pkg:/a@:20120101T000000Z", "-", "a", "-", "a", "-", "-", "-", "20120101T000000Z", true},
    };
    for (const FmriCase& c : cases) {
        SCOPED_TRACE(c.text);
        ips_fmri<false> fmri;
        EXPECT_EQ(fmri.SetFmriString(c.text), c.valid);
        EXPECT_EQ(fmri.Valid(), c.valid);
        EXPECT_EQ(Part(fmri.Publisher()), c.publisher);
        EXPECT_EQ(Part(fmri.PackageCategoryAndName()), c.fullName);
        EXPECT_EQ(Part(fmri.PackageCategory()), c.category);
        EXPECT_EQ(Part(fmri.PackageName()), c.name);
        // The version of an invalid FMRI is not read, so the last four text columns of such rows
        // are not checked.
        if (!c.valid) continue;
        const ips_fmri_version_and_time& version = fmri.VersionRef();
        EXPECT_EQ(Part(version.Component()), c.component);
        EXPECT_EQ(Part(version.Build()), c.build);
        EXPECT_EQ(Part(version.Branch()), c.branch);
        EXPECT_EQ(Part(version.TimeStampView()), c.timeStamp);
    }
}

TEST(IpsFmri, AbsentPartsThrowAndCopiesParseAgain) {
    ips_fmri<false> fmri;
    fmri.SetFmriString(std::string("pkg:/a@1.0"));
    EXPECT_THROW(fmri.TimeStamp(), NoSuchObject);
    EXPECT_THROW(fmri.BuildVersion(), NoSuchObject);
    EXPECT_THROW(fmri.BranchVersion(), NoSuchObject);
    EXPECT_EQ(fmri.ComponentVersion().ThisVersionStringPart(), "1.0");
    const ips_fmri<false> copy(fmri);
    // The original changes after the copy was made. The copy must still show a and 1.0, so it may
    // not refer to the text of the original.
    fmri.SetFmriString(std::string("pkg://other/b@2.0"));
    EXPECT_EQ(MakeString(copy.PackageName()), "a");
    EXPECT_EQ(copy.ComponentVersion().ThisVersionStringPart(), "1.0");
    // A version that came from an FMRI is the text after "@", without its blanks.
    ips_fmri<false> spaced;
    spaced.SetFmriString(std::string("pkg:/a@ 1.0,5.11 "));
    EXPECT_EQ(spaced.VersionAndTime().FullVersionString(), "1.0,5.11");
    ips_fmri<false> pieces;
    // Empty pieces leave out their separators: without a publisher the result is pkg:a, with no
    // slash, and without a version there is no @.
    pieces.SetFromPieces("", "a", "");
    EXPECT_EQ(pieces.FmriString(), "pkg:a");
    pieces.SetFromPieces("main", "web/a", "1.0");
    EXPECT_EQ(pieces.FmriString(), "pkg://main/web/a@1.0");
}

struct NumberCase {
    const char* a;
    const char* b;
    int order; // 2: throws NoSuchObject
};

TEST(IpsFmri, DottedNumbers) {
    // Numbers are compared from the left, and the first difference decides: 2.x against 1.x is
    // settled by 2, but 1.2a against 1.3 has to read 2a and throws, as does 11.4a against itself.
    // Missing and empty parts count as 0. The largest unsigned 64-bit number still fits, and one
    // more throws.
    const std::vector<NumberCase> cases = {
        {"1.2", "1.2.0", 0},
        {"1.10", "1.9", 1},
        {"01.1", "1.1", 0},
        {"1..2", "1.0.2", 0},
        {"", "0", 0},
        {"1.2a", "1.3", 2},
        {"2.x", "1.x", 1},
        {"11.4a", "11.4a", 2},
        {"18446744073709551615", "18446744073709551615", 0},
        {"18446744073709551616", "1", 2},
        {"2.4", "2.4,5.11", 2},
        {"+1", "1", 2},
        {" 1 . 2 ", "1.2", 0},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        const ConstData a(std::string_view(c.a));
        const ConstData b(std::string_view(c.b));
        if (c.order == 2) {
            EXPECT_THROW(ips_fmri_version_and_time::CompareMultiPartVersion(a, b), NoSuchObject);
        } else {
            EXPECT_EQ(ips_fmri_version_and_time::CompareMultiPartVersion(a, b), c.order);
            // Swapping the sides must turn the sign, which catches a rule applied to one side
            // alone.
            EXPECT_EQ(ips_fmri_version_and_time::CompareMultiPartVersion(b, a), -c.order);
        }
    }
}

// Reduces a comparison result to -1, 0 or 1, so that the tests do not depend on its size.
int Sign(int value) {
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

// With LeftPartial the parts that the left FMRI lacks are not held against the right one. The
// results of SetFmriString are not looked at, so the texts passed in must be valid.
template <bool LeftPartial>
int Order(const std::string& l, const std::string& r) {
    ips_fmri<LeftPartial> left;
    left.SetFmriString(l);
    ips_fmri<false> right;
    right.SetFmriString(r);
    return Sign(ips_fmri_base::CompareFmris(left, right));
}

TEST(IpsFmri, OrderOfFmris) {
    // Versions: a present build is compared with an empty one.
    ips_fmri_version_and_time longer;
    longer.SetVersionAndTimeString("1.0,5.11-0.1:20120101T000000Z");
    ips_fmri_version_and_time shorter;
    shorter.SetVersionAndTimeString("1.0");
    EXPECT_GT(ips_fmri_version_and_time::CompareVersAndTime(longer, shorter, false, false), 0);

    // The left text lacks publisher, build, branch and time, and as a partial FMRI it equals a
    // right side that has them. The same pair with an exact left side gives -1 further down.
    EXPECT_EQ(Order<true>("pkg:/library/zlib@1.2.3",
                          "pkg://main/library/zlib@1.2.3,5.11-0.175:20120101T000000Z"),
              0);
    EXPECT_EQ(Order<true>("pkg:/library/zlib@1.2.3", "pkg://main/library/zlib@1.2.3.1,5.11"), -1);
    EXPECT_EQ(Order<false>("pkg:/library/zlib@1.2.3",
                           "pkg://main/library/zlib@1.2.3,5.11-0.175:20120101T000000Z"),
              -1);
    // The publisher decides first, a before b, although the category z comes after a.
    EXPECT_EQ(Order<false>("pkg://a/z/x", "pkg://b/a/x"), -1);
    // The package name, abc before abd, outranks category and version, each of which would give
    // the opposite order.
    EXPECT_EQ(Order<false>("pkg://a/z/abc@9", "pkg://a/a/abd@1"), -1);
    EXPECT_EQ(Order<false>("pkg://a/x@1:20120101T000000Z", "pkg://a/x@1:20120102T000000Z"), -1);
    // An absent time stamp sorts before a present one.
    EXPECT_EQ(Order<false>("pkg://a/x@1", "pkg://a/x@1:20120101T000000Z"), -1);
    // Both components tie at 1, and the comparison then needs a and b, which are no numbers.
    EXPECT_THROW(Order<false>("pkg://a/x@1.a", "pkg://a/x@1.b"), NoSuchObject);
}

// Asked only whether a value exists (no result slot), the getters of the optional parts still
// read the FMRI, so that an absent part does not exist.
TEST(IpsFmri, ExistenceOfAPartReadsTheFmri) {
    ips_fmri<false> fmri;
    fmri.SetFmriString(std::string("pkg:/a@1.0"));
    // With a null slot there is nowhere to put a value, so the getter answers by returning true or
    // by throwing.
    const InspectorResult<inspector_string> noText(nullptr);
    // The outer parentheses keep the commas between the template arguments from splitting the
    // macro argument.
    EXPECT_THROW((IH_StrPropOfCD<ips_fmri<false>, &ips_fmri_base::TimeStamp>(noText, Of{}, fmri)),
                 NoSuchObject);
    EXPECT_TRUE((IH_StrPropOfCD<ips_fmri<false>, &ips_fmri_base::Version>(noText, Of{}, fmri)));
    using Build = ips_ver_part<buildVersionPart>;
    using Component = ips_ver_part<componentVersionPart>;
    // The version 1.0 has a component but no build, so this getter throws and the one for the
    // component returns true.
    EXPECT_THROW((IH_OptPropOf<Build, ips_fmri<false>, &ips_fmri_base::BuildVersion>(
                     InspectorResult<Build>(nullptr), Of{}, fmri)),
                 NoSuchObject);
    EXPECT_TRUE((IH_OptPropOf<Component, ips_fmri<false>, &ips_fmri_base::ComponentVersion>(
        InspectorResult<Component>(nullptr), Of{}, fmri)));
}

} // namespace

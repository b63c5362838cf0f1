// The location algebra: children (UTF-8 and binary), parents, last names, the root, the ancestry
// tests, the split of a wildcard path and the date of a day-named file, with their errors.
#include "foundation/io/filelocation/FileLocation.h"

#include "foundation/io/filelocation/BinaryManipulationNotSupported.h"
#include "foundation/io/filelocation/FileLocationErrors.h"
#include "foundation/io/filelocation/FileNameErrors.h"
#include "foundation/io/filelocation/tests/TextViews.h"
#include "foundation/text/errors/ExceptionCopier.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

using namespace filelocationtest;

namespace {

// Goes through the bytes because PathRef throws for a binary path that is not valid UTF-8, and
// these tests use such paths.
std::string PathOf(const UnixPlatform::FileLocation& location) {
    return Text(location.BinaryPathRef());
}

// NameBinaryRef serves both kinds of name and does not throw, unlike NameURef.
std::string NameOf(const UnixPlatform::FileName& name) {
    return Text(name.NameBinaryRef());
}

struct JoinCase {
    std::string parent;
    std::string name;
    std::string child;
};

// googletest finds this function by argument-dependent lookup, so it must stay in the namespace of
// its type. A failing case is then reported by its strings.
void PrintTo(const JoinCase& c, std::ostream* out) {
    *out << testing::PrintToString(c.parent) << " + " << testing::PrintToString(c.name);
}

class ChildOfUTF8Parent : public testing::TestWithParam<JoinCase> {};

TEST_P(ChildOfUTF8Parent, JoinsWithOneSlashAndDropsTheNamesOuterSlashes) {
    const JoinCase& c = GetParam();
    const FileLocation parent(U(c.parent));
    const FileLocation child = parent.Child(U(c.name));
    // A UTF-8 parent must give a UTF-8 child; only then is the PathRef check below about the
    // joined text alone.
    EXPECT_FALSE(child.IsBinary());
    EXPECT_EQ(Text(child.PathRef()), c.child);
    // The joining constructor delegates to Child, and both ways must give the same path.
    EXPECT_EQ(PathOf(UnixPlatform::FileLocation(parent, U(c.name))), c.child);
}

// For "/" and "/x/" the name is trimmed to "x" and the parent already ends in a slash, so the
// result is "/x". The names "" and "/" both trim to nothing and give the parent back. ".." is
// joined like any other name, since nothing is resolved.
INSTANTIATE_TEST_SUITE_P(FileLocation, ChildOfUTF8Parent,
                         testing::Values(JoinCase{"/var/tmp", "x", "/var/tmp/x"},
                                         JoinCase{"/", "x", "/x"}, JoinCase{"/", "/x/", "/x"},
                                         JoinCase{"/a", "//b//", "/a/b"}, JoinCase{"/a", "", "/a"},
                                         JoinCase{"/a", "/", "/a"}, JoinCase{"/a", "b/c", "/a/b/c"},
                                         JoinCase{"rel", "x", "rel/x"},
                                         JoinCase{"/a", "..", "/a/.."}));

TEST(FileLocation, ChildCarriesTheParentsEncodingAndParentDoesNot) {
    FileLocation parent(U("/etc"));
    parent.SetEncoding(IANANamedTextEncoding("ISO-8859-1"));
    const FileLocation child = parent.Child(U("hosts"));
    // Stops the test here when the encoding is missing, because the next line dereferences it.
    ASSERT_FALSE(child.Encoding().IsNull());
    // The lower-case spelling shows that encoding names compare without regard to case.
    EXPECT_EQ(*child.Encoding(), IANANamedTextEncoding("iso-8859-1"));
    // Parent builds its result from the path alone, so the encoding is not handed upwards.
    EXPECT_TRUE(child.Parent().Encoding().IsNull());
}

// Both routes are tried because each has its own check: Child refuses before it trims the name,
// and CreateBinaryLocation refuses when called directly.
TEST(FileLocation, ChildOfTheEmptyLocationIsRefused) {
    EXPECT_THROW(FileLocation().Child(U("x")), EmptyFileLocationError);
    EXPECT_THROW(UnixPlatform::FileLocation::CreateBinaryLocation(FileLocation(), B("x")),
                 EmptyFileLocationError);
}

// A binary child remembers where the child begins, so its name and parent come back exactly even
// when the child itself holds a '/'.
TEST(FileLocation, BinaryChildKeepsItsNameAndParentApart) {
    // The parent has 6 bytes, so the slash added behind it is at index 6 and becomes the offset.
    // Name starts at 7 and Parent takes the first 6 bytes; the '/' inside "a/b\xFF" plays no part.
    const UnixPlatform::FileLocation parent(B("/data\xE9"));
    const UnixPlatform::FileLocation child(parent, B("/a/b\xFF/"));
    EXPECT_TRUE(child.IsBinary());
    EXPECT_EQ(PathOf(child), "/data\xE9/a/b\xFF");
    EXPECT_EQ(NameOf(child.Name()), "a/b\xFF");
    EXPECT_TRUE(child.Name().IsBinary());
    EXPECT_EQ(PathOf(child.Parent()), "/data\xE9");
    EXPECT_TRUE(child.Parent().IsBinary());
}

TEST(FileLocation, UTF8ChildOfABinaryParentIsBinary) {
    // This parent already ends in '/', at index 3, and that slash becomes the separator. Name
    // therefore starts at 4 with "x/y", while a search for the last '/' would give "y". The parent
    // comes back as its first 3 bytes, without the trailing slash.
    const UnixPlatform::FileLocation parent(B("/d\xE9/"));
    const FileLocation child = FileLocation(parent).Child(U("x/y"));
    EXPECT_TRUE(child.IsBinary());
    EXPECT_EQ(PathOf(child), "/d\xE9/x/y");
    EXPECT_EQ(NameOf(child.Name()), "x/y");
    EXPECT_EQ(PathOf(child.Parent()), "/d\xE9");
}

TEST(FileLocation, BinaryChildOfAUTF8ParentAndEmptyBinaryChild) {
    const FileLocation parent(U("/tmp"));
    const UnixPlatform::FileLocation child(parent, B("n\xE9"));
    EXPECT_TRUE(child.IsBinary());
    EXPECT_EQ(PathOf(child), "/tmp/n\xE9");
    // "//" trims to nothing, so the result holds the bytes of "/tmp" as a binary location.
    const UnixPlatform::FileLocation same(parent, B("//"));
    EXPECT_TRUE(same.IsBinary());
    // Locations compare by their bytes, so the different kinds do not matter.
    EXPECT_EQ(same.Compare(parent), 0);
    // No split is recorded for an empty child; Parent cuts "/tmp" at its only slash and returns
    // the root.
    EXPECT_EQ(PathOf(same.Parent()), "/");
}

struct ParentCase {
    std::string path;
    std::string parent;
    std::string name;
};

void PrintTo(const ParentCase& c, std::ostream* out) {
    *out << testing::PrintToString(c.path);
}

class ParentAndName : public testing::TestWithParam<ParentCase> {};

TEST_P(ParentAndName, SplitAtTheLastSlash) {
    const ParentCase& c = GetParam();
    // A binary location made from a whole path has no recorded child offset, so both kinds must
    // split at the last '/' alike. The streamed label tells which of the two failed.
    for (const bool binary : {false, true}) {
        const FileLocation location =
            binary ? FileLocation(UnixPlatform::FileLocation(B(c.path))) : FileLocation(U(c.path));
        EXPECT_EQ(PathOf(location.Parent()), c.parent) << (binary ? "binary" : "UTF-8");
        EXPECT_EQ(NameOf(location.Name()), c.name) << (binary ? "binary" : "UTF-8");
        EXPECT_FALSE(location.IsRoot());
    }
}

// In "/a//b" the last slash is at index 3, which leaves "/a/" with its slash. In "//x" it is at
// index 1, which leaves "/". "/a" has it at index 0 and takes the branch that returns the root.
INSTANTIATE_TEST_SUITE_P(FileLocation, ParentAndName,
                         testing::Values(ParentCase{"/a/b", "/a", "b"}, ParentCase{"/a", "/", "a"},
                                         ParentCase{"a/b", "a", "b"},
                                         ParentCase{"/a/b/../c", "/a/b/..", "c"},
                                         ParentCase{"/a//b", "/a/", "b"},
                                         ParentCase{"//x", "/", "x"}));

TEST(FileLocation, ParentErrorsNameTheLocation) {
    // The error comes from the root test at the start of Parent, before any search for a slash.
    EXPECT_THROW(FileLocation().Parent(), EmptyFileLocationError);
    try {
        FileLocation(U("/")).Parent();
        // Reached only if Parent returned, so a missing exception fails the test instead of
        // passing unnoticed.
        FAIL() << "the root has no parent";
    } catch (const RootHasNoParent& e) {
        EXPECT_EQ(Text(e.GetFirstPath()), "/");
        EXPECT_EQ(e.GetCode(), 0);
    }
    try {
        FileLocation(U("a")).Parent();
        FAIL() << "a single relative component has no parent";
    } catch (const InvalidFileLocation& e) {
        // The error carries the location that was asked, not some part of it.
        EXPECT_EQ(Text(e.GetFirstPath()), "a");
    }
    // The binary form fails in the same way: a single component holds no '/' to cut at.
    EXPECT_THROW(UnixPlatform::FileLocation(B("name\xE9")).Parent(), InvalidFileLocation);
    EXPECT_THROW(UnixPlatform::FileLocation(B("/")).Parent(), RootHasNoParent);
}

TEST(FileLocation, LocationErrorsKeepTheirClassWhenCopied) {
    try {
        FileLocation(U("/")).Parent();
    } catch (...) {
        // The copy has to be made inside the handler, while there is a current exception to copy.
        AutoPtr<CaughtException> copy = CopyCurrentException();
        // Throwing from the copy must still match the derived class; a copy cut down to a base
        // class would fail here.
        EXPECT_THROW(ConsumeAndThrowACopy(std::move(copy)), RootHasNoParent);
    }
}

TEST(FileLocation, NamesOfTheRootAndTheEmptyLocationAreEmpty) {
    // The last slash of "/" is at index 0, so the name starts at 1, the end of the path.
    EXPECT_TRUE(FileLocation(U("/")).Name().IsEmpty());
    EXPECT_TRUE(FileLocation().Name().IsEmpty());
    // A path kept with its trailing slash (local text) has an empty last name.
    EXPECT_TRUE(FileLocation(UnixPlatform::FileLocation("/var/tmp/")).Name().IsEmpty());
    // Without a slash the whole path is the name, although Parent refuses such a path.
    EXPECT_EQ(NameOf(FileLocation(U("plain")).Name()), "plain");
}

TEST(FileLocation, IsRootOnlyForTheSingleSlash) {
    EXPECT_TRUE(FileLocation(U("/")).IsRoot());
    EXPECT_TRUE(FileLocation(U("//")).IsRoot()) << "the trailing-slash rule leaves '/'";
    EXPECT_TRUE(UnixPlatform::FileLocation(B("/")).IsRoot());
    EXPECT_FALSE(FileLocation(U("/a")).IsRoot());
    // An empty location is neither root nor non-root: the question itself is refused.
    EXPECT_THROW(FileLocation().IsRoot(), EmptyFileLocationError);
    EXPECT_THROW(FileLocation().RequireNonEmpty(), EmptyFileLocationError);
    EXPECT_NO_THROW(FileLocation(U("a")).RequireNonEmpty());
}

TEST(FileLocation, SiblingIsTheNameBesideTheLocation) {
    const FileLocation program(U("/opt/ZELClient/bin/ZELClient"));
    EXPECT_EQ(PathOf(program.Sibling(FileName(U("TriggerClientUI")))),
              "/opt/ZELClient/bin/TriggerClientUI");
    // The root has nothing beside it, and the error expected is the one Parent throws for it.
    EXPECT_THROW(FileLocation(U("/")).Sibling(FileName(U("x"))), RootHasNoParent);
}

// The two flags differ only where both paths are equal: a location counts as equal or descendant
// of itself, but not as its descendant.
struct AncestryCase {
    std::string ancestor;
    std::string location;
    bool equalOrDescendant;
    bool descendant;
};

void PrintTo(const AncestryCase& c, std::ostream* out) {
    *out << testing::PrintToString(c.ancestor) << " over " << testing::PrintToString(c.location);
}

class Ancestry : public testing::TestWithParam<AncestryCase> {};

TEST_P(Ancestry, IsJudgedOnThePathText) {
    const AncestryCase& c = GetParam();
    const FileLocation ancestor(U(c.ancestor));
    const FileLocation location(U(c.location));
    EXPECT_EQ(EqualOrDescendant(ancestor, location), c.equalOrDescendant);
    EXPECT_EQ(IsDescendant(ancestor, location), c.descendant);
}

// "/ab" begins with the text of "/a" but is no child of it, so a plain prefix test would be wrong.
// "/a/../b" counts as lying under "/a", because ".." is not resolved.
INSTANTIATE_TEST_SUITE_P(FileLocation, Ancestry,
                         testing::Values(AncestryCase{"/a", "/a", true, false},
                                         AncestryCase{"/a", "/a/b", true, true},
                                         AncestryCase{"/a", "/ab", false, false},
                                         AncestryCase{"/a/b", "/a", false, false},
                                         AncestryCase{"/", "/x/y", true, true},
                                         AncestryCase{"/a", "/a/../b", true, true},
                                         AncestryCase{"a", "a/b", true, true}));

TEST(FileLocation, AncestryNeedsTwoLocationsAndAnAbsolutePathToClimb) {
    // The empty location is tried on either side, then on both, since each argument must be
    // refused.
    EXPECT_THROW(EqualOrDescendant(FileLocation(), FileLocation(U("/a"))), EmptyFileLocationError);
    EXPECT_THROW(EqualOrDescendant(FileLocation(U("/a")), FileLocation()), EmptyFileLocationError);
    EXPECT_THROW(IsDescendant(FileLocation(), FileLocation()), EmptyFileLocationError);
    // Going up from "a/b" reaches "a", which has no parent and is not "/x", hence the error. The
    // case "a" over "a/b" above succeeds because the ancestor is met before the path runs out.
    EXPECT_THROW(EqualOrDescendant(FileLocation(U("/x")), FileLocation(U("a/b"))),
                 InvalidFileLocation);
    // The location asked about is binary and its ancestor is UTF-8, so the test must work across
    // both kinds.
    const UnixPlatform::FileLocation binaryChild(FileLocation(U("/a")), B("b\xE9"));
    EXPECT_TRUE(IsDescendant(FileLocation(U("/a")), FileLocation(binaryChild)));
}

struct WildcardCase {
    std::string text;
    std::string folder;
    std::string pattern;
};

void PrintTo(const WildcardCase& c, std::ostream* out) {
    *out << testing::PrintToString(c.text);
}

class Wildcard : public testing::TestWithParam<WildcardCase> {};

TEST_P(Wildcard, SplitsOnlyAPatternInTheLastComponent) {
    const WildcardCase& c = GetParam();
    // Starts with another path to show that the folder is overwritten, even by the empty location
    // that "*.txt" leaves.
    FileLocation folder(U("/previous"));
    EXPECT_EQ(Text(MakeFileLocationWithWildcard(U(c.text), folder)), c.pattern);
    EXPECT_EQ(PathOf(folder), c.folder);
    // The platform's own overload must split in the same way as the portable one.
    UnixPlatform::FileLocation platformFolder;
    EXPECT_EQ(Text(UnixPlatform::MakeFileLocationWithWildcard(U(c.text), platformFolder)),
              c.pattern);
    EXPECT_EQ(PathOf(platformFolder), c.folder);
}

INSTANTIATE_TEST_SUITE_P(
    FileLocation, Wildcard,
    testing::Values(WildcardCase{"/var/log/*.log", "/var/log", "*.log"},
                    WildcardCase{"*.txt", "", "*.txt"}, WildcardCase{"?", "", "?"},
                    WildcardCase{"/etc/hosts", "/etc/hosts", ""}, WildcardCase{"/*", "/", "*"},
                    WildcardCase{"/a*/b", "/a*/b", ""}, WildcardCase{"/a/b?/", "/a/b?", ""}));

TEST(FileLocation, WildcardSplitOfEmptyTextIsRefused) {
    FileLocation folder;
    // Empty text has neither a folder nor a pattern, so it is an error and not an empty result.
    EXPECT_THROW(MakeFileLocationWithWildcard(U(""), folder), EmptyFileLocationError);
}

struct DateCase {
    std::string name;
    std::uint32_t year;
    std::uint32_t month;
    std::uint32_t day;
};

void PrintTo(const DateCase& c, std::ostream* out) {
    *out << testing::PrintToString(c.name);
}

class DateFromName : public testing::TestWithParam<DateCase> {};

// No range is checked: "20241399" gives month 13 and day 99. In "2024013.log" the eighth byte is
// the dot, so the day is 3 * 10 + 254 = 284. In "A0240101" the 'A' stands for 17 thousands, so the
// year is 17000 + 24.
TEST_P(DateFromName, ReadsTheFirstEightBytesUnchecked) {
    const DateCase& c = GetParam();
    std::uint32_t year = 0, month = 0, day = 0;
    GetDateFromNameInFileLocation(FileLocation(U("/logs/" + c.name)), year, month, day);
    EXPECT_EQ(year, c.year);
    EXPECT_EQ(month, c.month);
    EXPECT_EQ(day, c.day);
}

// A dot counts as ('.' - '0') modulo 256 = 254; 'A' as 17.
INSTANTIATE_TEST_SUITE_P(FileLocation, DateFromName,
                         testing::Values(DateCase{"20240131.log", 2024, 1, 31},
                                         DateCase{"20241399", 2024, 13, 99},
                                         DateCase{"2024013.log", 2024, 1, 10 * 3 + 254},
                                         DateCase{"A0240101", 17000 + 24, 1, 1}));

TEST(FileLocation, DateFromAShortNameIsRefused) {
    // 7 is in none of the results a date could give here, so a write to the year would show.
    std::uint32_t year = 7, month = 7, day = 7;
    // "2024013" has seven bytes, one fewer than a date needs.
    EXPECT_THROW(GetDateFromNameInFileLocation(FileLocation(U("/logs/2024013")), year, month, day),
                 IllegalFileName);
    // A refused name must leave the caller's year as it was.
    EXPECT_EQ(year, 7u);
}

} // namespace

// File locations: the trailing-slash rule, paths that round-trip through their text, independent
// copies, binary locations (display, UTF-8 view), comparison, and the NUL-terminated bytes handed
// to system calls.
#include "foundation/io/filelocation/FileLocation.h"

#include "foundation/io/fileerrors/BadFileNameError.h"
#include "foundation/io/filelocation/UnrepresentableBinaryString.h"
#include "foundation/io/filelocation/tests/TextViews.h"
#include "foundation/text/transcoding/UnixLocal8Bit.h"
#include "foundation/io/filelocation/UnixFileNameText.h"
#include "testing/ScopedLocale.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>

using namespace filelocationtest;

namespace {

// The bytes of a NUL-terminated path, after checking that the terminator is there.
std::string Terminated(const AutoNullTerminated<Local8Bit>& path) {
    // Reads one unit behind the counted size, where the terminator must stand without being part
    // of the size.
    EXPECT_EQ(path.begin()[path.SizeInUnits()], '\0') << "no NUL behind the path";
    // The size is passed along so that the string does not end early at a NUL inside the path.
    return std::string(path.begin(), path.SizeInUnits());
}

struct SlashCase {
    std::string given;
    std::string kept;
};

// Must stay in the namespace of its type, where googletest looks it up to print a failing case.
void PrintTo(const SlashCase& c, std::ostream* out) {
    *out << testing::PrintToString(c.given);
}

class TrailingSlash : public testing::TestWithParam<SlashCase> {};

TEST_P(TrailingSlash, UTF8ConstructorsDropOneTrailingSlash) {
    const SlashCase& c = GetParam();
    EXPECT_EQ(Text(FileLocation(U(c.given)).PathRef()), c.kept);
    // An owned, non-const string selects the constructor that takes its argument over; that one
    // must apply the same slash rule as the constructor from a view.
    AutoUString<UTF8> owned = MakeUString(U(c.given));
    const FileLocation taken(owned);
    EXPECT_EQ(Text(taken.PathRef()), c.kept);
    EXPECT_TRUE(owned.IsEmpty()) << "the string is taken over";
}

// Just one slash goes: "a//" keeps "a/", and "//" becomes "/". A lone "/" stays, as dropping it
// would turn the root into the empty location. Dots and inner double slashes are left as they are.
INSTANTIATE_TEST_SUITE_P(FileLocation, TrailingSlash,
                         testing::Values(SlashCase{"", ""}, SlashCase{"/", "/"},
                                         SlashCase{"/var/tmp/", "/var/tmp"}, SlashCase{"a//", "a/"},
                                         SlashCase{"//", "/"},
                                         SlashCase{"/a/./b/../c", "/a/./b/../c"},
                                         SlashCase{"rel//x", "rel//x"}));

TEST(FileLocation, LocalTextIsKeptExactlyWithItsTrailingSlash) {
    // A plain C string selects the constructor for local text, which does not apply the slash
    // rule.
    const UnixPlatform::FileLocation local("/var/tmp/");
    EXPECT_EQ(Text(local.PathRef()), "/var/tmp/");
    // A null pointer gives the empty location. The cast is needed to choose the C-string
    // constructor, since a bare nullptr names no particular pointer type.
    EXPECT_TRUE(UnixPlatform::FileLocation(static_cast<const char*>(nullptr)).IsEmpty());
}

TEST(FileLocation, PathsRoundTripThroughTheirText) {
    // Fixes the locale, so that the result does not depend on the environment the tests run in.
    Testing::ScopedLocale utf8("C.UTF-8");
    for (const std::string path :
         {"/", "/var/log/syslog", "relative/x y", "/tmp/\xC3\xA9t\xC3\xA9", "/a\xF0\x9F\x98\x80"}) {
        const FileLocation first(U(path));
        // Builds the second location from the text of the first, which is the round trip being
        // tested.
        const FileLocation second(first.PathRef());
        EXPECT_EQ(Text(second.PathRef()), path);
        EXPECT_EQ(first.Compare(second), 0);
        EXPECT_EQ(Text(first.GetDisplayPath()), path);
        EXPECT_EQ(Text(first.BinaryPathRef()), path);
    }
}

TEST(FileLocation, EmptyLocationHasNoPathAndOrdersFirst) {
    const FileLocation empty;
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_FALSE(empty.IsBinary());
    EXPECT_TRUE(empty.PathRef().IsEmpty());
    EXPECT_TRUE(empty.GetDisplayPath().IsEmpty());
    // Even the empty path comes back with its terminator.
    EXPECT_EQ(Terminated(empty.LibPath()), "");
    EXPECT_TRUE(FileLocation(U("")).IsEmpty());
    EXPECT_TRUE(UnixPlatform::FileLocation(B("")).IsEmpty());
    // Empty bytes are a prefix of every other path and so order before it.
    EXPECT_LT(empty.Compare(FileLocation(U("a"))), 0);
    EXPECT_EQ(empty, FileLocation(U("")));
}

TEST(FileLocation, CopiesAreIndependentAndCarryTheEncoding) {
    FileLocation original(U("/etc/hosts"));
    original.SetEncoding(IANANamedTextEncoding("ISO-8859-1"));
    const FileLocation copy(original);
    FileLocation assigned;
    assigned = original;
    // Changes the original after both copies were made; a copy that shared its path or encoding
    // would show the change below.
    original = FileLocation(U("/other"));

    // The list holds pointers, so the loop looks at the two locations themselves and makes no
    // further copies.
    for (const FileLocation* location :
         std::initializer_list<const FileLocation*>{&copy, &assigned}) {
        EXPECT_EQ(Text(location->PathRef()), "/etc/hosts");
        ASSERT_FALSE(location->Encoding().IsNull());
        EXPECT_EQ(*location->Encoding(), IANANamedTextEncoding("iso-8859-1"));
    }
    // Assignment replaces the encoding along with the path, here by none.
    EXPECT_TRUE(original.Encoding().IsNull());
}

TEST(FileLocation, MovedFromLocationIsEmpty) {
    FileLocation source(U("/etc/hosts"));
    source.SetEncoding(IANANamedTextEncoding("UTF-8"));
    const FileLocation moved(std::move(source));
    EXPECT_EQ(Text(moved.PathRef()), "/etc/hosts");
    EXPECT_FALSE(moved.Encoding().IsNull());
    EXPECT_TRUE(
        source.IsEmpty()); // NOLINT(bugprone-use-after-move): a moved-from location is empty
    // The encoding moves with the path, so nothing of the old value stays behind.
    EXPECT_TRUE(source.Encoding().IsNull());
}

TEST(FileLocation, PortableAndPlatformLocationsConvertByCopying) {
    const UnixPlatform::FileLocation binary(B("/x\xE9"));
    const FileLocation portable(binary);
    EXPECT_TRUE(portable.IsBinary());
    EXPECT_EQ(Text(portable.BinaryPathRef()), "/x\xE9");
    // The conversion back is implicit and must keep the bytes, which are not valid UTF-8 and could
    // not pass through text.
    const UnixPlatform::FileLocation back = portable;
    EXPECT_EQ(back.Compare(binary), 0);
}

TEST(FileLocation, BinaryLocationShowsHexAndTheTextWhenItIsUTF8) {
    const UnixPlatform::FileLocation invalid(B("/x\xE9"));
    // Two hex digits for each byte: 2f is '/', 78 is 'x', and e9 is the byte that makes the path
    // invalid as UTF-8.
    EXPECT_EQ(Text(invalid.GetDisplayPath()), "2f78e9");
    EXPECT_THROW(invalid.PathRef(), UnrepresentableBinaryStringU8);

    const UnixPlatform::FileLocation valid(B("/\xC3\xA9"));
    // The hex comes first even for valid text, so the exact bytes can be read in both cases.
    EXPECT_EQ(Text(valid.GetDisplayPath()), "2fc3a9 (UTF8: /\xC3\xA9)");
    EXPECT_EQ(Text(valid.PathRef()), "/\xC3\xA9");
    // A binary path keeps its trailing slash: it is taken exactly as given.
    EXPECT_EQ(Text(UnixPlatform::FileLocation(B("/a/")).BinaryPathRef()), "/a/");
}

struct Utf8Case {
    std::string bytes;
    bool valid;
};

void PrintTo(const Utf8Case& c, std::ostream* out) {
    *out << testing::PrintToString(c.bytes) << (c.valid ? " valid" : " invalid");
}

class BinaryText : public testing::TestWithParam<Utf8Case> {};

// Only well-formed UTF-8 is shown and given out as text: no overlong form (C0 AF would decode to
// '/'), no encoded surrogate, nothing beyond U+10FFFF, no cut-off sequence.
TEST_P(BinaryText, IsGivenOutOnlyWhenWellFormedUTF8) {
    const UnixPlatform::FileLocation location(B(GetParam().bytes));
    const std::string shown = Text(location.GetDisplayPath());
    if (GetParam().valid) {
        // The text must be the same bytes, not a converted form of them.
        EXPECT_EQ(Text(location.PathRef()), GetParam().bytes);
        EXPECT_NE(shown.find(" (UTF8: "), std::string::npos);
    } else {
        EXPECT_THROW(location.PathRef(), UnrepresentableBinaryStringU8);
        // The display must not claim a UTF-8 form for the same bytes that PathRef refuses.
        EXPECT_EQ(shown.find(" (UTF8: "), std::string::npos);
    }
}

// The cases sit on the borders of UTF-8. F4 8F BF BF is U+10FFFF, the last code point, and F4 90
// 80 80 would be the next. E0 80 AF is a three-byte overlong '/', and ED A0 80 encodes the
// surrogate U+D800. 80 is a continuation byte without a lead, F8 would start a five-byte form, and
// in C3 28 the second byte is no continuation.
INSTANTIATE_TEST_SUITE_P(
    FileLocation, BinaryText,
    testing::Values(Utf8Case{"/plain", true}, Utf8Case{"/\xC3\xA9", true},
                    Utf8Case{"/\xE2\x82\xAC", true}, Utf8Case{"/\xF0\x9F\x98\x80", true},
                    Utf8Case{"/\xF4\x8F\xBF\xBF", true}, Utf8Case{"/\xC0\xAF", false},
                    Utf8Case{"/\xE0\x80\xAF", false}, Utf8Case{"/\xED\xA0\x80", false},
                    Utf8Case{"/\xF4\x90\x80\x80", false}, Utf8Case{"/\xC3", false},
                    Utf8Case{"/\xE2\x82", false}, Utf8Case{"/\x80", false},
                    Utf8Case{"/\xF8\x88\x80\x80\x80", false}, Utf8Case{"/\xC3\x28", false}));

struct OrderCase {
    std::string before;
    std::string after;
};

void PrintTo(const OrderCase& c, std::ostream* out) {
    *out << testing::PrintToString(c.before) << " < " << testing::PrintToString(c.after);
}

class LocationOrder : public testing::TestWithParam<OrderCase> {};

TEST_P(LocationOrder, ComparesPathBytesUnsigned) {
    const FileLocation before(U(GetParam().before));
    const FileLocation after(U(GetParam().after));
    // Both directions are checked, so a comparison that returned the same sign for either order
    // would fail.
    EXPECT_LT(before.Compare(after), 0);
    EXPECT_GT(after.Compare(before), 0);
    EXPECT_FALSE(before == after);
}

// "/a/b" comes before "/ab" because '/' is 2F and 'b' is 62. 7F before 80 holds only for unsigned
// bytes: as a signed char, 80 would be -128 and order first.
INSTANTIATE_TEST_SUITE_P(FileLocation, LocationOrder,
                         testing::Values(OrderCase{"", "a"}, OrderCase{"a", "a/b"},
                                         OrderCase{"A", "a"}, OrderCase{"/a/b", "/ab"},
                                         OrderCase{"\x7F", "\x80"}));

TEST(FileLocation, BinaryAndUTF8LocationsWithTheSameBytesAreEqual) {
    const UnixPlatform::FileLocation binary(B("/etc/hosts"));
    EXPECT_TRUE(binary.IsBinary());
    EXPECT_EQ(binary.Compare(FileLocation(U("/etc/hosts"))), 0);
    // The shorter path is a prefix of the longer one and orders before it; the extra byte need not
    // be valid text.
    EXPECT_LT(binary.Compare(UnixPlatform::FileLocation(B("/etc/hosts\xFF"))), 0);
}

TEST(FileLocation, LibPathIsNulTerminatedAndReachesTheFile) {
    Testing::ScopedLocale utf8("C.UTF-8");
    // If the locale could not be set, the rest would be tested under another one, so the test
    // stops here.
    ASSERT_TRUE(utf8.Active());
    Testing::TemporaryFolder folder;
    const std::string path = folder.WriteFile("r\xC3\xA9sum\xC3\xA9.txt", "12345");
    const FileLocation location(U(path));
    // Held in a variable because `stat` reads through its pointer, which must still be valid then.
    const AutoNullTerminated<Local8Bit> lib = location.LibPath();
    EXPECT_EQ(Terminated(lib), path);
    struct stat status {};
    // `status` is filled only when the call succeeds, so a failure must end the test before the
    // size is read.
    ASSERT_EQ(::stat(lib.begin(), &status), 0);
    EXPECT_EQ(status.st_size, 5);
}

TEST(FileLocation, LibPathOfBinaryLocationIsTheBytesUnchanged) {
    // The bytes are neither ASCII nor valid UTF-8, so any conversion on the way to LibPath would
    // fail or change them.
    Testing::ScopedLocale ascii("C");
    const UnixPlatform::FileLocation binary(B("/tmp/\xE9\xFF"));
    EXPECT_EQ(Terminated(binary.LibPath()), "/tmp/\xE9\xFF");
}

// A service runs in the 7-bit "C" locale: names beyond ASCII are still their UTF-8 bytes there,
// both ways, and the path reaches the file.
TEST(FileLocation, PathsBeyondASCIIAreTheirUTF8BytesInTheCLocale) {
    Testing::ScopedLocale ascii("C");
    ASSERT_TRUE(ascii.Active());
    // Shows that the "C" locale's own encoding is not UTF-8. The next line then holds only because
    // FileNamesAreUTF8 also accepts the 7-bit code set.
    ASSERT_FALSE(UnixPlatform::Local8BitIsUTF8());
    EXPECT_TRUE(UnixPlatform::FileNamesAreUTF8());
    Testing::TemporaryFolder folder;
    const std::string path = folder.WriteFile("r\xC3\xA9sum\xC3\xA9.txt", "12345");
    const AutoNullTerminated<Local8Bit> lib = FileLocation(U(path)).LibPath();
    EXPECT_EQ(Terminated(lib), path);
    struct stat status {};
    ASSERT_EQ(::stat(lib.begin(), &status), 0);
    EXPECT_EQ(status.st_size, 5);
    // The way back: the same bytes, given as local text, must read as the same UTF-8 path.
    EXPECT_EQ(Text(UnixPlatform::FileLocation(path.c_str()).PathRef()), path);
}

struct NameTextCase {
    std::string bytes;
    bool text;
};

void PrintTo(const NameTextCase& c, std::ostream* out) {
    *out << testing::PrintToString(c.bytes);
}

class FileNameText : public testing::TestWithParam<std::tuple<NameTextCase, const char*>> {};

// Well-formed UTF-8 is a text name in both locales; anything else is not (and stays binary).
TEST_P(FileNameText, TextOnlyForWellFormedUTF8) {
    const auto& [c, locale] = GetParam();
    // FileNamesAreUTF8 keeps its answer per thread for one code set. Switching locales between
    // cases makes it notice the change and decide anew.
    Testing::ScopedLocale scoped(locale);
    ASSERT_TRUE(scoped.Active()) << locale;
    const auto* begin = c.bytes.data();
    const std::optional<AutoUString<UTF8>> text =
        UnixPlatform::FileNameText(UStringRef<Local8Bit>(begin, begin + c.bytes.size()));
    // Stops on a mismatch; the check below then needs to look only at names that are text.
    ASSERT_EQ(text.has_value(), c.text);
    if (text) {
        EXPECT_EQ(Text(text->Ref()), c.bytes);
    }
}

// Eight names in two locales make 16 cases. The empty name is well-formed, so it gives an empty
// string, which differs from having no text at all.
INSTANTIATE_TEST_SUITE_P(
    FileLocation, FileNameText,
    testing::Combine(testing::Values(NameTextCase{"plain", true}, NameTextCase{"", true},
                                     NameTextCase{"caf\xC3\xA9", true},
                                     NameTextCase{"\xE2\x82\xAC\xF0\x9F\x98\x80", true},
                                     NameTextCase{"caf\xE9", false},
                                     NameTextCase{"\xC0\xAF", false},
                                     NameTextCase{"\xED\xA0\x80", false},
                                     NameTextCase{"cut\xC3", false}),
                     testing::Values("C", "C.UTF-8")));

// The path is built with its length, 8 + 1 + 5 = 14, because a string made from the literal alone
// would end at the NUL.
TEST(FileLocation, PathWithNulByteIsRefusedForSystemCalls) {
    // The system would stop at the NUL and act on "/var/opt" instead of the path named.
    const std::string withNul("/var/opt\0/../x", 14);
    // Both kinds of location must refuse: a binary path is otherwise passed on unchanged, so its
    // NUL would reach the system as well.
    EXPECT_THROW(FileLocation(U(withNul)).LibPath(), BadFileNameError);
    EXPECT_THROW(UnixPlatform::FileLocation(B(withNul)).LibPath(), BadFileNameError);
    // It can still be shown.
    EXPECT_EQ(Text(FileLocation(U(withNul)).GetDisplayPath()), withNul);
}

} // namespace

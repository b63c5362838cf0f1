// Tests of the named-encoding tag: construction limits, normalisation and equality.
#include "foundation/text/strings/IANANamedTextEncoding.h"

#include "foundation/core/textview/UStringRef.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Checks encoding names by comparing pairs, by normalising them and reading the result back, and
// by attaching them to a view. Tables drive the first two, and their expectations agree: two names
// are equal exactly when their normalised forms match.
struct EqualityCase {
    const char* a;
    const char* b;
    bool equal;
};

TEST(IANANamedTextEncodingTest, Equality) {
    const std::vector<EqualityCase> cases = {
        {"UTF-8", "utf-8", true},
        {"latin1", "ISO-8859-1", true},
        {"ascii", "US-ASCII", true},
        {"ISO_8859-1:1987", "latin1", true},
        {"ANSI_X3.4-1968", "us-ascii", true},
        {"L1", "CP819", true},
        {"utf-8", "iso-8859-1", false},
        {"utf-8", "utf8", false}, // only the listed aliases are renamed
        {"latin1", "us", false},
        {"latin", "latin1", false},
        {"", "", true},
        {"", "us-ascii", false},
    };
    for (const EqualityCase& c : cases) {
        const IANANamedTextEncoding a(c.a);
        const IANANamedTextEncoding b(c.b);
        EXPECT_EQ(a == b, c.equal) << c.a << " / " << c.b;
        // Equality has to be symmetric, so swapping an alias with its canonical name must not
        // change the answer.
        EXPECT_EQ(b == a, c.equal) << c.a << " / " << c.b;
    }
}

// Aliases in any case, the first and the last of the sorted alias table among them, become their
// canonical names; names next to an alias (a prefix, an extension, another separator) are only
// lower-cased; and a normalised name normalises to itself.
TEST(IANANamedTextEncodingTest, AliasesAreRenamedWhateverTheirCaseAndNearMissesAreNot) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"ANSI_X3.4-1968", "us-ascii"},
        {"ASCII", "us-ascii"},
        {"Iso_646.Irv:1991", "us-ascii"},
        {"CsIsoLatin1", "iso-8859-1"},
        {"IBM819", "iso-8859-1"},
        {"iso-IR-100", "iso-8859-1"},
        {"Latin1", "iso-8859-1"},
        {"US", "us-ascii"},
        {"US-ASCII", "us-ascii"},
        {"ISO-8859-1", "iso-8859-1"},
        {"U", "u"},
        {"USA", "usa"},
        {"ASCII7", "ascii7"},
        {"LATIN-1", "latin-1"},
        {"Latin", "latin"},
        {"latin1x", "latin1x"},
        {"ISO8859-1", "iso8859-1"},
        {"L2", "l2"},
        {"cp8190", "cp8190"},
        {"UTF8", "utf8"},
    };
    for (auto [name, normalised] : cases) {
        const IANANamedTextEncoding once = NormalizeIANAEncoding(IANANamedTextEncoding(name));
        EXPECT_EQ(MakeString(once.Name()), normalised) << name;
        // Feeds the result back in: "IBM819" becomes "iso-8859-1" on the first pass and must stay
        // that on the second, so normalising a name twice does no harm.
        EXPECT_EQ(MakeString(NormalizeIANAEncoding(once).Name()), normalised) << name;
    }
}

TEST(IANANamedTextEncodingTest, NormalizationLowersUnknownNamesAndKeepsTheOriginal) {
    const IANANamedTextEncoding label("Shift_JIS");
    EXPECT_EQ(MakeString(NormalizeIANAEncoding(label).Name()), "shift_jis");
    // Normalising returns a new value; the argument must keep the spelling it was built with.
    EXPECT_EQ(MakeString(label.Name()), "Shift_JIS");
    // A NUL inside the name is not a terminator.
    const IANANamedTextEncoding embedded(ConstData(std::string_view("latin1\0", 7)));
    // Six letters and the NUL make 7 units, and the explicit length of the string_view carries the
    // NUL in. The name as a whole is no alias, so it is not renamed; "iso-8859-1" would have given
    // a length of 10.
    EXPECT_EQ(NormalizeIANAEncoding(embedded).Length(), 7U);
    EXPECT_FALSE(embedded == IANANamedTextEncoding("latin1"));
}

TEST(IANANamedTextEncodingTest, NameLengthLimit) {
    const std::string longest(48, 'x');
    EXPECT_EQ(IANANamedTextEncoding(longest).Length(), 48U);
    // Lower-casing keeps the length, so a name that fills all 48 units can still be normalised.
    EXPECT_EQ(NormalizeIANAEncoding(IANANamedTextEncoding(std::string(48, 'X'))).Name(),
              ConstData(longest));
    // One unit over the limit throws; the name is not cut to fit.
    EXPECT_THROW(IANANamedTextEncoding(std::string(49, 'x')), ConstDataCapacityExceeded);
    EXPECT_TRUE(IANANamedTextEncoding().IsEmpty());
    // The cast gives the null pointer the type of a C string. Such a null makes an empty name,
    // just as the default constructor does.
    EXPECT_TRUE(IANANamedTextEncoding(static_cast<const char*>(nullptr)).IsEmpty());
}

TEST(IANANamedTextEncodingTest, TravelsWithAView) {
    const std::uint8_t bytes[] = {0xE9};
    const UStringRef<IANANamedTextEncoding> text(IANANamedTextEncoding("latin1"), bytes, bytes + 1);
    EXPECT_EQ(text.SizeInUnits(), 1U);
    // Equality looks through aliases, so this holds for "latin1" as well as for its canonical name
    // and does not tell which spelling the view carries.
    EXPECT_TRUE(text.Encoding() == IANANamedTextEncoding("ISO-8859-1"));
    EXPECT_TRUE(UStringRef<IANANamedTextEncoding>().Encoding().IsEmpty());
}

} // namespace

// Pieces of byte strings and positions in them: what a cut keeps as its whole string, the bytes
// around pieces and positions, the three walks, and fingerprints that tell places apart.
#include "relevance/types/binary/BinarySubstring.h"
#include "relevance/types/binary/BinaryPosition.h"

#include "foundation/io/filelocation/UnrepresentableBinaryString.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/types/binary/tests/BinaryTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

// Cuts pieces from a five-byte string by count, by start and length, and by what lies before or
// after a piece, then walks its bytes, the matches of a pattern and its positions. Checks on
// pieces use two views: BytesOf reads the piece itself, and WholeOf the string it was cut from,
// which bounds what the neighbouring bytes can reach. Range builds the two-integer index that
// Binary_substring takes, and FingerprintOf reduces a piece or a position to a number to compare.
// The shared string is const, so no test depends on another having run.
const binary_string abcde = Binary("abcde");

// Built from a pointer and a length, so a zero byte in the whole string does not end the copy.
std::string WholeOf(const binary_substring& piece) {
    return std::string(reinterpret_cast<const char*>(piece.Whole().begin()),
                       piece.Whole().SizeInUnits());
}

// The engine's two-integer tuple, as the index of "binary_substring".
class Range {
public:
    // The parameters hide the fields of the same name; without "this->" the tuple would point at
    // parameters that are gone once the constructor returns.
    Range(std::int64_t start, std::int64_t length) : start(start), length(length) {
        index.head.PointTo(&this->start, &tail);
        tail.PointTo(&this->length, nullptr);
    }
    // The index holds pointers to this object's own fields, so a copied index would still lead
    // into the object it was copied from.
    Range(const Range&) = delete;
    Range& operator=(const Range&) = delete;
    const StartAndLength& Index() const { return index; }

private:
    std::int64_t start;
    std::int64_t length;
    StartAndLength index;
    TupleNode tail;
};

// A new Fingerprinter for each call keeps earlier values out of the sum, so two sums can be
// compared directly.
std::uint32_t FingerprintOf(const binary_substring& piece) {
    Fingerprinter fingerprinter;
    fingerprinter << piece;
    return fingerprinter.Sum();
}

std::uint32_t FingerprintOf(const binary_position& at) {
    Fingerprinter fingerprinter;
    fingerprinter << at;
    return fingerprinter.Sum();
}

} // namespace

TEST(BinarySubstring, CutsCopyTheBytesTheObjectDenotes) {
    const binary_substring last3 = last_bytes(3, abcde);
    EXPECT_EQ(BytesOf(last3), "cde");
    EXPECT_EQ(WholeOf(last3), "abcde");
    // The start counts from the beginning of the whole string: 5 bytes less the 3 kept is 2.
    EXPECT_EQ(last3.Start(), 2u);
    // A piece of a piece has the first piece's bytes as its whole string.
    const binary_substring first2 = first_bytes(2, last3);
    EXPECT_EQ(BytesOf(first2), "cd");
    EXPECT_EQ(WholeOf(first2), "cde");
    EXPECT_EQ(BytesOf(preceding_bytes(first2)), "");
    EXPECT_EQ(BytesOf(following_bytes(first2)), "e");
    EXPECT_EQ(BytesOf(first2.GetBinaryString()), "cd");
    // The rest of a piece stays inside the whole string and reaches its other side.
    const binary_substring middle = Binary_substring(Range(1, 3).Index(), Of{}, abcde);
    const binary_substring after = following_bytes(middle);
    EXPECT_EQ(BytesOf(after), "e");
    // The rest "e" starts at 4 in "abcde", so the bytes before it are 0 to 3, including the "a"
    // that the middle piece had left out.
    EXPECT_EQ(BytesOf(preceding_bytes(after)), "abcd");
    EXPECT_EQ(BytesOf(preceding_bytes(middle)), "a");
}

TEST(BinarySubstring, OutOfRangeCutsHaveNoValue) {
    constexpr std::int64_t greatest = std::numeric_limits<std::int64_t>::max();
    EXPECT_THROW(first_bytes(6, abcde), NoSuchObject);
    EXPECT_THROW(last_bytes(6, abcde), NoSuchObject);
    EXPECT_THROW(byte(5, abcde), NoSuchObject);
    EXPECT_THROW(byte(0, Binary("")), NoSuchObject);
    // The largest unsigned count must fail just as 6 does; its bits read as a signed number would
    // be -1.
    EXPECT_THROW(first_bytes(std::numeric_limits<std::uint64_t>::max(), abcde), NoSuchObject);
    // In turn: an end at 6, past the 5 bytes; a negative start; a negative length; two pairs whose
    // sum or start is huge, where 1 + greatest does not fit in 64 signed bits; and a start past
    // the end, which fails even for zero bytes.
    for (const auto& [start, length] : std::vector<std::pair<std::int64_t, std::int64_t>>{
             {2, 4}, {-1, 1}, {1, -1}, {1, greatest}, {greatest, 1}, {6, 0}})
        EXPECT_THROW(Binary_substring(Range(start, length).Index(), Of{}, abcde), NoSuchObject)
            << start << ", " << length;
    // A start equal to the length is still in range when nothing is taken, so (5, 0) is an empty
    // piece where (6, 0) has no value.
    const binary_substring empty = Binary_substring(Range(5, 0).Index(), Of{}, abcde);
    EXPECT_EQ(BytesOf(empty), "");
    EXPECT_EQ(empty.Start(), 5u);
    EXPECT_EQ(BytesOf(byte(4, abcde)), "e");
}

TEST(BinarySubstring, TextOfAPieceMustBeUTF8) {
    // The last two bytes form one valid character and the first two include 0xFF, which UTF-8
    // never uses, so the outcome depends on the piece's bytes and not on the whole string's.
    const binary_string bytes = Binary("a\xFF\xC3\xA9");
    EXPECT_EQ(BytesOf(AsString(last_bytes(2, bytes))), "\xC3\xA9");
    EXPECT_THROW(AsString(first_bytes(2, bytes)), UnrepresentableBinaryStringU8);
}

TEST(BinarySubstring, BytesAndOccurrences) {
    byte_iterator bytes;
    std::vector<std::string> seen;
    std::vector<std::uint32_t> starts;
    // The walk is started once, then Finished is asked before each Next, with the same object
    // passed every time; a Next after the fifth byte throws.
    bytes.Start(Of{}, abcde);
    while (!bytes.Finished(Of{}, abcde)) {
        const binary_substring one = bytes.Next(Of{}, abcde);
        seen.push_back(BytesOf(one));
        starts.push_back(one.Start());
        EXPECT_EQ(WholeOf(one), "abcde");
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "c", "d", "e"}));
    EXPECT_EQ(starts, (std::vector<std::uint32_t>{0, 1, 2, 3, 4}));
    EXPECT_THROW(bytes.Next(Of{}, abcde), NoSuchObject);

    const auto occurrences = [](const binary_string& pattern, const binary_string& object) {
        binary_substring_iterator iterator;
        std::vector<std::uint32_t> at;
        // The list is declared outside the try block, so matches found before the walk ends are
        // kept whether it ends through Finished or through NoSuchObject.
        iterator.Start(pattern, Of{}, object);
        try {
            while (!iterator.Finished(pattern, Of{}, object))
                at.push_back(iterator.Next(pattern, Of{}, object).Start());
        } catch (const NoSuchObject&) {
        }
        return at;
    };
    // The search resumes after the whole match: in "aaaa" it goes on from 2, not 1, and in "aaa"
    // the single byte left after the first match is too short for another.
    EXPECT_EQ(occurrences(Binary("aa"), Binary("aaaa")), (std::vector<std::uint32_t>{0, 2}));
    EXPECT_EQ(occurrences(Binary("aa"), Binary("aaa")), (std::vector<std::uint32_t>{0}));
    // An empty pattern matches nowhere, rather than at each position.
    EXPECT_EQ(occurrences(Binary(""), abcde), std::vector<std::uint32_t>{});
    EXPECT_EQ(occurrences(Binary("abcdef"), abcde), std::vector<std::uint32_t>{});
    // The explicit lengths keep the zero bytes, at which a plain literal would be cut short.
    EXPECT_EQ(
        occurrences(Binary(std::string("\0\xFF", 2)), Binary(std::string("a\0\xFF\0\xFF", 5))),
        (std::vector<std::uint32_t>{1, 3}));
}

TEST(BinaryPosition, PositionsAndTheBytesAroundThem) {
    // Five bytes have six positions, 0 to 5; the last lies after the final byte, so 5 is valid
    // here although byte 5 does not exist.
    EXPECT_EQ(position(5, abcde).Value(), 5);
    EXPECT_THROW(position(6, abcde), NoSuchObject);
    EXPECT_EQ(BytesOf(preceding_text(position(5, abcde))), "abcde");
    EXPECT_EQ(BytesOf(following_text(position(5, abcde))), "");
    const binary_substring middle = Binary_substring(Range(1, 3).Index(), Of{}, abcde);
    EXPECT_EQ(start(middle).Value(), 1);
    // The end is the position just after the piece: start 1 plus length 3.
    EXPECT_EQ(end(middle).Value(), 4);
    const binary_substring before = preceding_text(start(middle));
    EXPECT_EQ(BytesOf(before), "a");
    // Unlike the rest of a piece, the bytes around a position are a string of their own.
    EXPECT_EQ(WholeOf(before), "a");
    EXPECT_EQ(BytesOf(following_text(end(middle))), "e");

    binary_position_iterator positions;
    // First supplies position 0 and Next the others; the loop has no condition of its own and
    // stops only when Next throws after position 5.
    std::vector<std::int64_t> seen{positions.First(abcde).Value()};
    try {
        for (;;)
            seen.push_back(positions.Next(abcde).Value());
    } catch (const NoSuchObject&) {
    }
    EXPECT_EQ(seen, (std::vector<std::int64_t>{0, 1, 2, 3, 4, 5}));
    // First starts the used iterator again on another string; an empty string still has position 0
    // and no next one.
    EXPECT_EQ(positions.First(Binary("")).Value(), 0);
    EXPECT_THROW(positions.Next(Binary("")), NoSuchObject);
}

TEST(BinarySubstring, FingerprintsTellPlacesApart) {
    const binary_substring shorter = Binary_substring(Range(1, 2).Index(), Of{}, abcde);
    const binary_substring longer = Binary_substring(Range(1, 3).Index(), Of{}, abcde);
    const binary_substring elsewhere = Binary_substring(Range(2, 2).Index(), Of{}, abcde);
    // The first pair shares a start and differs in length, the second shares a length and differs
    // in start, so both numbers must reach the fingerprint.
    EXPECT_NE(FingerprintOf(shorter), FingerprintOf(longer));
    EXPECT_NE(FingerprintOf(shorter), FingerprintOf(elsewhere));
    // Equal content in a separately built string gives an equal sum, so the fingerprint cannot
    // rest on addresses.
    EXPECT_EQ(FingerprintOf(shorter),
              FingerprintOf(Binary_substring(Range(1, 2).Index(), Of{}, Binary("abcde"))));
    EXPECT_NE(FingerprintOf(position(1, abcde)), FingerprintOf(position(2, abcde)));
    // The strings differ only in their last byte, well after position 1, so a position's
    // fingerprint must cover its whole string.
    EXPECT_NE(FingerprintOf(position(1, abcde)), FingerprintOf(position(1, Binary("abcdf"))));
}

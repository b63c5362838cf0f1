// AutoNullTerminated: a zero unit always follows the text, whether the source is taken over or
// copied; transfers keep it; MakeBinaryLocalString copies raw bytes with a terminator.
#include "foundation/text/strings/AutoNullTerminated.h"
#include "foundation/text/strings/IANANamedTextEncoding.h"
#include "foundation/text/strings/tests/TextTestSupport.h"
#include "testing/SelfAssignment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Reads the unit just behind the text as well as the text itself, since the terminator lies
// outside SizeInUnits. The typed tests run this check for four encodings on texts that are built,
// taken over, copied or transferred; the plain tests below use Local8Bit and add the growth and
// raw-byte cases. Lengths are picked around the 64 inline units, because room for one more unit
// decides whether storage can be kept.
template <class E>
void ExpectTerminated(const AutoNullTerminated<E>& s, const std::vector<typename E::Unit>& text) {
    EXPECT_EQ(Contents(s.Ref()), text);
    EXPECT_EQ(s.begin()[s.SizeInUnits()], typename E::Unit{});
}

} // namespace

template <class E>
class AutoNullTerminatedOfEncoding : public ::testing::Test {};
using TerminatedEncodings = ::testing::Types<Local8Bit, UTF8, UTF32, IANANamedTextEncoding>;
TYPED_TEST_SUITE(AutoNullTerminatedOfEncoding, TerminatedEncodings);

TYPED_TEST(AutoNullTerminatedOfEncoding, AShortTextIsTakenOverAndTerminatedInPlace) {
    const auto text = Units<TypeParam>(10);
    // Ten units leave room in the inline array, so the zero goes behind them and the capacity
    // stays 64.
    AutoUString<TypeParam> source = MakeUString(View<TypeParam>(text));
    AutoNullTerminated<TypeParam> terminated(source, false);
    ExpectTerminated(terminated, text);
    EXPECT_EQ(terminated.CapacityInUnits(), 64u);
    EXPECT_TRUE(source.IsEmpty());
}

TYPED_TEST(AutoNullTerminatedOfEncoding, AFullTextIsCopiedIntoOneMoreUnit) {
    // Both lengths fill their storage exactly, one inline and one on the heap. The terminator
    // needs a new block of 65 or 101 units, and the source is then copied rather than emptied.
    for (std::size_t length : {64u, 100u}) {
        const auto text = Units<TypeParam>(length);
        AutoUString<TypeParam> source = MakeUString(View<TypeParam>(text));
        ASSERT_EQ(source.CapacityInUnits(), length);
        AutoNullTerminated<TypeParam> terminated(source, false);
        ExpectTerminated(terminated, text);
        EXPECT_EQ(terminated.CapacityInUnits(), length + 1);
        EXPECT_EQ(Contents(source.Ref()), text) << "the source keeps a text it cannot give";
    }
}

TYPED_TEST(AutoNullTerminatedOfEncoding, ATextEndingInItsTerminatorDropsIt) {
    for (std::size_t length : {5u, 64u, 100u}) {
        auto withTerminator = Units<TypeParam>(length);
        withTerminator.back() = typename TypeParam::Unit{};
        AutoUString<TypeParam> source = MakeUString(View<TypeParam>(withTerminator));
        const auto* storage = source.begin();
        // With true, the last unit already is the terminator and leaves the text: 64 units become
        // a text of 63 with its zero behind it, and no extra room is needed.
        AutoNullTerminated<TypeParam> terminated(source, true);
        withTerminator.pop_back();
        ExpectTerminated(terminated, withTerminator);
        // Only the 100-unit text sits in a heap block whose address can be handed over; 5 and 64
        // units are inline and have to be copied into the new object.
        EXPECT_EQ(terminated.begin() == storage, length > 64);
        EXPECT_TRUE(source.IsEmpty());
    }
}

TYPED_TEST(AutoNullTerminatedOfEncoding, AnEmptyTextClaimingATerminatorIsRefused) {
    AutoUString<TypeParam> source;
    // Dropping a terminator from an empty text would put the end before the start of the storage,
    // which SetEnd rejects. The source remains usable, as the next construction shows.
    ExpectOutOfRange([&] { AutoNullTerminated<TypeParam> t(source, true); }, "SetEnd out of range");
    AutoNullTerminated<TypeParam> empty(source, false);
    ExpectTerminated(empty, {});
}

TYPED_TEST(AutoNullTerminatedOfEncoding, TransferKeepsTheTerminatorOnBothSides) {
    for (std::size_t length : {10u, 100u}) {
        const auto text = Units<TypeParam>(length);
        AutoNullTerminated<TypeParam> source(View<TypeParam>(text));
        // Construction from a non-const object transfers the text. The emptied source must still
        // end in a zero unit, so its begin() stays a valid C string.
        AutoNullTerminated<TypeParam> taken(source);
        ExpectTerminated(taken, text);
        ExpectTerminated(source, {});
        AutoNullTerminated<TypeParam> assigned;
        assigned = taken;
        ExpectTerminated(assigned, text);
        ExpectTerminated(taken, {});
        Testing::AssignToItself(assigned);
        ExpectTerminated(assigned, text);
    }
}

TEST(AutoNullTerminated, AHeapTextWithRoomKeepsItsStorage) {
    const std::string text(100, 'h');
    AutoUString<Local8Bit> source = MakeUString(EncodingCast<UStringRef<Local8Bit>>(text.c_str()));
    source += EncodingCast<UStringRef<Local8Bit>>("!");
    // Taken after the append, which enlarges the block from 100 to max(101, 2 * 100) = 200 units
    // and may move it. The 101 units then leave room for the terminator in place.
    const char* storage = source.begin();
    AutoNullTerminated<Local8Bit> terminated(std::move(source), false);
    EXPECT_EQ(terminated.begin(), storage);
    EXPECT_EQ(std::strlen(terminated.begin()), 101u);
    EXPECT_EQ(terminated.CapacityInUnits(), 200u);
}

TEST(AutoNullTerminated, MakeBinaryLocalStringKeepsTheBytes) {
    // 63 bytes and the zero just fill the inline array; 64 bytes need a heap block of 65 units.
    for (std::size_t length : {0u, 3u, 63u, 64u}) {
        std::vector<Binary8Bit::Unit> bytes(length, 0xFF);
        AutoNullTerminated<Local8Bit> local = MakeBinaryLocalString(View<Binary8Bit>(bytes));
        EXPECT_EQ(local.SizeInUnits(), length);
        // An empty vector may return a null data(), which memcmp must not be given even for a
        // length of 0.
        if (length) {
            EXPECT_EQ(std::memcmp(local.begin(), bytes.data(), length), 0);
        }
        EXPECT_EQ(local.begin()[length], '\0');
        EXPECT_EQ(local.CapacityInUnits(), std::max<std::size_t>(64, length + 1));
    }
}

TEST(AutoNullTerminated, MakeBinaryLocalStringRefusesBytesHoldingANul) {
    // A NUL is refused alone, in the middle and at the end: a trailing one is not accepted as the
    // terminator.
    for (const std::vector<Binary8Bit::Unit>& bytes :
         {std::vector<Binary8Bit::Unit>{0}, std::vector<Binary8Bit::Unit>{'a', 0, 'b'},
          std::vector<Binary8Bit::Unit>{'a', 'b', 0}}) {
        EXPECT_THROW(MakeBinaryLocalString(View<Binary8Bit>(bytes)), EmbeddedNulError);
    }
}

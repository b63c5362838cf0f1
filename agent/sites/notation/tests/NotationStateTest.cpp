// The full packed image, the setters with side effects, carrying state over to a new version and
// the older stored record layouts.
#include "agent/sites/notation/Notation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies the bytes into a vector, so that two images can be compared whole and a mismatch is
// printed byte by byte.
Bytes Packed(const Notation& notation) {
    NotationBuffer buffer;
    notation.Pack(buffer);
    return Bytes(buffer.Bytes().begin(), buffer.Bytes().end());
}

// Writes the low width bytes of value, most significant first: 0x11D70203 with width 4 becomes 11
// D7 02 03. There is no bounds check, so offset plus width must stay within the vector.
void Put(Bytes& bytes, std::size_t offset, std::uint64_t value, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i)
        bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * (width - 1 - i)));
}

TEST(NotationStateTest, AFullNotationPacksToItsGoldenImage) {
    // The fields get distinct byte patterns where possible, so that two swapped fields or a
    // reversed byte order show up in the image.
    Notation notation(0x1122334455667788ull, {0x00300019u, 0x0A0B0C0Du, 0x0E0F1011u, 2});
    notation.SetDateTrue(Instant(0x61000001LL * 1000000));
    // Instants count microseconds while the image keeps whole seconds for this date, so the extra
    // half second must vanish and leave 61000002.
    notation.SetDateFalse(Instant(0x61000002LL * 1000000 + 500000));
    notation.SetDateChanged(Instant(0x61000003LL * 1000000));
    notation.SetDateAnalyzed(Instant(0x61000004LL * 1000000));
    notation.SetReportSequence(0xCAFEBABEu);
    ActionState& action = notation.GetActionState();
    action.m_actionFlags = 0x4411;
    action.m_statusCode = 0xD7;
    action.m_persistentConstraint = 0x09;
    action.m_firstActiveCount = 0x0102;
    action.m_activeCount = 0x0304;
    action.m_activeLineNumber = 0x0506;
    action.m_lastActiveLineNumber = 0xFFFF;
    // Negative values check the sign: -2 packs as FFFFFFFE in four bytes, and Instant(-1) below as
    // eight FF bytes.
    action.m_exitCode = -2;
    action.m_activeStartTime = Instant(0x0001020304050607LL);
    action.m_lastActiveTime = Instant(-1);
    action.m_distributionTime = Instant(0x10);
    action.m_runAtTime = Instant(0x7FFFFFFFFFFFFFFFLL);
    action.m_largestDownloadSize = 0xF0E0D0C0B0A09080ull;

    // One string per field, in stored order. The location takes bytes 0 to 15, the id 16 to 23,
    // the four dates 24 to 39, the report sequence 40 to 43 and four zero bytes 44 to 47. The
    // action state begins at 48 and ends with the download size at 96, which makes 104 bytes.
    const std::string golden = "00300019"
                               "0A0B0C0D"
                               "0E0F1011"
                               "00000002"
                               "1122334455667788"
                               "61000001"
                               "61000002"
                               "61000003"
                               "61000004"
                               "CAFEBABE"
                               "00000000"
                               "4411"
                               "D7"
                               "09"
                               "0102"
                               "0304"
                               "0506"
                               "FFFF"
                               "FFFFFFFE"
                               "0001020304050607"
                               "FFFFFFFFFFFFFFFF"
                               "0000000000000010"
                               "7FFFFFFFFFFFFFFF"
                               "F0E0D0C0B0A09080";
    // Two hex digits stand for one byte. Checking this first stops a mistyped string from being
    // reported as a packing error.
    ASSERT_EQ(golden.size(), 2 * NotationBuffer::size);
    Bytes expected;
    for (std::size_t i = 0; i < golden.size(); i += 2)
        expected.push_back(static_cast<std::uint8_t>(std::stoul(golden.substr(i, 2), nullptr, 16)));
    EXPECT_EQ(Packed(notation), expected);
}

TEST(NotationStateTest, ADefaultNotationCarriesOnlyTheConstrainedBitAndItsChangeDate) {
    Notation notation;
    // The change date is reset, since a default notation does not start with an empty one and the
    // expected image has zeros there.
    notation.SetDateChanged(Instant());
    Bytes expected(NotationBuffer::size, 0);
    expected[48] = 0x00;
    // Bytes 48 and 49 hold the action flags, high byte first, so this is the value 0x0001.
    expected[49] = 0x01;
    EXPECT_EQ(Packed(notation), expected);
}

TEST(NotationStateTest, ASubSecondDateTrueIsTruncated) {
    Notation notation(1, {0, 0, 1, 0});
    notation.SetDateTrue(Instant(1700000000LL * 1000000 + 999999));
    NotationBuffer buffer;
    notation.Pack(buffer);
    const Bytes bytes(buffer.Bytes().begin(), buffer.Bytes().end());
    // Bytes 24 to 27 hold the date, and 1700000000 is 0x6553F100. Rounding up instead of
    // truncating would end in 01.
    EXPECT_EQ(Bytes(bytes.begin() + 24, bytes.begin() + 28), (Bytes{0x65, 0x53, 0xF1, 0x00}));
    Notation back;
    back.Unpack(buffer);
    // The lost 999999 microseconds do not come back, so a date that was packed and unpacked can be
    // earlier than the one that was set.
    EXPECT_EQ(back.DateTrue(), Instant(1700000000LL * 1000000));
}

// One row per setter: the state before, the call, and the state expected after it. Times set
// to "now" are checked separately.
struct ActionCase {
    const char* name;
    // The columns up to the call are the starting state; the fields ending in After are what the
    // call must leave. Fields without a column start from the values set in the loop of the test.
    std::uint16_t flags;
    std::uint8_t code;
    std::uint16_t activeCount;
    std::function<void(ActionState&)> call;
    // Flags are compared as a whole word, so a row also fails if its setter changes an unrelated
    // bit.
    std::uint16_t flagsAfter;
    std::uint8_t codeAfter;
    std::uint16_t firstActiveAfter;
    std::uint16_t activeCountAfter;
    std::uint16_t lastLineAfter;
};

TEST(NotationStateTest, ActionStateSetters) {
    // The first active count rises only when the active count was 0: the first start takes 5 to 6
    // and 0 to 1, the second leaves 5 and takes 1 to 2. SetActive and SetGroupActive clear the
    // constrained bit 0x0001 and the status code. SetGroupInactive clears them too, unless that
    // bit is set with code 213, 215, 226 or 228. SetRelevant zeroes the active count and keeps
    // code 8 but not 200.
    const std::vector<ActionCase> cases = {
        {"new action on 0xFFFF", 0xFFFF, 8, 3, [](ActionState& a) { a.SetNewAction(); }, 0x00F9, 0,
         0, 0, 0},
        {"relevant keeps code 8", 0x8B10, 8, 3, [](ActionState& a) { a.SetRelevant(); }, 0x0011, 8,
         5, 0, 7},
        {"relevant clears code 200", 0x0010, 200, 3, [](ActionState& a) { a.SetRelevant(); },
         0x0011, 0, 5, 0, 7},
        {"first start of a period", 0x4011, 9, 0, [](ActionState& a) { a.SetActive(); }, 0x0410, 0,
         6, 1, 7},
        {"second start of a period", 0x0010, 0, 1, [](ActionState& a) { a.SetActive(); }, 0x0410, 0,
         5, 2, 7},
        {"group start", 0x4011, 9, 0, [](ActionState& a) { a.SetGroupActive(); }, 0x4410, 0, 6, 1,
         0xFFFF},
        {"inactive", 0x0411, 9, 1, [](ActionState& a) { a.SetInactive(); }, 0x0410, 0, 5, 1, 4},
        {"inactive failure", 0x0410, 0, 1, [](ActionState& a) { a.SetInactiveFailure(77); }, 0x0411,
         77, 5, 1, 4},
        {"group inactive keeps 215", 0x0011, 215, 1, [](ActionState& a) { a.SetGroupInactive(); },
         0x0011, 215, 5, 1, 0},
        {"group inactive keeps 213", 0x0011, 213, 1, [](ActionState& a) { a.SetGroupInactive(); },
         0x0011, 213, 5, 1, 0},
        {"group inactive keeps 226", 0x0011, 226, 1, [](ActionState& a) { a.SetGroupInactive(); },
         0x0011, 226, 5, 1, 0},
        {"group inactive keeps 228", 0x0011, 228, 1, [](ActionState& a) { a.SetGroupInactive(); },
         0x0011, 228, 5, 1, 0},
        {"group inactive clears 214", 0x0011, 214, 1, [](ActionState& a) { a.SetGroupInactive(); },
         0x0010, 0, 5, 1, 0},
        {"group inactive unconstrained leaves the code", 0x0010, 214, 1,
         [](ActionState& a) { a.SetGroupInactive(); }, 0x0010, 214, 5, 1, 0},
        {"group inactive failure", 0x0010, 0, 1,
         [](ActionState& a) { a.SetGroupInactiveFailure(213); }, 0x0011, 213, 5, 1, 0},
    };
    for (const ActionCase& c : cases) {
        SCOPED_TRACE(c.name);
        ActionState action;
        action.m_actionFlags = c.flags;
        action.m_statusCode = c.code;
        // Starting values 5, 4 and 7 differ from each other, so the last line shows where it came
        // from: 7 means untouched, 4 means copied from the active line by a stop, while groups
        // write 0xFFFF on start and 0 on stop.
        action.m_firstActiveCount = 5;
        action.m_activeCount = c.activeCount;
        action.m_activeLineNumber = 4;
        action.m_lastActiveLineNumber = 7;
        action.m_exitCode = 3;
        action.m_distributionTime = Instant(11);
        action.m_runAtTime = Instant(12);
        action.m_largestDownloadSize = 99;
        c.call(action);
        EXPECT_EQ(action.m_actionFlags, c.flagsAfter);
        EXPECT_EQ(action.m_statusCode, c.codeAfter);
        EXPECT_EQ(action.m_firstActiveCount, c.firstActiveAfter);
        EXPECT_EQ(action.m_activeCount, c.activeCountAfter);
        EXPECT_EQ(action.m_lastActiveLineNumber, c.lastLineAfter);
        // No setter in the table may touch the download size, not even SetNewAction, which resets
        // the counts.
        EXPECT_EQ(action.m_largestDownloadSize, 99u);
    }
}

TEST(NotationStateTest, StartsAndStopsStampTheirTimes) {
    ActionState action;
    action.m_activeLineNumber = 6;
    action.m_exitCode = 4;
    action.m_distributionTime = Instant(11);
    action.m_runAtTime = Instant(12);
    // Taken before the first call and compared with "not earlier", so the checks hold even when
    // the clock does not advance between two calls.
    const Instant before = Instant::Now();
    action.SetActive();
    EXPECT_GE(action.m_activeStartTime, before);
    // A start resets the line, 6 before, and the exit code, 4 before.
    EXPECT_EQ(action.m_activeLineNumber, 0);
    EXPECT_EQ(action.m_exitCode, 0);
    EXPECT_EQ(action.m_distributionTime, Instant(11));
    action.SetInactive();
    EXPECT_GE(action.m_lastActiveTime, before);
    // The two times have different lifetimes. The distribution time survives the start and is
    // cleared by the stop, while the run-at time survives both and is cleared by SetRelevant.
    EXPECT_EQ(action.m_distributionTime, Instant());
    EXPECT_EQ(action.m_runAtTime, Instant(12));
    action.SetRelevant();
    EXPECT_EQ(action.m_runAtTime, Instant());
    // Counts are 16 bits wide and wrap.
    action.m_firstActiveCount = 0xFFFF;
    // SetRelevant above left the active count at 0, so this counts as the first start of a period
    // and raises the first active count, which wraps from 0xFFFF to 0. With a nonzero active count
    // it would stay at 0xFFFF.
    action.SetGroupActive();
    EXPECT_EQ(action.m_firstActiveCount, 0);
}

TEST(NotationStateTest, RelevanceAndTrashSetTheirDates) {
    Notation notation(1, {MessageFlag::userRead | MessageFlag::leaf, 0, 1, 0});
    notation.GetActionState().m_statusCode = 8;
    notation.GetActionState().m_activeCount = 2;
    const Instant before = Instant::Now();
    // Becoming relevant does more than set a bit: it drops userRead, adds beenRelevant, stamps the
    // true date and resets the action's active count, here from 2 to 0.
    notation.SetRelevant(true);
    EXPECT_EQ(notation.Flags(),
              MessageFlag::leaf | MessageFlag::relevant | MessageFlag::beenRelevant);
    EXPECT_GE(notation.DateTrue(), before);
    EXPECT_EQ(notation.GetActionState().m_statusCode, 8);
    EXPECT_EQ(notation.GetActionState().m_activeCount, 0);

    // A nonzero count makes a wrong reset visible: becoming irrelevant must leave the whole action
    // state alone.
    notation.GetActionState().m_activeCount = 3;
    const ActionState action = notation.GetActionState();
    const Instant dateTrue = notation.DateTrue();
    notation.SetRelevant(false);
    // The beenRelevant flag stays, so the notation still shows that it was relevant once.
    EXPECT_EQ(notation.Flags(), MessageFlag::leaf | MessageFlag::beenRelevant);
    EXPECT_EQ(notation.GetActionState(), action);
    EXPECT_EQ(notation.DateTrue(), dateTrue);
    EXPECT_GE(notation.DateFalse(), before);

    notation.SetInTrash(true);
    EXPECT_TRUE(notation.Flags() & MessageFlag::inTrash);
    EXPECT_GE(notation.DateFalse(), before);
    notation.SetInTrash(false);
    EXPECT_FALSE(notation.Flags() & MessageFlag::inTrash);
    // Leaving the trash empties the false date altogether. The date that SetRelevant(false) had
    // stamped earlier is not restored.
    EXPECT_EQ(notation.DateFalse(), Instant());
}

TEST(NotationStateTest, PlainFlagSettersTouchOnlyTheirBit) {
    const std::vector<std::pair<MessageFlags, std::function<void(Notation&, bool)>>> setters = {
        {MessageFlag::userRead, [](Notation& n, bool on) { n.SetUserRead(on); }},
        {MessageFlag::leaf, [](Notation& n, bool on) { n.SetLeaf(on); }},
        {MessageFlag::analysis, [](Notation& n, bool on) { n.SetAnalysis(on); }},
        {MessageFlag::userNotify, [](Notation& n, bool on) { n.SetUserNotify(on); }},
        {MessageFlag::multiActionGroup, [](Notation& n, bool on) { n.SetMultiActionGroup(on); }},
        {MessageFlag::expired, [](Notation& n, bool on) { n.SetExpired(on); }},
        {MessageFlag::failed, [](Notation& n, bool on) { n.SetFailed(on); }},
        {MessageFlag::failedValid, [](Notation& n, bool on) { n.SetFailedValid(on); }},
        {MessageFlag::offer, [](Notation& n, bool on) { n.SetOffer(on); }},
        {MessageFlag::includeApplicability,
         [](Notation& n, bool on) { n.SetIncludeApplicability(on); }},
        {MessageFlag::actionContent70, [](Notation& n, bool on) { n.SetActionContent70(on); }},
        {MessageFlag::suppressReporting, [](Notation& n, bool on) { n.SetSuppressReporting(on); }},
        {MessageFlag::applicable, [](Notation& n, bool on) { n.SetApplicable(on); }},
        {MessageFlag::becameApplicable, [](Notation& n, bool on) { n.SetBecameApplicable(on); }},
    };
    for (const auto& [bit, set] : setters) {
        SCOPED_TRACE(bit);
        // The top eight bits are set beforehand to show that a setter leaves bits other than its
        // own in place.
        Notation notation(1, {0xFF000000u, 0, 1, 0});
        // A fixed change date makes the images before and after comparable.
        notation.SetDateChanged(Instant());
        const Bytes before = Packed(notation);
        set(notation, true);
        EXPECT_EQ(notation.Flags(), 0xFF000000u | bit);
        set(notation, false);
        // Comparing the whole image, not just the flags, also catches a setter that stamps a date
        // or alters the action state. After switching on and off, nothing may differ.
        EXPECT_EQ(Packed(notation), before);
    }
    Notation notation;
    // These three take no argument, so they can set their flag but not clear it. Called on one
    // notation, they must add up.
    notation.SetBeenReceived();
    notation.SetBeenAccepted();
    notation.SetBeenTargeted();
    EXPECT_EQ(notation.Flags(),
              MessageFlag::beenReceived | MessageFlag::beenAccepted | MessageFlag::beenTargeted);
}

TEST(NotationStateTest, TransferKeepsTheNewIdentityAndPlace) {
    // Every value that could be carried over differs from the new notation's own, so each check
    // below shows which side won.
    Notation old(5, {MessageFlag::relevant | MessageFlag::userRead, 0, 9, 1});
    old.SetDateTrue(Instant(100LL * 1000000));
    old.SetReportSequence(17);
    old.GetActionState().m_activeCount = 4;
    NotationBuffer buffer;
    old.Pack(buffer);
    Notation fresh(6, {MessageFlag::leaf, 20, 30, 0});
    fresh.Transfer(buffer);
    EXPECT_EQ(fresh.DravinID(), 6u);
    EXPECT_EQ(fresh.LocationData().rangeBegin, 20u);
    EXPECT_EQ(fresh.LocationData().rangeEnd, 30u);
    EXPECT_EQ(fresh.LocationData().parentDistance, 0u);
    // The old flags replace the new ones and are not merged with them: the leaf flag given at
    // construction is gone.
    EXPECT_EQ(fresh.Flags(), MessageFlag::relevant | MessageFlag::userRead);
    EXPECT_EQ(fresh.DateTrue(), Instant(100LL * 1000000));
    EXPECT_EQ(fresh.ReportSequence(), 17u);
    EXPECT_EQ(fresh.GetActionState().m_activeCount, 4);
}

// The fields every legacy record below carries, with where each layout puts them.
struct LegacyCase {
    Notation::NotationBufferType type;
    std::size_t size;
    // Fills a zeroed record of the given size, so bytes it leaves alone are zero.
    std::function<void(Bytes&)> fill;
    std::uint64_t id;
    // The flags expected after conversion, which can hold more than the record stored: 0x100 is
    // added when the record has a true date.
    MessageFlags flags;
    // Types 0 to 2 have no place for this value or for the run-at time, so their cases expect 0
    // and an empty Instant.
    std::uint8_t persistentConstraint;
    Instant runAt;
};

// Bytes 4 to 15 are the same in types 0 to 4: range begin, range end and parent distance. Bytes 0
// to 3 hold the flags, whose width depends on the type, so each case writes them itself.
void FillCommonRange(Bytes& r) {
    Put(r, 4, 10, 4);
    Put(r, 8, 20, 4);
    Put(r, 12, 1, 4);
}

// Types 0-2: the action word, the counts and the times at 40-79.
void FillPackedActionWord(Bytes& r) {
    Put(r, 40, 0x11D70203u, 4); // flags 0x11, status 0xD7, first active count 0x0203
    Put(r, 44, 0x00040005u, 4); // active count 4, active line 5
    // The start time, followed by the last active line at 56, the last active time at 64 and the
    // distribution time at 72. The last of these ends at byte 80, the full size of these records.
    Put(r, 48, 1000, 8);
    Put(r, 56, 6, 2);
    Put(r, 64, 2000, 8);
    Put(r, 72, 3000, 8);
}

// The same field order serves types 3 and 4 and just begins at a different offset. The block is 56
// bytes long, so a start of 40 fills a 96-byte record and a start of 48 fills one of 104 bytes.
void FillActionFields(Bytes& r, std::size_t at) {
    Put(r, at, 0x0011, 2);
    Put(r, at + 2, 0xD7, 1);
    Put(r, at + 3, 0x09, 1);
    Put(r, at + 4, 0x0203, 2);
    Put(r, at + 6, 4, 2);
    Put(r, at + 8, 5, 2);
    Put(r, at + 16, 1000, 8);
    Put(r, at + 24, 6, 2);
    Put(r, at + 32, 2000, 8);
    Put(r, at + 40, 3000, 8);
    // The run-at time, which the packed form of types 0 to 2 lacks.
    Put(r, at + 48, 4000, 8);
}

TEST(NotationStateTest, OlderRecordLayoutsConvert) {
    const std::vector<LegacyCase> cases = {
        {Notation::bufferType0, 80,
         [](Bytes& r) {
             // Type 0 keeps its flags in a single byte. 0x18 becomes 0x118, and the byte after it
             // must not leak into the result.
             r[0] = 0x18;
             r[1] = 0xFF; // ignored
             FillCommonRange(r);
             Put(r, 16, 0xAAAAAAAA00000042ull, 8); // only the low half is the id
             Put(r, 24, 0x60000000u, 4);
             FillPackedActionWord(r);
         },
         0x42, 0x118, 0, Instant()},
        {Notation::bufferType1, 80,
         [](Bytes& r) {
             // Type 1 has four bytes of flags, so 0x00010010 becomes 0x10110. Its id is just four
             // bytes wide, which moves the true date to offset 20 instead of 24.
             Put(r, 0, 0x00010010u, 4);
             FillCommonRange(r);
             Put(r, 16, 0x42, 4);
             Put(r, 20, 0x60000000u, 4);
             Put(r, 36, 0xFFFFFFFFu, 4); // ignored
             FillPackedActionWord(r);
         },
         0x42, 0x10110, 0, Instant()},
        {Notation::bufferType2, 80,
         [](Bytes& r) {
             // Type 2 widens the id to eight bytes and so has the true date at 24 again, but still
             // uses the packed action word.
             Put(r, 0, 0x10, 4);
             FillCommonRange(r);
             Put(r, 16, 0x42, 8);
             Put(r, 24, 0x60000000u, 4);
             FillPackedActionWord(r);
         },
         0x42, 0x110, 0, Instant()},
        {Notation::bufferType3, 96,
         [](Bytes& r) {
             Put(r, 0, 0x10, 4);
             FillCommonRange(r);
             Put(r, 16, 0x42, 8);
             Put(r, 24, 0x60000000u, 4);
             // Type 3 stores the action state as separate fields, directly from byte 40.
             FillActionFields(r, 40);
         },
         0x42, 0x110, 9, Instant(4000)},
        {Notation::bufferType4, 104,
         [](Bytes& r) {
             Put(r, 0, 0x10, 4);
             FillCommonRange(r);
             Put(r, 16, 0x42, 8);
             Put(r, 24, 0x60000000u, 4);
             Put(r, 40, 0xFFFFFFFFFFFFFFFFull, 8); // ignored
             // Type 4 has eight more bytes in front of the action state. They are filled with ones
             // to show that they do not reach the result.
             FillActionFields(r, 48);
         },
         0x42, 0x110, 9, Instant(4000)},
    };
    for (const LegacyCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        ASSERT_EQ(Notation::LegacyRecordSize(c.type), c.size);
        Bytes record(c.size, 0);
        c.fill(record);
        Notation notation;
        // ConvertLegacy returns a buffer in the current layout, so the ordinary Unpack reads it
        // without knowing the old type.
        notation.Unpack(Notation::ConvertLegacy(c.type, ConstData(record.data(), record.size())));
        EXPECT_EQ(notation.DravinID(), c.id);
        EXPECT_EQ(notation.Flags(), c.flags);
        EXPECT_EQ(notation.LocationData().rangeBegin, 10u);
        EXPECT_EQ(notation.LocationData().rangeEnd, 20u);
        EXPECT_EQ(notation.LocationData().parentDistance, 1u);
        EXPECT_EQ(notation.DateTrue(), Instant(0x60000000LL * 1000000));
        // None of these layouts supplies a report sequence or a download size, so both must come
        // out as 0.
        EXPECT_EQ(notation.ReportSequence(), 0u);
        const ActionState& a = notation.GetActionState();
        EXPECT_EQ(a.m_actionFlags, 0x11);
        EXPECT_EQ(a.m_statusCode, 0xD7);
        EXPECT_EQ(a.m_persistentConstraint, c.persistentConstraint);
        EXPECT_EQ(a.m_firstActiveCount, 0x0203);
        EXPECT_EQ(a.m_activeCount, 4);
        EXPECT_EQ(a.m_activeLineNumber, 5);
        EXPECT_EQ(a.m_lastActiveLineNumber, 6);
        EXPECT_EQ(a.m_exitCode, 0);
        EXPECT_EQ(a.m_activeStartTime, Instant(1000));
        EXPECT_EQ(a.m_lastActiveTime, Instant(2000));
        EXPECT_EQ(a.m_distributionTime, Instant(3000));
        EXPECT_EQ(a.m_runAtTime, c.runAt);
        EXPECT_EQ(a.m_largestDownloadSize, 0u);
    }
}

TEST(NotationStateTest, ARelevantTypeZeroRecordNeverTrueIsMarkedBeenRelevant) {
    Bytes record(80, 0);
    // Relevant, but with an empty true date. For type 0 the relevant flag alone is enough to add
    // 0x100, giving 0x108.
    record[0] = 0x08;
    FillCommonRange(record);
    const NotationBuffer converted =
        Notation::ConvertLegacy(Notation::bufferType0, ConstData(record.data(), record.size()));
    EXPECT_EQ(converted.Flags(), 0x108u);

    // Neither relevant nor ever true: nothing is added.
    record[0] = 0x10;
    EXPECT_EQ(Notation::ConvertLegacy(Notation::bufferType0, ConstData(record.data(), 80)).Flags(),
              0x10u);
}

TEST(NotationStateTest, NinetySixByteRecordsAreWidenedAndWrongSizesRefused) {
    Notation notation(3, {MessageFlag::leaf, 1, 2, 0});
    notation.GetActionState().m_largestDownloadSize = 77;
    NotationBuffer full;
    notation.Pack(full);
    // The 96-byte form is the current image without its last eight bytes, which hold the download
    // size. The 77 set above is therefore cut off and must read back as 0, not as leftover memory.
    const ConstData first96(full.Bytes().begin(), NotationBuffer::size5);
    for (const auto type : {Notation::bufferType5, Notation::bufferType6}) {
        const NotationBuffer widened = Notation::ConvertLegacy(type, first96);
        Notation back;
        back.Unpack(widened);
        EXPECT_EQ(back.DravinID(), 3u);
        EXPECT_EQ(back.GetActionState().m_largestDownloadSize, 0u);
    }
    // Each type accepts one exact size. Type 0 wants 80 bytes, so 96 are refused and not cut
    // short.
    EXPECT_THROW(Notation::ConvertLegacy(Notation::bufferType0, first96), NotationBufferSizeError);
    // A full 104-byte image is refused as well: it is already in the current layout and needs no
    // widening.
    EXPECT_THROW(Notation::ConvertLegacy(Notation::bufferType5, full.Bytes()),
                 NotationBufferSizeError);
    EXPECT_THROW(NotationBuffer::Widen(full.Bytes()), NotationBufferSizeError);
}

} // namespace

// Stored notations of older versions: legacy notation files, 96-byte rows and their widening.
#include "agent/sites/notation/tests/NotationStoreSupport.h"

#include "foundation/formats/sqlite/SQLiteStatement.h"
#include "foundation/formats/sqlite/Stepper.h"
#include "foundation/text/checksums/ChecksumReceiver.h"
#include "foundation/text/streams/ConstDataReader.h"
#include "foundation/text/streams/StringReceiver.h"

#include <gtest/gtest.h>

using namespace NotationStoreTesting;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Tests the conversions on inputs built byte by byte: Put writes the low `width` bytes of a value,
// highest first, and CountThen sets a four-byte count before the records. Each test reads such an
// input through a converter, then compares the stored rows or the written bytes, the checksum
// passed on and the fault flags. The fixture gives each test its own in-memory database and
// cleared faults, while within one test the faults add up over the calls.
void Put(Bytes& bytes, std::size_t offset, std::uint64_t value, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i)
        bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * (width - 1 - i)));
}

Bytes CountThen(std::uint32_t count, const std::vector<Bytes>& records) {
    Bytes all(4);
    Put(all, 0, count, 4);
    for (const Bytes& record : records)
        all.insert(all.end(), record.begin(), record.end());
    return all;
}

// Packs a full record and keeps its first size5 bytes, the form in which file records are stored
// before widening. Index 1 gives the positions 10 and 15. The parent distance of 0 is below any
// count of at least one, and the date is not the value 13 that the fixture rejects, so the record
// raises no fault by itself.
Bytes FileRecord(std::uint32_t index, std::uint64_t id) {
    Notation notation(id, {MessageFlag::leaf, index * 10, index * 10 + 5, 0});
    notation.SetDateChanged(Instant(1000000LL * 1600000000));
    NotationBuffer record;
    notation.Pack(record);
    return Bytes(record.Bytes().begin(), record.Bytes().begin() + NotationBuffer::size5);
}

// Runs one checksum over the records in order, without the count that precedes them in the input.
std::uint32_t ComplementedCrc(const std::vector<Bytes>& records) {
    ChecksumReceiver checksum;
    for (const Bytes& record : records)
        checksum.Receive(ConstData(record.data(), record.size()));
    return checksum.Checksum();
}

struct NotationConversionTest : ::testing::Test {
    void SetUp() override {
        db = SQLite::open_db(":memory:");
        CreateNotationTable(db);
    }
    // Sorted by sequence number, because SQL promises no row order otherwise and the callers
    // compare whole lists.
    std::vector<Bytes> Rows(std::uint32_t fileId) {
        SQLite::AutoStmt select = SQLite::prepare(
            db,
            "SELECT NotationBuffer FROM NOTATION_FILE WHERE File_Id = ? ORDER BY Sequence_Number",
            -1);
        SQLite::bind_int64(select, 1, fileId);
        std::vector<Bytes> rows;
        for (SQLite::Stepper row(select); row.HasRow(); row.step()) {
            const ConstData blob = SQLite::column_blob(select, 0);
            // Copies the bytes, since SQLite's blob pointer is valid only until the next step.
            rows.emplace_back(blob.begin(), blob.end());
        }
        return rows;
    }

    SQLite::AutoDatabase db;
    // Only the second 13 counts as a bad date, so a test can trigger that fault with a single
    // field.
    StoredNotationConversions conversions{[](std::uint64_t seconds) { return seconds == 13; }};
    NotationFaults faults;
};

TEST_F(NotationConversionTest, FileRecordsBecomeRowsAndATypeFiveDatabaseIsWidened) {
    const std::vector<Bytes> records = {FileRecord(0, 7), FileRecord(1, 8)};
    const Bytes input = CountThen(2, records);
    ConstDataReader reader(ConstData(input.data(), input.size()));
    std::string fed;
    StringReceiver fileChecksum(fed);
    conversions.TransformFileNotations(db, reader, fileChecksum, U8("site"), 3, faults);
    EXPECT_EQ(Rows(3), records);
    // What reaches the file's checksum is not the records but their own checksum, as four
    // big-endian bytes.
    Bytes expected(4);
    Put(expected, 0, ComplementedCrc(records), 4);
    EXPECT_EQ(Bytes(fed.begin(), fed.end()), expected);

    // The receiver appends to this string, so the first checksum has to go before the next one is
    // compared.
    fed.clear();
    conversions.TransformNotations(db, fileChecksum, U8("site"), Notation::bufferType5, 3, faults);
    std::vector<Bytes> widened;
    for (Bytes record : records) {
        // Widening keeps the old bytes and adds zeros up to the full record size; the checksum
        // expected below covers these longer rows.
        record.resize(NotationBuffer::size, 0);
        widened.push_back(record);
    }
    EXPECT_EQ(Rows(3), widened);
    Put(expected, 0, ComplementedCrc(widened), 4);
    EXPECT_EQ(Bytes(fed.begin(), fed.end()), expected);
    EXPECT_FALSE(faults.badDate || faults.stateFields || faults.largeValue);

    // Run again, the rows are already whole: nothing changes.
    conversions.TransformNotations(db, fileChecksum, U8("site"), Notation::bufferType5, 3, faults);
    EXPECT_EQ(Rows(3), widened);
}

TEST_F(NotationConversionTest, LegacyRecordsConvertToFileRecords) {
    Bytes record(80, 0);
    // The flag sits in byte 0 of the old record but comes out in the lowest byte of the new flags,
    // at offset 3, with 0x01 before it at offset 2.
    record[0] = 0x08;
    Put(record, 4, 1, 4);
    Put(record, 8, 2, 4);
    Put(record, 20, 42, 4);
    Put(record, 40, 0xFF000000u, 4); // action flags 0xFF
    const Bytes input = CountThen(1, {record});
    for (const bool clear : {false, true}) {
        SCOPED_TRACE(clear);
        // Each pass needs a new reader, as the previous one has been read to its end.
        ConstDataReader reader(ConstData(input.data(), input.size()));
        std::string written;
        StringReceiver out(written);
        conversions.TransformLegacyNotations(out, reader, Notation::bufferType0, clear, faults);
        // Has to hold before the bytes are indexed below; the 4 is the count in front of the
        // record.
        ASSERT_EQ(written.size(), 4 + NotationBuffer::size5);
        EXPECT_EQ(Bytes(written.begin(), written.begin() + 4), (Bytes{0, 0, 0, 1}));
        EXPECT_EQ(static_cast<std::uint8_t>(written[4 + 3]), 0x08);
        EXPECT_EQ(static_cast<std::uint8_t>(written[4 + 2]), 0x01); // 0x108
        // Clearing keeps just the three lowest bits of the action flags: 0xFF becomes 0x07.
        EXPECT_EQ(static_cast<std::uint8_t>(written[4 + 49]), clear ? 0x07 : 0xFF);
    }
}

TEST_F(NotationConversionTest, ValidationFaultsAccumulateAndABadParentStops) {
    // The id is 2 to the power 32, one more than 32 bits can hold. With the two fields changed
    // below, one record raises all three faults, and the conversion still runs to its end.
    Bytes record = FileRecord(0, 0x100000000ull);
    Put(record, 24, 13, 4); // a bad date true
    Put(record, 50, 5, 1);  // a status without the action kind
    const Bytes input = CountThen(1, {record});
    ConstDataReader reader(ConstData(input.data(), input.size()));
    std::string written;
    StringReceiver out(written);
    conversions.TransformLegacyNotations(out, reader, Notation::bufferType6, false, faults);
    EXPECT_TRUE(faults.badDate);
    EXPECT_TRUE(faults.stateFields);
    EXPECT_TRUE(faults.largeValue);

    // A parent distance must be below the record count, so with one record only 0 is valid. Unlike
    // the faults above, this one throws.
    Put(record, 12, 1, 4); // parent distance 1 of 1 record
    const Bytes bad = CountThen(1, {record});
    ConstDataReader badReader(ConstData(bad.data(), bad.size()));
    EXPECT_THROW(
        conversions.TransformLegacyNotations(out, badReader, Notation::bufferType6, false, faults),
        NotationBufferError);

    // A count promising more records than there are.
    const Bytes shortInput = CountThen(2, {FileRecord(0, 1)});
    ConstDataReader shortReader(ConstData(shortInput.data(), shortInput.size()));
    // The reader runs out in the second record; the test fixes that this throws, but not which
    // type.
    EXPECT_ANY_THROW(
        conversions.TransformFileNotations(db, shortReader, out, U8("site"), 4, faults));
}

} // namespace

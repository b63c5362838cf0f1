// The packed notation record: its big-endian field readers, its size check, and reading it from
// a NotationBuffer column of any stored shape.
#include "agent/sites/notation/NotationBuffer.h"
#include "agent/sites/notation/NotationBufferColumn.h"

#include "foundation/formats/sqlite/SQLiteDatabase.h"
#include "foundation/formats/sqlite/SQLiteStatement.h"
#include "foundation/formats/sqlite/Stepper.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

// Checks how a packed record is read from raw bytes and from a database column. The records built
// here carry big-endian flags in bytes 0 to 3 and an id in bytes 16 to 23, with the filler 0xEE
// elsewhere, so a reader working at a wrong offset returns a visibly wrong value. HexBlob turns
// such bytes into an SQL literal of a chosen length, which lets the column test store records that
// are too short or too long.
std::vector<std::uint8_t> Record(std::uint32_t flags, std::uint64_t id) {
    std::vector<std::uint8_t> bytes(NotationBuffer::size, 0xEE);
    for (int i = 0; i < 4; ++i)
        bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(flags >> (24 - 8 * i));
    for (int i = 0; i < 8; ++i)
        bytes[16 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(id >> (56 - 8 * i));
    return bytes;
}

TEST(NotationBufferTest, FieldsAreReadBigEndianAtTheirOffsets) {
    // The eight id bytes all differ, so a swapped byte order or a shifted offset changes the
    // result: byte 16 holds 0x01 and byte 23 holds 0x08.
    const std::vector<std::uint8_t> bytes = Record(0x80200018u, 0x0102030405060708ull);
    const NotationBuffer notation(ConstData(bytes.data(), bytes.size()));
    EXPECT_EQ(notation.Flags(), 0x80200018u);
    EXPECT_EQ(notation.DravinID(), 0x0102030405060708ull);
    EXPECT_TRUE(notation.Flags() & MessageFlag::relevant);
    EXPECT_TRUE(notation.Flags() & MessageFlag::leaf);
    EXPECT_FALSE(notation.Flags() & MessageFlag::offer);
    EXPECT_EQ(std::vector<std::uint8_t>(notation.Bytes().begin(), notation.Bytes().end()), bytes);
}

TEST(NotationBufferTest, TheEmptyRecordIsAllZero) {
    const NotationBuffer notation;
    EXPECT_EQ(notation.Bytes().Size(), NotationBuffer::size);
    for (const std::uint8_t byte : notation.Bytes())
        EXPECT_EQ(byte, 0);
    EXPECT_EQ(notation.Flags(), 0u);
    EXPECT_EQ(notation.DravinID(), 0u);
}

TEST(NotationBufferTest, OnlyWholeRecordsAreAccepted) {
    // One byte longer than a record, so that the longest size tried below still lies inside the
    // vector.
    const std::vector<std::uint8_t> bytes(NotationBuffer::size + 1, 1);
    for (const std::size_t size :
         {std::size_t{0}, std::size_t{96}, NotationBuffer::size - 1, NotationBuffer::size + 1})
        EXPECT_THROW(NotationBuffer(ConstData(bytes.data(), size)), NotationBufferSizeError)
            << size;
}

// Writes exactly `size` bytes whatever the input's length: a longer input is cut and a shorter one
// is padded with zeros, which the case one byte too long relies on. A byte 0xEE becomes the two
// digits EE.
std::string HexBlob(const std::vector<std::uint8_t>& bytes, std::size_t size) {
    static const char digits[] = "0123456789ABCDEF";
    std::string literal = "X'";
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t byte = i < bytes.size() ? bytes[i] : 0;
        literal += digits[byte >> 4];
        literal += digits[byte & 0xF];
    }
    return literal + "'";
}

// The text case has exactly a record's length, so checking the length alone would not pass; the
// storage class has to count too. The stored record is full of non-zero bytes, so copying part of
// it would not compare equal to the empty record.
TEST(NotationBufferTest, TheColumnGivesStoredRecordsAndZeroForAnythingElse) {
    const std::vector<std::uint8_t> whole = Record(MessageFlag::leaf | MessageFlag::relevant, 42);
    struct Case {
        const char* what;
        std::string value; // an SQL literal
        bool stored;
    };
    const Case cases[] = {
        {"whole record", HexBlob(whole, NotationBuffer::size), true},
        {"one byte short", HexBlob(whole, NotationBuffer::size - 1), false},
        {"one byte long", HexBlob(whole, NotationBuffer::size + 1), false},
        {"96-byte record", HexBlob(whole, 96), false},
        {"empty blob", "X''", false},
        {"NULL", "NULL", false},
        {"text of a record's length", "'" + std::string(NotationBuffer::size, 'x') + "'", false},
        {"integer", "7", false},
    };
    SQLite::AutoDatabase db = SQLite::open_db(":memory:");
    // A BLOB column converts nothing on insert, so the text, integer and NULL cases reach the
    // reader in their own storage class.
    SQLite::exec(db, "CREATE TABLE NOTATION_FILE (NotationBuffer BLOB)");
    for (const Case& c : cases) {
        // Leaves one row per case, so the select below can only see the value just inserted.
        SQLite::exec(db, "DELETE FROM NOTATION_FILE");
        SQLite::exec(db, ("INSERT INTO NOTATION_FILE VALUES (" + c.value + ")").c_str());
        SQLite::AutoStmt select =
            SQLite::prepare(db, "SELECT NotationBuffer FROM NOTATION_FILE", -1);
        SQLite::Stepper row(select);
        // Stops the test here if there is no row, since the column read below needs a current one.
        ASSERT_TRUE(row.HasRow()) << c.what;
        const NotationBuffer notation = SQLite::column<NotationBuffer>(select, 0);
        if (c.stored) {
            EXPECT_EQ(notation, NotationBuffer(ConstData(whole.data(), whole.size()))) << c.what;
        } else {
            EXPECT_EQ(notation, NotationBuffer()) << c.what;
        }
    }
}

} // namespace

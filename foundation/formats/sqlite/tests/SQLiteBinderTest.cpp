// Typed conversions: round trips of every foundation type, texts that are never SQL NULL, the
// range checks of the narrow integers, instants in whole seconds, versions as blobs, and
// malformed or oversized values.
#include "foundation/formats/sqlite/SQLiteBinder.h"

#include "foundation/core/exceptions/RequiredValueWouldOverflow.h"
#include "foundation/formats/sqlite/SQLiteError.h"
#include "foundation/formats/sqlite/tests/SQLiteTestSupport.h"
#include "foundation/text/streams/DataReader.h"

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

namespace {

using namespace SQLiteTest;

class SQLiteBinderTest : public ::testing::Test {
protected:
    void SetUp() override { SQLite::exec(db, "create table v(value)"); }

    // Stores `value` through bind<T> and reads it back through column<R>.
    template <class R, class T>
    R RoundTrip(const T& value) {
        SQLite::exec(db, "delete from v");
        Insert(value);
        return Read<R>();
    }

    template <class T>
    void Insert(const T& value) {
        const SQLite::AutoStmt stmt = SQLite::prepare(db, "insert into v values(?)", -1);
        SQLite::bind(stmt, 1, value);
        SQLite::Stepper stepper(stmt);
    }

    // Stores the result of an SQL expression.
    void InsertSQL(const std::string& expression) {
        SQLite::exec(db, "delete from v");
        SQLite::exec(db, ("insert into v values(" + expression + ")").c_str());
    }

    template <class R>
    R Read() {
        const SQLite::AutoStmt stmt = SQLite::prepare(db, "select value from v", -1);
        SQLite::Stepper stepper(stmt);
        EXPECT_TRUE(stepper.HasRow());
        return SQLite::column<R>(stmt, 0);
    }

    // The stored value read as text; the view lives only while the statement stands on the row.
    std::string ReadText() {
        const SQLite::AutoStmt stmt = SQLite::prepare(db, "select value from v", -1);
        SQLite::Stepper stepper(stmt);
        EXPECT_TRUE(stepper.HasRow());
        return Text(SQLite::column<UStringRef<UTF8>>(stmt, 0));
    }

    // The stored value as SQL text: its type and its value.
    std::string Stored() {
        const SQLite::AutoStmt stmt =
            SQLite::prepare(db, "select typeof(value) || ':' || quote(value) from v", -1);
        SQLite::Stepper stepper(stmt);
        return Text(SQLite::column<UStringRef<UTF8>>(stmt, 0));
    }

    const SQLite::AutoDatabase db = SQLite::open_db(":memory:");
};

TEST_F(SQLiteBinderTest, TextRoundTripsAndIsCopied) {
    std::string text = "caf\xC3\xA9 au lait";
    Insert(U(text));
    text.assign(text.size(), 'x');
    EXPECT_EQ(ReadText(), "caf\xC3\xA9 au lait");
}

TEST_F(SQLiteBinderTest, TextWithoutStorageAndEmptyDataBindTheEmptyTextNeverNull) {
    SQLite::exec(db, "create table strict(value text not null)");
    const SQLite::AutoStmt stmt = SQLite::prepare(db, "insert into strict values(?)", -1);
    SQLite::bind(stmt, 1, UStringRef<UTF8>());
    EXPECT_NO_THROW(SQLite::Stepper{stmt});
    SQLite::bind(stmt, 1, ConstData());
    EXPECT_NO_THROW(SQLite::Stepper{stmt});
    const std::uint8_t bytes[] = {'a', 'b'};
    SQLite::bind(stmt, 1, ConstData(bytes + 2, bytes));
    EXPECT_NO_THROW(SQLite::Stepper{stmt});
    EXPECT_EQ(QueryInteger(db, "select count(*) from strict where value = ''"), 3);
}

TEST_F(SQLiteBinderTest, DataIsBoundAsTextNotAsABlob) {
    Insert(ConstData("abc"));
    EXPECT_EQ(Stored(), "text:'abc'");
}

TEST_F(SQLiteBinderTest, NullReadsAsTheEmptyText) {
    InsertSQL("null");
    EXPECT_EQ(ReadText(), "");
}

TEST_F(SQLiteBinderTest, BooleansAreOneAndZero) {
    EXPECT_EQ((RoundTrip<long long>(true)), 1);
    EXPECT_EQ((RoundTrip<long long>(false)), 0);
    InsertSQL("-7");
    EXPECT_TRUE(Read<bool>());
}

TEST_F(SQLiteBinderTest, NarrowUnsignedIntegersAreRangeChecked) {
    struct Case {
        std::string stored;
        bool fitsByte, fitsShort, fits32;
    };
    const Case cases[] = {
        {"-1", false, false, false},        {"0", true, true, true},
        {"255", true, true, true},          {"256", false, true, true},
        {"65535", false, true, true},       {"65536", false, false, true},
        {"4294967295", false, false, true}, {"4294967296", false, false, false},
    };
    for (const Case& c : cases) {
        InsertSQL(c.stored);
        const long long value = std::stoll(c.stored);
        if (c.fitsByte)
            EXPECT_EQ(Read<unsigned char>(), value) << c.stored;
        else
            EXPECT_THROW(Read<unsigned char>(), std::out_of_range) << c.stored;
        if (c.fitsShort)
            EXPECT_EQ(Read<unsigned short>(), value) << c.stored;
        else
            EXPECT_THROW(Read<unsigned short>(), std::out_of_range) << c.stored;
        if (c.fits32)
            EXPECT_EQ(Read<std::uint32_t>(), value) << c.stored;
        else
            EXPECT_THROW(Read<std::uint32_t>(), std::out_of_range) << c.stored;
    }
    InsertSQL("256");
    try {
        Read<unsigned char>();
    } catch (const std::out_of_range& error) {
        EXPECT_STREQ(error.what(), "SQLite integer value out of range");
    }
}

TEST_F(SQLiteBinderTest, SixtyFourBitIntegersKeepTheirBits) {
    constexpr auto most = std::numeric_limits<std::uint64_t>::max();
    EXPECT_EQ(RoundTrip<std::uint64_t>(most), most);
    EXPECT_EQ(Stored(), "integer:-1");
    EXPECT_EQ(RoundTrip<unsigned long long>(0x8000000000000000ULL), 0x8000000000000000ULL);
    constexpr auto least = std::numeric_limits<long long>::min();
    EXPECT_EQ(RoundTrip<long long>(least), least);
    EXPECT_EQ(RoundTrip<std::int64_t>(std::int64_t{-42}), -42);
    EXPECT_EQ(RoundTrip<std::uint32_t>(std::uint32_t{4000000000u}), 4000000000u);
    EXPECT_EQ(RoundTrip<unsigned short>(static_cast<unsigned short>(65535)), 65535);
}

TEST_F(SQLiteBinderTest, InstantsAreStoredInWholeSecondsRoundedTowardZero) {
    Insert(Instant(-1500000));
    EXPECT_EQ(Stored(), "integer:-1");
    SQLite::exec(db, "delete from v");
    Insert(Instant(1999999));
    EXPECT_EQ(Stored(), "integer:1");
    InsertSQL("7");
    EXPECT_EQ(Read<Instant>(), Instant(7000000));
}

TEST_F(SQLiteBinderTest, SecondsThatNoInstantCanHoldAreOutOfRange) {
    InsertSQL("9223372036854");
    EXPECT_EQ(Read<Instant>().Microseconds(), 9223372036854000000LL);
    for (const char* stored : {"9223372036855", "-9223372036855", "9223372036854775807"}) {
        InsertSQL(stored);
        EXPECT_THROW(Read<Instant>(), std::out_of_range) << stored;
    }
}

TEST_F(SQLiteBinderTest, VersionsAreStoredAsTheirBinaryEncoding) {
    const ManyVersion version{1, 2};
    EXPECT_EQ(RoundTrip<ManyVersion>(version), version);
    EXPECT_EQ(Stored(), "blob:X'020100000002000000'");
    EXPECT_EQ(RoundTrip<ManyVersion>(ManyVersion()), ManyVersion());
    EXPECT_EQ(Stored(), "blob:X'00'");
    ManyVersion full;
    for (std::size_t i = 0; i < ManyVersion::partCount; ++i)
        full[i] = static_cast<std::uint32_t>(0xFFFFFF00u + i);
    EXPECT_EQ(RoundTrip<ManyVersion>(full), full);
}

TEST_F(SQLiteBinderTest, MalformedVersionBlobsAreRefused) {
    InsertSQL("X'81'");
    EXPECT_THROW(Read<ManyVersion>(), RequiredValueWouldOverflow);
    InsertSQL("X'02010000000200'");
    EXPECT_THROW(Read<ManyVersion>(), NoMoreData);
    InsertSQL("null");
    EXPECT_THROW(Read<ManyVersion>(), NoMoreData);
}

TEST_F(SQLiteBinderTest, BindingAParameterThatDoesNotExistThrows) {
    const SQLite::AutoStmt stmt = SQLite::prepare(db, "insert into v values(?)", -1);
    EXPECT_EQ(ErrorText([&] { SQLite::bind(stmt, 2, 1); }),
              "column index out of range (SQLite error 0-25)");
    EXPECT_THROW(SQLite::bind(stmt, 0, U8("x")), SQLite::Error);
}

TEST_F(SQLiteBinderTest, TextLongerThanSQLiteAcceptsIsRefusedUnread) {
    // An address range of 3 GiB that may not be touched: the binder must refuse it by length.
    constexpr std::size_t size = std::size_t{3} << 30;
    void* reserved =
        ::mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (reserved == MAP_FAILED) GTEST_SKIP() << "cannot reserve 3 GiB of address space";
    const auto* start = static_cast<const std::uint8_t*>(reserved);
    const SQLite::AutoStmt stmt = SQLite::prepare(db, "insert into v values(?)", -1);
    EXPECT_THROW(SQLite::bind(stmt, 1, UStringRef<UTF8>(start, start + size)), SQLite::Error);
    EXPECT_THROW(SQLite::bind(stmt, 1, ConstData(start, start + size)), SQLite::Error);
    ::munmap(reserved, size);
}

} // namespace

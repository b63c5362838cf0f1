// Stepping: rows and their end, running a statement again, errors of a step, and the reset when
// the stepper goes.
#include "foundation/formats/sqlite/Stepper.h"

#include "foundation/formats/sqlite/SQLiteError.h"
#include "foundation/formats/sqlite/tests/SQLiteTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace SQLiteTest;

class StepperTest : public ::testing::Test {
protected:
    void SetUp() override {
        SQLite::exec(db, "create table t(x integer primary key); insert into t values(1),(2),(3)");
    }

    std::vector<int> Values(sqlite3_stmt* stmt) {
        std::vector<int> values;
        for (SQLite::Stepper stepper(stmt); stepper.HasRow(); stepper.step())
            values.push_back(SQLite::column_int(stmt, 0));
        return values;
    }

    const SQLite::AutoDatabase db = SQLite::open_db(":memory:");
};

TEST_F(StepperTest, TheFirstStepHappensAtOnceAndTheLastAnswersDone) {
    const SQLite::AutoStmt stmt = SQLite::prepare(db, "select x from t order by x", -1);
    SQLite::Stepper stepper(stmt);
    EXPECT_EQ(stepper.LastResult(), SQLITE_ROW);
    EXPECT_EQ(SQLite::column_int(stmt, 0), 1);
    EXPECT_EQ(stepper.step(), SQLITE_ROW);
    EXPECT_EQ(stepper.step(), SQLITE_ROW);
    EXPECT_EQ(stepper.step(), SQLITE_DONE);
    EXPECT_FALSE(stepper.HasRow());
}

TEST_F(StepperTest, ResetRunsTheStatementAnew) {
    const SQLite::AutoStmt stmt = SQLite::prepare(db, "select x from t order by x", -1);
    SQLite::Stepper stepper(stmt);
    stepper.step();
    stepper.reset();
    EXPECT_TRUE(stepper.HasRow());
    EXPECT_EQ(SQLite::column_int(stmt, 0), 1);
}

TEST_F(StepperTest, AStatementCanBeRunAgainAfterItsStepperWent) {
    const SQLite::AutoStmt stmt = SQLite::prepare(db, "select x from t where x >= ?", -1);
    SQLite::bind(stmt, 1, 2);
    EXPECT_EQ(Values(stmt), (std::vector<int>{2, 3}));
    SQLite::bind(stmt, 1, 3);
    EXPECT_EQ(Values(stmt), (std::vector<int>{3}));
}

TEST_F(StepperTest, AFailingStepThrowsAndTheStepperCanGoQuietly) {
    const SQLite::AutoStmt stmt = SQLite::prepare(db, "insert into t values(?)", -1);
    SQLite::bind(stmt, 1, 4);
    { SQLite::Stepper first(stmt); }
    EXPECT_EQ(ErrorText([&] { SQLite::Stepper again(stmt); }),
              "UNIQUE constraint failed: t.x (SQLite error 6-19)");
    // The failed statement was reset, so it takes a new value.
    SQLite::bind(stmt, 1, 5);
    SQLite::Stepper stepper(stmt);
    EXPECT_FALSE(stepper.HasRow());
    EXPECT_EQ(QueryInteger(db, "select count(*) from t"), 5);
}

TEST_F(StepperTest, AFailureOfALaterStepLeavesTheStepperQuietlyDestructible) {
    // The sum overflows on the second row, after the first row was stepped successfully.
    SQLite::exec(db, "create table big(v); insert into big values(9223372036854775807),(1)");
    const SQLite::AutoStmt stmt =
        SQLite::prepare(db, "select sum(v) over (order by rowid) from big", -1);
    EXPECT_EQ(ErrorText([&] {
                  SQLite::Stepper stepper(stmt);
                  stepper.step();
              }),
              "integer overflow (SQLite error 0-1)");
}

} // namespace

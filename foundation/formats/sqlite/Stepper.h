// SQLite::Stepper: steps a prepared statement and tells a row (SQLITE_ROW, 100) and the end of
// the rows (SQLITE_DONE, 101) apart from errors, which it throws:
//
//     AutoStmt stmt = prepare(db, "select name from t", -1);
//     for (Stepper stepper(stmt); stepper.HasRow(); stepper.step())
//         Use(column<UStringRef<UTF8>>(stmt, 0));
//
// The stepper resets the statement when it goes (so it can be rebound and run again) but does
// not finalise it; the AutoStmt that owns the statement must outlive the stepper.
#pragma once

#include <sqlite3.h>

namespace SQLite {

class Stepper {
public:
    // Binds to `stmt` and performs the first step at once. When that step fails, the statement
    // is reset before the Error leaves, as the destructor would have done.
    explicit Stepper(sqlite3_stmt* stmt);
    // Resets the statement. Never throws: a failure of that reset only repeats the statement's
    // last result, which was reported when it happened.
    ~Stepper();
    Stepper(const Stepper&) = delete;
    Stepper& operator=(const Stepper&) = delete;

    // Steps once and returns the result, 100 or 101; any other result throws Error.
    int step();
    // Resets the statement (a failure throws) and steps again, so the stepper stands on the
    // first row of a new run of the statement.
    void reset();

    // The result of the last step.
    int LastResult() const noexcept { return result_; }
    // The last step produced a row.
    bool HasRow() const noexcept { return result_ == SQLITE_ROW; }

private:
    sqlite3_stmt* stmt_;
    int result_ = SQLITE_OK;
};

} // namespace SQLite

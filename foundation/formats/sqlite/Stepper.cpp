// Stepping statements.
#include "foundation/formats/sqlite/Stepper.h"

#include "foundation/formats/sqlite/SQLiteError.h"

namespace SQLite {

Stepper::Stepper(sqlite3_stmt* stmt) : stmt_(stmt) {
    try {
        step();
    } catch (...) {
        // No destructor runs for a stepper whose first step failed: reset here, so that the
        // statement can be rebound and run again.
        sqlite3_reset(stmt_);
        throw;
    }
}

Stepper::~Stepper() {
    sqlite3_reset(stmt_);
}

int Stepper::step() {
    result_ = sqlite3_step(stmt_);
    if (result_ != SQLITE_ROW && result_ != SQLITE_DONE) ThrowError(result_, stmt_);
    return result_;
}

void Stepper::reset() {
    ThrowError(sqlite3_reset(stmt_), stmt_);
    step();
}

} // namespace SQLite

// Reading a notation record from a NotationBuffer column of the site database: the stored bytes
// when the value is a blob of exactly one record, otherwise (NULL, text, any other size) the
// all-zero record, which has no flags set.
//
//     NotationBuffer notation = SQLite::column<NotationBuffer>(stmt, 0);
#pragma once

#include "agent/sites/notation/NotationBuffer.h"
#include "foundation/formats/sqlite/SQLiteBinder.h"

namespace SQLite {

template <>
struct Binder<NotationBuffer> {
    static NotationBuffer Column(sqlite3_stmt* stmt, int index);
};

} // namespace SQLite

// The NotationBuffer column reader.
#include "agent/sites/notation/NotationBufferColumn.h"

#include "foundation/formats/sqlite/SQLiteStatement.h"

namespace SQLite {

NotationBuffer Binder<NotationBuffer>::Column(sqlite3_stmt* stmt, int index) {
    if (column_type(stmt, index) != SQLITE_BLOB) return NotationBuffer();
    const ConstData bytes = column_blob(stmt, index);
    if (bytes.Size() != NotationBuffer::size) return NotationBuffer();
    return NotationBuffer(bytes);
}

} // namespace SQLite

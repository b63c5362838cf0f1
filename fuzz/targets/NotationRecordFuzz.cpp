// Fuzz target: arbitrary bytes as a notation record, made directly and read from a NotationBuffer
// column. A record is made only from exactly one record's bytes (NotationBufferSizeError
// otherwise) and its fields are the big-endian numbers at their offsets; the column gives the
// same record for such a blob and the all-zero record for any other value, whatever its type.
#include "agent/sites/notation/NotationBuffer.h"
#include "agent/sites/notation/NotationBufferColumn.h"
#include "fuzz/targets/FuzzSupport.h"

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>

namespace {

std::uint64_t BigEndian(const std::uint8_t* bytes, std::size_t count) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < count; ++i)
        value = value << 8 | bytes[i];
    return value;
}

// The record that column 0 of "SELECT ?" gives for the bytes bound as a blob or as text.
NotationBuffer FromColumn(sqlite3* database, const std::uint8_t* data, std::size_t size,
                          bool asText) {
    sqlite3_stmt* statement = nullptr;
    Fuzz::Require(sqlite3_prepare_v2(database, "SELECT ?", -1, &statement, nullptr) == SQLITE_OK);
    const int bound =
        asText ? sqlite3_bind_text(statement, 1, reinterpret_cast<const char*>(data),
                                   static_cast<int>(size), SQLITE_TRANSIENT)
               : sqlite3_bind_blob(statement, 1, data, static_cast<int>(size), SQLITE_TRANSIENT);
    Fuzz::Require(bound == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW);
    const NotationBuffer record = SQLite::column<NotationBuffer>(statement, 0);
    sqlite3_finalize(statement);
    return record;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return 0;
    const bool whole = size == NotationBuffer::size;
    NotationBuffer record;
    try {
        record = NotationBuffer(ConstData(data, size));
        Fuzz::Require(whole);
        Fuzz::Require(record.Flags() == BigEndian(data + NotationBuffer::flagsOffset, 4));
        Fuzz::Require(record.DravinID() == BigEndian(data + NotationBuffer::dravinIdOffset, 8));
    } catch (const NotationBufferSizeError&) {
        Fuzz::Require(!whole);
    }

    sqlite3* database = nullptr;
    Fuzz::Require(sqlite3_open(":memory:", &database) == SQLITE_OK);
    Fuzz::Require(FromColumn(database, data, size, false) == record);
    Fuzz::Require(FromColumn(database, data, size, true) == NotationBuffer());
    sqlite3_close(database);
    return 0;
}

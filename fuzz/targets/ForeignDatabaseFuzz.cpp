// Fuzz target: another user's database and the files beside it, read by the read-only reader as
// the SQLite inspectors open it. The bytes are a flags byte (bit 0: a log "-wal", bit 1: a shared
// index "-shm", bit 2: a rollback journal "-journal" is there), then three 32-bit little-endian
// lengths, of the database, the log and the index (each cut to what follows), then those three,
// and the journal is the rest. The reader must never crash, wait or fail as busy (nothing holds
// these files), and never make, remove or change a file; where SQLite's own reader, opened
// read-write on copies of the same files as the owner's program would be, finds the database
// sound (its quick check), the reader must read the same schema and rows, or, when SQLite's own
// reader rolled a journal back, refuse to read without rolling it back itself.
#include "files/inspectors/sqlite/SQLiteValues.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/sqlite/SQLiteError.h"
#include "foundation/formats/sqlite/SQLiteStatement.h"
#include "foundation/formats/sqlite/Stepper.h"
#include "fuzz/targets/FuzzSupport.h"

#include <sqlite3.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const char* const suffixes[] = {"", "-wal", "-shm", "-journal"};

// The files of one input, by suffix: absent (not there) or their bytes.
struct Files {
    bool present[4] = {true, false, false, false};
    std::string bytes[4];
};

std::uint32_t Length(const std::uint8_t* at) {
    return std::uint32_t{at[0]} | std::uint32_t{at[1]} << 8 | std::uint32_t{at[2]} << 16 |
           std::uint32_t{at[3]} << 24;
}

Files Split(const std::uint8_t* data, std::size_t size) {
    Files files;
    const std::uint8_t flags = data[0];
    for (int companion = 1; companion < 4; ++companion)
        files.present[companion] = (flags >> (companion - 1) & 1) != 0;
    std::size_t at = 13;
    for (int part = 0; part < 4; ++part) {
        const std::size_t left = size - at;
        const std::size_t length =
            part < 3 ? std::min<std::size_t>(Length(data + 1 + 4 * part), left) : left;
        files.bytes[part].assign(reinterpret_cast<const char*>(data + at), length);
        at += length;
    }
    return files;
}

void WriteFiles(const std::string& path, const Files& files) {
    for (int part = 0; part < 4; ++part) {
        const std::string name = path + suffixes[part];
        std::remove(name.c_str());
        if (!files.present[part]) continue;
        std::FILE* file = std::fopen(name.c_str(), "wb");
        Fuzz::Require(file != nullptr);
        Fuzz::Require(std::fwrite(files.bytes[part].data(), 1, files.bytes[part].size(), file) ==
                      files.bytes[part].size());
        Fuzz::Require(std::fclose(file) == 0);
    }
}

// The bytes of the file at `path`, or "absent".
std::string Contents(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return "absent";
    std::string bytes;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        bytes.append(buffer, got);
    std::fclose(file);
    return "file " + bytes;
}

// Every entry of the folder with its modification time and bytes.
std::string FolderState(const std::string& folder) {
    std::string state;
    std::vector<std::filesystem::path> entries;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        entries.push_back(entry.path());
    std::sort(entries.begin(), entries.end());
    for (const std::filesystem::path& entry : entries) {
        struct stat status {};
        Fuzz::Require(::lstat(entry.c_str(), &status) == 0);
        state += entry.filename().string() + " " + std::to_string(status.st_mtim.tv_sec) + "." +
                 std::to_string(status.st_mtim.tv_nsec) + " " + Contents(entry) + "\n";
    }
    return state;
}

// The rows of `sql` on `db`, each value with its storage class, appended to `dump`; false when a
// step fails.
bool DumpRows(sqlite3* db, const std::string& sql, std::string& dump) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) return false;
    int result;
    while ((result = sqlite3_step(statement)) == SQLITE_ROW) {
        for (int column = 0; column < sqlite3_column_count(statement); ++column) {
            const int type = sqlite3_column_type(statement, column);
            dump += std::to_string(type) + ":";
            if (type == SQLITE_FLOAT) {
                char number[32];
                std::snprintf(number, sizeof number, "%.17g",
                              sqlite3_column_double(statement, column));
                dump += number;
            } else if (type != SQLITE_NULL) {
                const void* bytes = type == SQLITE_BLOB ? sqlite3_column_blob(statement, column)
                                                        : sqlite3_column_text(statement, column);
                const int length = sqlite3_column_bytes(statement, column);
                dump += std::to_string(length) + ":";
                if (bytes != nullptr) dump.append(static_cast<const char*>(bytes), length);
            }
            dump += "|";
        }
        dump += "\n";
    }
    sqlite3_finalize(statement);
    return result == SQLITE_DONE;
}

// The schema and the rows of every table of `db`, or "E " and the error's primary code.
std::string Dump(sqlite3* db) {
    std::string dump;
    if (!DumpRows(db, "select type, name, tbl_name, sql from sqlite_master order by rowid", dump))
        return "E " + std::to_string(sqlite3_errcode(db) & 0xff);
    std::string tables;
    if (!DumpRows(db, "select name from sqlite_master where type = 'table' order by rowid", tables))
        return "E " + std::to_string(sqlite3_errcode(db) & 0xff);
    sqlite3_stmt* names = nullptr;
    if (sqlite3_prepare_v2(db, "select name from sqlite_master where type = 'table' order by rowid",
                           -1, &names, nullptr) != SQLITE_OK)
        return "E " + std::to_string(sqlite3_errcode(db) & 0xff);
    std::vector<std::string> list;
    while (sqlite3_step(names) == SQLITE_ROW)
        list.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(names, 0)));
    sqlite3_finalize(names);
    for (const std::string& table : list) {
        std::string quoted = "\"";
        for (const char c : table)
            quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
        if (!DumpRows(db, "select * from " + quoted + "\"", dump))
            return "E " + std::to_string(sqlite3_errcode(db) & 0xff);
    }
    return dump;
}

// What the reader reads, opened as the inspectors open a database: its dump, or "E " and the
// primary code of its error.
std::string OurDump(const std::string& path) {
    try {
        const SQLiteConnection connection = OpenDatabase(FileLocation(StdToUTF8Ref(path)));
        return Dump(connection->Get());
    } catch (const SQLite::Error& error) {
        const std::string text = error.what();
        const std::size_t code = text.rfind('-');
        return "E " +
               (code == std::string::npos ? text : text.substr(code + 1, text.size() - code - 2));
    }
}

// What SQLite's own reader reads from copies of the files, read-write, when it finds the
// database sound; "unsound" otherwise. `rolledBack` says whether it rolled a journal back.
std::string SQLitesOwnDump(const std::string& path, const Files& files, bool& rolledBack) {
    WriteFiles(path, files);
    sqlite3* db = nullptr;
    std::string dump = "unsound";
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        std::string check;
        if (DumpRows(db, "pragma quick_check", check) && check == "3:2:ok|\n") dump = Dump(db);
    }
    sqlite3_close(db);
    rolledBack = files.present[3] && Contents(path + "-journal") != "file " + files.bytes[3];
    return dump.rfind("E ", 0) == 0 ? "unsound" : dump;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 13) return 0;
    static const Fuzz::ScratchFolder ours("foreign-database", "db");
    static const Fuzz::ScratchFolder theirs("foreign-database-copy", "db");
    const Files files = Split(data, size);
    WriteFiles(ours.file, files);
    const std::string before = FolderState(ours.path);
    const std::string read = OurDump(ours.file);
    Fuzz::Require(FolderState(ours.path) == before);
    // Nothing holds these files: the reader has nothing to wait for.
    Fuzz::Require(read != "E 5");
    bool rolledBack = false;
    const std::string expected = SQLitesOwnDump(theirs.file, files, rolledBack);
    if (expected == "unsound") return 0;
    if (read == expected) return 0;
    // A journal that SQLite's own reader rolled back the reader must leave alone: it refuses to
    // read (SQLITE_READONLY).
    Fuzz::Require(rolledBack && read == "E 8");
    return 0;
}

// Databases in the shapes another user's programs and hands leave them in, for the tests of the
// read-only reader: a database in write-ahead-log mode left by a killed writer, its shared index
// recovered by the owner's next program and left with its checkpoint marks apart, logs whose
// header is no log header, an empty or one-byte database with a log beside it, and what SQLite's
// own reader answers for the same files (read from copies, so that nothing it writes reaches
// them).
#pragma once

#include "testing/TemporaryFolder.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>

namespace ForeignShapes {

// The names SQLite keeps beside a database.
inline const char* const companions[] = {"-wal", "-shm", "-journal"};

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) throw std::runtime_error("cannot write " + path);
}

// Writes `bytes` at `offset` of the existing file at `path`.
inline void Patch(const std::string& path, std::uint64_t offset, const std::string& bytes) {
    const int descriptor = ::open(path.c_str(), O_WRONLY);
    if (descriptor < 0 || ::pwrite(descriptor, bytes.data(), bytes.size(),
                                   static_cast<off_t>(offset)) != ssize_t(bytes.size()))
        throw std::runtime_error("cannot patch " + path);
    ::close(descriptor);
}

// Runs `sql` on a connection of SQLite's own to `path` in a child process that then ends as a
// killed program does, without closing: its log and shared index stay as they are.
inline void RunAndDie(const std::string& path, const std::string& sql) {
    const pid_t child = ::fork();
    if (child == 0) {
        sqlite3* db = nullptr;
        const bool done = sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
                          sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
        ::_exit(done ? 0 : 1);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        throw std::runtime_error("the writer failed: " + sql);
}

// A database of table t (x, v) with `rows` rows in write-ahead-log mode, all of them in the log
// that a killed writer left beside it with its shared index (`pageSize` bytes a page). Each v is
// "row" and its x, padded with `padBytes` spaces.
inline void MakeLeftInTheLog(const std::string& path, int rows, int pageSize = 4096,
                             int padBytes = 0) {
    RunAndDie(path,
              "pragma page_size=" + std::to_string(pageSize) +
                  "; pragma journal_mode=wal; pragma wal_autocheckpoint=0;"
                  "create table t (x, v); begin;"
                  "with recursive n(i) as (select 1 union all select i + 1 from n where i < " +
                  std::to_string(rows) + ") insert into t select i, printf('row %d%" +
                  std::to_string(padBytes) + "s', i, '') from n; commit");
}

// The same database read again by the owner's next program, which rebuilt the shared index from
// the log and was killed in its turn: the index then says that a checkpoint set out for the whole
// log (offset 128) and that none of it was done (offset 96), and no checkpoint runs.
inline void MakeMarksLeftApart(const std::string& path, int rows) {
    MakeLeftInTheLog(path, rows);
    RunAndDie(path, "select count(*) from t");
}

// A database of `rows` rows in rollback mode.
inline void MakeRollbackDatabase(const std::string& path, int rows) {
    RunAndDie(path, "create table t (x, v);"
                    "with recursive n(i) as (select 1 union all select i + 1 from n where i < " +
                        std::to_string(rows) +
                        ") insert into t select i, printf('row %d', i) from n");
}

// The first column of each row of `sql` on `db`, joined by commas, or "E: " and the error.
inline std::string Rows(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    int result = sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
    std::string rows;
    while (result == SQLITE_OK || result == SQLITE_ROW) {
        result = sqlite3_step(statement);
        if (result != SQLITE_ROW) break;
        const unsigned char* text = sqlite3_column_text(statement, 0);
        rows += (rows.empty() ? "" : ",") + std::string(text ? (const char*)text : "NULL");
    }
    const std::string error = sqlite3_errmsg(db);
    sqlite3_finalize(statement);
    return result == SQLITE_DONE ? rows : "E: " + error;
}

// What SQLite's own reader, opened read-write as the owner's own program would be, answers for
// `sql` on copies of the database at `path` and the files beside it.
inline std::string SQLitesOwnAnswer(const std::string& path, const std::string& sql) {
    const Testing::TemporaryFolder copies;
    const std::string copy = copies.Child("db");
    std::filesystem::copy_file(path, copy);
    for (const char* companion : companions)
        if (std::filesystem::exists(path + companion))
            std::filesystem::copy_file(path + companion, copy + companion);
    sqlite3* db = nullptr;
    sqlite3_open(copy.c_str(), &db);
    const std::string answer = Rows(db, sql);
    sqlite3_close(db);
    return answer;
}

// The size, modification time and bytes of the database at `path` and of each file beside it,
// or "absent": what a reader must leave as it found.
inline std::string StateOfFiles(const std::string& path) {
    std::string state;
    const std::string names[] = {path, path + "-wal", path + "-shm", path + "-journal"};
    for (const std::string& name : names) {
        struct stat status {};
        if (::lstat(name.c_str(), &status) != 0) {
            state += name + " absent\n";
            continue;
        }
        state += name + " " + std::to_string(status.st_size) + " " +
                 std::to_string(status.st_mtim.tv_sec) + "." +
                 std::to_string(status.st_mtim.tv_nsec) + " " +
                 std::to_string(std::hash<std::string>{}(ReadBytes(name))) + "\n";
    }
    return state;
}

// Another program that holds the checkpoint lock of the database's shared index as SQLite's
// Unix VFS takes it (a lock of its own on byte 121), until it is ended.
class CheckpointLockHolder {
public:
    explicit CheckpointLockHolder(const std::string& index) {
        int ready[2];
        if (::pipe(ready) != 0) return;
        child_ = ::fork();
        if (child_ == 0) {
            struct flock lock {};
            lock.l_type = F_WRLCK;
            lock.l_whence = SEEK_SET;
            lock.l_start = 121;
            lock.l_len = 1;
            const int descriptor = ::open(index.c_str(), O_RDWR);
            const char answer = descriptor >= 0 && ::fcntl(descriptor, F_SETLK, &lock) == 0;
            (void)!::write(ready[1], &answer, 1);
            ::pause();
            ::_exit(0);
        }
        ::close(ready[1]);
        char answer = 0;
        held_ = ::read(ready[0], &answer, 1) == 1 && answer == 1;
        ::close(ready[0]);
    }
    ~CheckpointLockHolder() { End(); }
    CheckpointLockHolder(const CheckpointLockHolder&) = delete;
    CheckpointLockHolder& operator=(const CheckpointLockHolder&) = delete;

    bool Held() const { return held_; }
    void End() {
        if (child_ <= 0) return;
        ::kill(child_, SIGKILL);
        ::waitpid(child_, nullptr, 0);
        child_ = -1;
    }

private:
    pid_t child_ = -1;
    bool held_ = false;
};

} // namespace ForeignShapes

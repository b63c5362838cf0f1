// The VFS over checked descriptors. A database is registered under a name of our own before
// SQLite opens it; the VFS's open of that name takes the descriptor opened and checked here, and
// its opens of the name with "-journal" or "-wal" open those files read-only relative to the
// database's folder descriptor. Nothing is ever written to the database or beside it: the
// connection is read-only.
//
// The database is someone else's, and so are its write-ahead log and the shared index ("-shm")
// that its owner's programs map. A reader that mapped the index would die of a bus error when the
// owner shrank it, and one that took the index's locks would hold the owner's checkpoints up. So
// the index is never opened for SQLite: asked to map it, the VFS answers that it cannot be used,
// and SQLite then builds an index of its own in its own memory from the log, read through the
// descriptor opened here, and checks that index against the log at the start of each read. No
// lock is taken on the index. What the read lock on it would have held still (the owner's
// checkpoints and restarts of the log) is checked instead after every read of the database or
// the log: the first bytes of the owner's index (read, never mapped) and the log's size, times and
// header must be as they were when SQLite's index was built or its read began, and no checkpoint
// may have been under way then or since (it writes the database file without changing them). Any
// commit, checkpoint or restart of the log changes them, and the read then fails as busy, which
// the connection's busy handler may wait out, rather than give a page of another commit. Whether
// a checkpoint is under way is asked of the lock that the owner's checkpoint holds in the index,
// which is tested, never taken; the marks a checkpoint leaves in the index tell nothing of it, as
// one killed half-way, or a program that rebuilt the index, leaves them apart for good.
//
// Every busy answer given while SQLite begins a read comes from here, in a form that has SQLite
// ask the connection's busy handler (which is the reader's own) rather than retry at once by
// itself. The handler waits with a pause between attempts for as long as the caller's limits
// allow, by the clock from the call's first attempt; the attempts after the first are cut short
// when that time has run out while they read the log, and every attempt when the caller's check
// finds its work interrupted.
#include "foundation/formats/sqlite/CheckedFileVFS.h"

#include "foundation/formats/sqlite/SQLiteDatabase.h"
#include "foundation/formats/sqlite/SQLiteError.h"
#include "foundation/io/fileerrors/FileErrorKinds.h"
#include "foundation/io/fileio/UnixFileWritingPath.h"
#include "foundation/io/fileio/UnixPathWalk.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace SQLite {
namespace {

using UnixPlatform::OwnedDescriptor;
using Clock = std::chrono::steady_clock;

constexpr const char* vfsName = "checked-descriptors";

// The bytes SQLite's Unix VFS locks in the database file: the pending byte at 1 GiB, the reserved
// byte after it and the 510 shared bytes after that.
constexpr off_t pendingByte = 0x40000000;
constexpr off_t reservedByte = pendingByte + 1;
constexpr off_t sharedFirst = pendingByte + 2;
constexpr off_t sharedSize = 510;
// The index lock SQLite takes, shared, for a read from its private index (read mark 0; the write,
// checkpoint and recovery locks come before it).
constexpr int readMarkZeroLock = 3;
// The first bytes of a shared index: two copies of its header (48 bytes each), then how far the
// log has been checkpointed (4 bytes), the readers' marks and locks (28 bytes, which move as the
// owner's readers come and go, and are left out), and how far a checkpoint under way has got.
constexpr int indexHeaderBytes = 100;
constexpr int indexAttemptedAt = 128;
constexpr int indexAttemptedBytes = 4;
// The byte of the index that SQLite's Unix VFS locks, exclusively, for a checkpoint: the second
// of the index's locks, which begin at byte 120.
constexpr off_t checkpointLockByte = 121;
// A log's header: its magic number (the last bit telling the byte order of its checksums), the
// format's version, the page size, the checkpoint's sequence number, two salts, and a checksum of
// the 24 bytes before it; all big-endian.
constexpr int logHeaderBytes = 32;
constexpr std::uint32_t logMagic = 0x377f0682;
constexpr std::uint32_t smallestPage = 512;
constexpr std::uint32_t largestPage = 65536;
// The pause between two attempts on a busy database.
constexpr std::chrono::milliseconds busyPause(10);
// How much of the log is read between two questions to the caller's check.
constexpr std::uint64_t logBytesBetweenChecks = std::uint64_t{1} << 20;

// A database opened by OpenCheckedReadOnly: its folder, its name there and, until SQLite's open
// takes it, its descriptor; its write-ahead log and its owner's index, each once opened; while
// SQLite reads from its private index, the state of the owner's side it was built from; and what
// the call under way has spent.
struct CheckedDatabase {
    OwnedDescriptor folder;
    std::string name;
    OwnedDescriptor file;
    OwnedDescriptor log;
    OwnedDescriptor index;
    // An index map was asked for while no read was under way: SQLite is building its index.
    bool rebuilding = false;
    bool reading = false;
    std::string readFrom;

    ReadingLimits limits;
    // When the call's first attempt began; whether the busy handler let it try again (the next
    // attempt is then one of the same call) and whether the attempt under way is such a retry.
    Clock::time_point callStarted;
    bool retryGranted = false;
    bool retrying = false;
    // The attempt under way began with the shared lock on the database file, before any index.
    bool lockBegan = false;
    // The call is to fail as busy without further waiting: its time ran out, its caller was
    // interrupted, the log is too long or SQLite retried by itself. Until the next call.
    bool stop = false;
    // SQLite set out to retry by itself: its next attempt fails as busy at once, and the call.
    bool cutNextAttempt = false;
    std::uint64_t logBytesSinceCheck = 0;
};

// The database whose read this thread began last, for SQLite's own pauses, which name none.
thread_local std::weak_ptr<CheckedDatabase> beginning;

std::mutex registryMutex;
// The databases open through this VFS, by the name SQLite knows each by.
std::map<std::string, std::shared_ptr<CheckedDatabase>> registry;

// The database that `sqliteName` or one of its companion names ("-journal", "-wal", "-shm")
// belongs to, and the companion's suffix ("" for the database itself).
std::shared_ptr<CheckedDatabase> Find(const char* sqliteName, std::string& suffix) {
    const std::string name = sqliteName;
    const std::lock_guard<std::mutex> lock(registryMutex);
    for (const char* candidate : {"", "-journal", "-wal", "-shm"}) {
        const std::size_t length = std::strlen(candidate);
        if (name.size() < length || name.compare(name.size() - length, length, candidate) != 0)
            continue;
        const auto found = registry.find(name.substr(0, name.size() - length));
        if (found == registry.end()) continue;
        suffix = candidate;
        return found->second;
    }
    return nullptr;
}

// A lock of `type` (F_RDLCK, F_WRLCK, F_UNLCK) on `length` bytes from `start`, held by the open
// file description: SQLITE_OK, SQLITE_BUSY when another holds a conflicting one.
int SetLock(int descriptor, short type, off_t start, off_t length) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = length;
    int result;
    do
        result = ::fcntl(descriptor, F_OFD_SETLK, &lock);
    while (result == -1 && errno == EINTR);
    if (result == 0) return SQLITE_OK;
    return errno == EAGAIN || errno == EACCES ? SQLITE_BUSY : SQLITE_IOERR_LOCK;
}

// Opens the companion `name` of the database's folder read-only, never through a link and never
// waiting: only a regular file is kept. -1 with errno otherwise.
int OpenCompanion(const CheckedDatabase& database, const std::string& name) {
    return UnixPlatform::OpenRegularFileAt(database.folder.Get(), name.c_str(), O_RDONLY);
}

// Reads up to `amount` bytes at `offset`: how many there were, or -1 with errno.
ssize_t ReadAt(int descriptor, char* bytes, std::size_t amount, off_t offset) {
    std::size_t got = 0;
    while (got < amount) {
        const ssize_t read =
            ::pread(descriptor, bytes + got, amount - got, offset + static_cast<off_t>(got));
        if (read < 0 && errno == EINTR) continue;
        if (read < 0) return -1;
        if (read == 0) break;
        got += static_cast<std::size_t>(read);
    }
    return static_cast<ssize_t>(got);
}

// The big-endian 32-bit number at `bytes`.
std::uint32_t BigEndian32(const unsigned char* bytes) {
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
           std::uint32_t{bytes[2]} << 8 | bytes[3];
}

// Whether `header` is a log header as SQLite reads one: its magic number, a page size that is a
// power of two from 512 to 65536, and the checksum of its first 24 bytes (computed over 32-bit
// words in the byte order the magic number's last bit gives). SQLite takes a log whose header is
// none for an empty log; a header of an unknown version it refuses, and so it is one here.
bool IsLogHeader(const unsigned char (&header)[logHeaderBytes]) {
    const std::uint32_t magic = BigEndian32(header);
    const std::uint32_t pageSize = BigEndian32(header + 8);
    if ((magic & ~std::uint32_t{1}) != logMagic || pageSize < smallestPage ||
        pageSize > largestPage || (pageSize & (pageSize - 1)) != 0)
        return false;
    const bool bigEndianWords = (magic & 1) != 0;
    const auto word = [&](int at) {
        if (bigEndianWords) return BigEndian32(header + at);
        return std::uint32_t{header[at]} | std::uint32_t{header[at + 1]} << 8 |
               std::uint32_t{header[at + 2]} << 16 | std::uint32_t{header[at + 3]} << 24;
    };
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    for (int at = 0; at < 24; at += 8) {
        first += word(at) + second;
        second += word(at + 4) + first;
    }
    return first == BigEndian32(header + 24) && second == BigEndian32(header + 28);
}

// Opens the log when SQLite found none at its open and one has been made since. Whether it did.
bool TakeUpLog(CheckedDatabase& database) {
    if (database.log.IsOpen()) return false;
    database.log = OwnedDescriptor(OpenCompanion(database, database.name + "-wal"));
    return database.log.IsOpen();
}

// Whether a program of the owner's holds the checkpoint lock of the index (`index`), asked
// without taking it; a lock that cannot be asked about counts as held.
bool CheckpointUnderWay(int index) {
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = checkpointLockByte;
    lock.l_len = 1;
    return ::fcntl(index, F_OFD_GETLK, &lock) != 0 || lock.l_type != F_UNLCK;
}

// The state of the owner's side of the database now: the first bytes of its shared index, less
// the readers' marks, whether a checkpoint is under way, and the log's size, times and header.
// Every commit, checkpoint and restart of the log by SQLite changes it.
std::string OwnersState(CheckedDatabase& database) {
    std::string state;
    if (!database.index.IsOpen()) {
        database.index = OwnedDescriptor(OpenCompanion(database, database.name + "-shm"));
        if (!database.index.IsOpen()) state = errno == ENOENT ? "no index" : "no usable index";
    }
    if (database.index.IsOpen()) {
        char bytes[indexAttemptedAt + indexAttemptedBytes] = {};
        const ssize_t got = ReadAt(database.index.Get(), bytes, sizeof bytes, 0);
        state.append(bytes, indexHeaderBytes)
            .append(bytes + indexAttemptedAt, indexAttemptedBytes)
            .append(std::to_string(got))
            .append(CheckpointUnderWay(database.index.Get()) ? " checkpointing" : "");
    }
    struct stat status {};
    if (!database.log.IsOpen()) {
        const std::string log = database.name + "-wal";
        return state +
               (::fstatat(database.folder.Get(), log.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0
                    ? " a log"
                    : " no log");
    }
    if (::fstat(database.log.Get(), &status) != 0) return state + " no usable log";
    char header[logHeaderBytes] = {};
    const ssize_t got = ReadAt(database.log.Get(), header, sizeof header, 0);
    return state.append(header, sizeof header) + " " + std::to_string(got) + " " +
           std::to_string(status.st_size) + " " + std::to_string(status.st_mtim.tv_sec) + "." +
           std::to_string(status.st_mtim.tv_nsec) + " " + std::to_string(status.st_ctim.tv_sec) +
           "." + std::to_string(status.st_ctim.tv_nsec);
}

// OwnersState, for a read to begin from. While a checkpoint is under way the database file is
// being written from the log with nothing else changing: then a state that no later one equals,
// so that the read fails as busy.
std::string ReadableState(CheckedDatabase& database) {
    std::string state = OwnersState(database);
    if (database.index.IsOpen() && CheckpointUnderWay(database.index.Get())) state += " under way";
    return state;
}

// Whether the read under way is to fail as busy: the owner's side has changed since it began.
bool OwnersSideChanged(CheckedDatabase& database) {
    return database.reading && OwnersState(database) != database.readFrom;
}

// An attempt to begin a read: a retry the busy handler let the call make, or else the first
// attempt of a new call, whose time starts now.
void BeginAttempt(const std::shared_ptr<CheckedDatabase>& database) {
    beginning = database;
    database->logBytesSinceCheck = logBytesBetweenChecks;
    database->retrying = database->retryGranted;
    database->retryGranted = false;
    if (database->retrying) return;
    database->callStarted = Clock::now();
    database->stop = false;
}

// How long the call may still wait.
Clock::duration TimeLeft(const CheckedDatabase& database) {
    return database.callStarted + database.limits.busyTime - Clock::now();
}

// Whether the caller's check finds its work interrupted; it stops the call then.
bool Interrupted(CheckedDatabase& database) {
    if (database.limits.interrupted()) database.stop = true;
    return database.stop;
}

// Whether a read of the log up to `end` is to fail as busy: it would go past the longest log
// taken or, while SQLite builds its index from the log (`building`, when its read of `amount`
// bytes is part of an attempt to begin a read and no statement can be stopped otherwise), the
// caller was interrupted or this retry has used up the call's time. The caller's check is asked
// once a megabyte.
bool LogReadStopped(CheckedDatabase& database, std::uint64_t end, std::size_t amount,
                    bool building) {
    if (end > maxForeignLogBytes) database.stop = true;
    if (database.stop || !building) return database.stop;
    database.logBytesSinceCheck += amount;
    if (database.logBytesSinceCheck >= logBytesBetweenChecks) {
        database.logBytesSinceCheck = 0;
        if (Interrupted(database)) return true;
    }
    if (database.retrying && TimeLeft(database) <= Clock::duration::zero()) database.stop = true;
    return database.stop;
}

// Whether the attempt that begins now is to end as busy at once: SQLite set out to retry by
// itself, or the call has been stopped.
bool AttemptRefused(CheckedDatabase& database) {
    if (database.cutNextAttempt) database.stop = true;
    database.cutNextAttempt = false;
    return database.stop;
}

// The connection's busy handler: a pause, then another attempt, while the call has time left and
// its caller's work goes on; otherwise the call fails as busy.
int WaitForOwner(void* context, int) {
    CheckedDatabase& database = *static_cast<CheckedDatabase*>(context);
    const Clock::duration left = TimeLeft(database);
    if (database.stop || left <= Clock::duration::zero() || Interrupted(database)) {
        database.stop = false;
        database.retryGranted = false;
        return 0;
    }
    std::this_thread::sleep_for(std::min<Clock::duration>(busyPause, left));
    database.retryGranted = true;
    return 1;
}

enum class Companion { none, journal, log };

// The state of one file SQLite opened through the VFS. The log's descriptor is the database's
// (none while there is no log), so that a log made later can be taken up.
struct FileState {
    int descriptor = -1;
    std::shared_ptr<CheckedDatabase> database;
    Companion companion = Companion::none;
    bool main = false;
    int lock = SQLITE_LOCK_NONE;
};

struct CheckedFile {
    sqlite3_file base;
    FileState* state;
};

FileState& StateOf(sqlite3_file* file) {
    return *reinterpret_cast<CheckedFile*>(file)->state;
}

int DescriptorOf(const FileState& state) {
    return state.companion == Companion::log ? state.database->log.Get() : state.descriptor;
}

sqlite3_vfs* DefaultVFS() {
    static sqlite3_vfs* const found = [] {
        StartSQLite();
        return sqlite3_vfs_find(nullptr);
    }();
    return found;
}

int Close(sqlite3_file* file) {
    FileState* state = &StateOf(file);
    if (state->descriptor != -1) ::close(state->descriptor);
    if (state->companion == Companion::log) state->database->log = OwnedDescriptor();
    if (state->main) {
        const std::lock_guard<std::mutex> lock(registryMutex);
        for (auto it = registry.begin(); it != registry.end(); ++it)
            if (it->second == state->database) {
                registry.erase(it);
                break;
            }
    }
    delete state;
    return SQLITE_OK;
}

// A read of the database or its log while SQLite reads from its private index counts only when
// the owner's side is still as it was when that index was built or the read began; otherwise the
// read fails as busy. The log shrinking while SQLite builds its index is busy too (SQLite would
// otherwise start again at once, without its busy handler).
int Read(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
    FileState& state = StateOf(file);
    CheckedDatabase& database = *state.database;
    const bool building =
        state.companion == Companion::log && database.rebuilding && !database.reading;
    if (state.companion == Companion::log &&
        LogReadStopped(database, static_cast<std::uint64_t>(offset) + amount,
                       static_cast<std::size_t>(amount), building))
        return building ? SQLITE_BUSY_RECOVERY : SQLITE_BUSY;
    auto* bytes = static_cast<char*>(buffer);
    const int descriptor = DescriptorOf(state);
    const ssize_t got = descriptor == -1
                            ? 0
                            : ReadAt(descriptor, bytes, static_cast<std::size_t>(amount),
                                     static_cast<off_t>(offset));
    if (got < 0) return SQLITE_IOERR_READ;
    if (state.companion != Companion::journal && OwnersSideChanged(database)) return SQLITE_BUSY;
    if (got == amount) return SQLITE_OK;
    if (building) return SQLITE_BUSY_RECOVERY;
    std::memset(bytes + got, 0, static_cast<std::size_t>(amount - got));
    return SQLITE_IOERR_SHORT_READ;
}

int Write(sqlite3_file*, const void*, int, sqlite3_int64) {
    return SQLITE_READONLY;
}

int Truncate(sqlite3_file*, sqlite3_int64) {
    return SQLITE_READONLY;
}

int Sync(sqlite3_file*, int) {
    return SQLITE_OK;
}

// Whether the log at `descriptor`, `size` bytes long, holds frames as SQLite reads it: it must be
// longer than its header, and that header must be a log header. A log holding none is given as
// empty: SQLite, building its index without a header, would otherwise find the header's salts
// differ from its index and start again, without its busy handler, for as long as the log stays
// so.
bool HoldsFrames(int descriptor, off_t size) {
    unsigned char header[logHeaderBytes] = {};
    return size > logHeaderBytes &&
           ReadAt(descriptor, reinterpret_cast<char*>(header), sizeof header, 0) ==
               logHeaderBytes &&
           IsLogHeader(header);
}

// A file of one byte is given as empty, as SQLite's Unix VFS gives it (which writes such a byte
// into an empty database file on some systems), and so is a log that holds no frames; a log
// longer than the reader takes makes the call fail as busy. While SQLite reads from its index,
// the log's size counts only when the owner's side is as it was when the read began.
int FileSize(sqlite3_file* file, sqlite3_int64* size) {
    const FileState& state = StateOf(file);
    CheckedDatabase& database = *state.database;
    const int descriptor = DescriptorOf(state);
    struct stat status {};
    if (descriptor != -1 && ::fstat(descriptor, &status) != 0) return SQLITE_IOERR_FSTAT;
    *size = status.st_size == 1 ? 0 : status.st_size;
    if (state.companion != Companion::log) return SQLITE_OK;
    if (OwnersSideChanged(database)) return SQLITE_BUSY;
    if (descriptor == -1 || !HoldsFrames(descriptor, status.st_size)) *size = 0;
    if (static_cast<std::uint64_t>(*size) <= maxForeignLogBytes) return SQLITE_OK;
    database.stop = true;
    return SQLITE_BUSY_RECOVERY;
}

// A reading connection never goes beyond a shared lock; it takes one as SQLite's Unix VFS does,
// through the pending byte, so that a writer waiting for its exclusive lock is not starved.
int Lock(sqlite3_file* file, int level) {
    FileState& state = StateOf(file);
    if (state.lock >= level) return SQLITE_OK;
    if (level != SQLITE_LOCK_SHARED) return SQLITE_READONLY;
    BeginAttempt(state.database);
    state.database->lockBegan = true;
    if (const int result = SetLock(state.descriptor, F_RDLCK, pendingByte, 1)) return result;
    const int result = SetLock(state.descriptor, F_RDLCK, sharedFirst, sharedSize);
    SetLock(state.descriptor, F_UNLCK, pendingByte, 1);
    if (result == SQLITE_OK) state.lock = SQLITE_LOCK_SHARED;
    return result;
}

int Unlock(sqlite3_file* file, int level) {
    FileState& state = StateOf(file);
    if (level >= state.lock) return SQLITE_OK;
    state.database->lockBegan = false;
    const int result = SetLock(state.descriptor, F_UNLCK, sharedFirst, sharedSize);
    if (result == SQLITE_OK) state.lock = SQLITE_LOCK_NONE;
    return result == SQLITE_OK ? SQLITE_OK : SQLITE_IOERR_UNLOCK;
}

int CheckReservedLock(sqlite3_file* file, int* reserved) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = reservedByte;
    lock.l_len = 1;
    if (::fcntl(StateOf(file).descriptor, F_OFD_GETLK, &lock) != 0)
        return SQLITE_IOERR_CHECKRESERVEDLOCK;
    *reserved = lock.l_type != F_UNLCK;
    return SQLITE_OK;
}

int FileControl(sqlite3_file*, int, void*) {
    return SQLITE_NOTFOUND;
}

int SectorSize(sqlite3_file*) {
    return 4096;
}

int DeviceCharacteristics(sqlite3_file*) {
    return 0;
}

// The shared index is never mapped: SQLite is told that it cannot be used and keeps an index of
// its own. Asked while no read is under way, SQLite is about to build that index from the log, an
// attempt to begin a read (unless the shared lock on the database just began it): the owner's
// side is noted first, and a log made since SQLite's open is taken up.
int IndexMap(sqlite3_file* file, int, int, int, void volatile** mapped) {
    *mapped = nullptr;
    const std::shared_ptr<CheckedDatabase>& shared = StateOf(file).database;
    CheckedDatabase& database = *shared;
    if (!database.reading) {
        if (!database.lockBegan) BeginAttempt(shared);
        database.lockBegan = false;
        if (AttemptRefused(database)) return SQLITE_BUSY_RECOVERY;
        TakeUpLog(database);
        database.rebuilding = true;
        database.readFrom = ReadableState(database);
    }
    return SQLITE_READONLY_CANTINIT;
}

// No lock is ever taken on the index, so no program of the owner's waits on this reader. The
// shared lock SQLite takes to read from its private index begins a read (checked as Read says,
// against the owner's side when the index was built, or now); its release ends it.
int IndexLock(sqlite3_file* file, int offset, int count, int flags) {
    const std::shared_ptr<CheckedDatabase>& shared = StateOf(file).database;
    CheckedDatabase& database = *shared;
    if (offset != readMarkZeroLock || count != 1 || (flags & SQLITE_SHM_SHARED) == 0)
        return SQLITE_OK;
    if ((flags & SQLITE_SHM_UNLOCK) != 0) {
        database.reading = false;
        return SQLITE_OK;
    }
    // A read from the index SQLite kept from its last read is an attempt of its own.
    if (!database.rebuilding) {
        BeginAttempt(shared);
        if (AttemptRefused(database)) return SQLITE_BUSY_RECOVERY;
    }
    // A log taken up now differs from the index SQLite built without it, which SQLite's own
    // check then finds.
    if (TakeUpLog(database) || !database.rebuilding) database.readFrom = ReadableState(database);
    database.rebuilding = false;
    database.reading = true;
    return SQLITE_OK;
}

void IndexBarrier(sqlite3_file*) {
    std::atomic_thread_fence(std::memory_order_seq_cst);
}

int IndexUnmap(sqlite3_file*, int) {
    return SQLITE_OK;
}

const sqlite3_io_methods fileMethods = {
    2,
    &Close,
    &Read,
    &Write,
    &Truncate,
    &Sync,
    &FileSize,
    &Lock,
    &Unlock,
    &CheckReservedLock,
    &FileControl,
    &SectorSize,
    &DeviceCharacteristics,
    &IndexMap,
    &IndexLock,
    &IndexBarrier,
    &IndexUnmap,
    nullptr,
    nullptr,
};

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    file->pMethods = nullptr;
    // Files without a name (the temporary ones behind sorting and statement journals) are
    // SQLite's own, in its temporary folder.
    if (name == nullptr) return DefaultVFS()->xOpen(DefaultVFS(), name, file, flags, outFlags);
    std::string suffix;
    const std::shared_ptr<CheckedDatabase> database = Find(name, suffix);
    if (database == nullptr) return SQLITE_CANTOPEN;
    auto state = std::make_unique<FileState>();
    state->database = database;
    if (suffix.empty() && (flags & SQLITE_OPEN_MAIN_DB) != 0) {
        state->descriptor = database->file.Release();
        state->main = true;
    } else if (suffix == "-journal") {
        state->descriptor = OpenCompanion(*database, database->name + suffix);
        state->companion = Companion::journal;
    } else if (suffix == "-wal") {
        // SQLite asks for the log read-write and reads it as read-only when told so. A log that
        // is not there is never made: a database in write-ahead-log mode whose writers have all
        // gone reads as its file alone, until a log appears.
        database->log = OwnedDescriptor(OpenCompanion(*database, database->name + suffix));
        if (!database->log.IsOpen() && errno != ENOENT) return SQLITE_CANTOPEN;
        state->companion = Companion::log;
    }
    if (state->companion != Companion::log && state->descriptor == -1) return SQLITE_CANTOPEN;
    reinterpret_cast<CheckedFile*>(file)->state = state.release();
    file->pMethods = &fileMethods;
    if (outFlags != nullptr)
        *outFlags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
    return SQLITE_OK;
}

// SQLite removes a log it finds beside an empty database before it reads the database. Nothing of
// the owner's is removed here; SQLite is told that the log is gone and reads the database as it
// would then, without the log, which stays as it was.
int Delete(sqlite3_vfs*, const char* name, int) {
    std::string suffix;
    return Find(name, suffix) != nullptr && suffix == "-wal" ? SQLITE_OK : SQLITE_IOERR_DELETE;
}

// Whether a companion file is there, as SQLite's Unix VFS answers it: anything but an empty
// regular file counts (what is no regular file is then refused when SQLite opens it).
int Access(sqlite3_vfs*, const char* name, int flags, int* found) {
    *found = 0;
    std::string suffix;
    const std::shared_ptr<CheckedDatabase> database = Find(name, suffix);
    if (database == nullptr || flags != SQLITE_ACCESS_EXISTS || suffix.empty()) return SQLITE_OK;
    struct stat status {};
    const std::string companion = database->name + suffix;
    if (::fstatat(database->folder.Get(), companion.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0)
        *found = !S_ISREG(status.st_mode) || status.st_size > 0;
    return SQLITE_OK;
}

int FullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    if (static_cast<int>(std::strlen(name)) >= size) return SQLITE_CANTOPEN;
    std::strcpy(out, name);
    return SQLITE_OK;
}

int Randomness(sqlite3_vfs*, int size, char* out) {
    return DefaultVFS()->xRandomness(DefaultVFS(), size, out);
}

// SQLite pauses by itself only when it retries the beginning of a read without its busy handler,
// which a reader that takes no lock of the owner's never needs: the attempt then ends as busy
// instead, at once, and the call with it.
int Sleep(sqlite3_vfs*, int microseconds) {
    if (const std::shared_ptr<CheckedDatabase> database = beginning.lock()) {
        database->cutNextAttempt = true;
        return 0;
    }
    return DefaultVFS()->xSleep(DefaultVFS(), microseconds);
}

int CurrentTime(sqlite3_vfs*, double* now) {
    return DefaultVFS()->xCurrentTime(DefaultVFS(), now);
}

int LastError(sqlite3_vfs*, int size, char* out) {
    return DefaultVFS()->xGetLastError(DefaultVFS(), size, out);
}

int CurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* now) {
    return DefaultVFS()->xCurrentTimeInt64(DefaultVFS(), now);
}

// Registers the VFS once, not as the default.
const char* CheckedVFS() {
    static sqlite3_vfs vfs = [] {
        sqlite3_vfs made{};
        made.iVersion = 2;
        made.szOsFile = std::max(static_cast<int>(sizeof(CheckedFile)), DefaultVFS()->szOsFile);
        made.mxPathname = DefaultVFS()->mxPathname;
        made.zName = vfsName;
        made.xOpen = &Open;
        made.xDelete = &Delete;
        made.xAccess = &Access;
        made.xFullPathname = &FullPathname;
        made.xRandomness = &Randomness;
        made.xSleep = &Sleep;
        made.xCurrentTime = &CurrentTime;
        made.xGetLastError = &LastError;
        made.xCurrentTimeInt64 = &CurrentTimeInt64;
        return made;
    }();
    static const int registered = sqlite3_vfs_register(&vfs, 0);
    if (registered != SQLITE_OK) ThrowError(registered, static_cast<sqlite3*>(nullptr));
    return vfsName;
}

[[noreturn]] void ThrowCannotOpen() {
    throw Error(SQLITE_CANTOPEN, U8("unable to open database file"));
}

// The database at `location` opened and checked: its folder, name and descriptor.
std::shared_ptr<CheckedDatabase> OpenChecked(const FileLocation& location, ReadingLimits limits) {
    auto database = std::make_shared<CheckedDatabase>();
    database->limits = std::move(limits);
    try {
        const UnixPlatform::WalkedEntry entry =
            UnixPlatform::WalkTo(location, UnixPlatform::LastLink::Followed);
        database->folder = OwnedDescriptor(::fcntl(entry.Folder(), F_DUPFD_CLOEXEC, 0));
        database->name = entry.NameBytes();
    } catch (const FileIOError&) {
        ThrowCannotOpen();
    }
    if (!database->folder.IsOpen()) ThrowCannotOpen();
    database->file = OwnedDescriptor(OpenCompanion(*database, database->name));
    if (!database->file.IsOpen()) ThrowCannotOpen();
    return database;
}

} // namespace

AutoDatabase OpenCheckedReadOnly(const FileLocation& location, ReadingLimits limits) {
    static std::atomic<unsigned long long> opened{0};
    const char* vfs = CheckedVFS();
    const std::shared_ptr<CheckedDatabase> database = OpenChecked(location, std::move(limits));
    const std::string name = "/checked/" + std::to_string(++opened) + "/" + database->name;
    {
        const std::lock_guard<std::mutex> lock(registryMutex);
        registry[name] = database;
    }
    try {
        AutoDatabase db = open_read_only(name.c_str(), vfs);
        // The database lives as long as its main file, which SQLite keeps until the connection
        // closes.
        ThrowError(sqlite3_busy_handler(db.Get(), &WaitForOwner, database.get()), db.Get());
        return db;
    } catch (...) {
        // The main file's close has removed the name when SQLite took the file; otherwise it
        // is removed here.
        const std::lock_guard<std::mutex> lock(registryMutex);
        registry.erase(name);
        throw;
    }
}

} // namespace SQLite

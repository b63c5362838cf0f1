// The VFS over checked descriptors. A database is registered under a name of our own before
// SQLite opens it; the VFS's open of that name takes the descriptor opened and checked here, and
// its opens of the name with "-journal" or "-wal" open those files relative to the database's
// folder descriptor. The shared index ("-shm") is mapped as SQLite's Unix VFS maps it. Nothing
// is ever written to the database or its journal: the connection is read-only.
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

#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace SQLite {

namespace {

using UnixPlatform::OwnedDescriptor;

constexpr const char* vfsName = "checked-descriptors";

// The bytes SQLite's Unix VFS locks: in the database file the pending byte at 1 GiB, the
// reserved byte after it and the 510 shared bytes after that; in the shared index the eight
// locks from byte 120 and the byte after them that tells whether anyone has the index open.
constexpr off_t pendingByte = 0x40000000;
constexpr off_t reservedByte = pendingByte + 1;
constexpr off_t sharedFirst = pendingByte + 2;
constexpr off_t sharedSize = 510;
constexpr off_t indexLockBase = (22 + SQLITE_SHM_NLOCK) * 4;
constexpr off_t indexInUseByte = indexLockBase + SQLITE_SHM_NLOCK;

// A database opened by OpenCheckedReadOnly: its folder, its name there, its status and, until
// SQLite's open takes it, its descriptor.
struct CheckedDatabase {
    OwnedDescriptor folder;
    std::string name;
    struct stat status {};
    OwnedDescriptor file;
};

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

// Opens the companion `name` of the database's folder, never through a link and never waiting:
// only a regular file is kept, and one opened for writing must have no other name. -1 with errno
// otherwise.
int OpenCompanion(const CheckedDatabase& database, const std::string& name, int flags,
                  mode_t mode = 0) {
    const int descriptor =
        UnixPlatform::OpenRegularFileAt(database.folder.Get(), name.c_str(), flags, mode);
    if (descriptor == -1 || (flags & O_ACCMODE) == O_RDONLY) return descriptor;
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || status.st_nlink != 1) {
        ::close(descriptor);
        errno = EINVAL;
        return -1;
    }
    return descriptor;
}

// The state of one file SQLite opened through the VFS.
struct FileState {
    int descriptor = -1;
    std::shared_ptr<CheckedDatabase> database;
    bool main = false;
    int lock = SQLITE_LOCK_NONE;
    int indexDescriptor = -1;
    std::vector<void*> regions;
    int regionSize = 0;
};

struct CheckedFile {
    sqlite3_file base;
    FileState* state;
};

FileState& StateOf(sqlite3_file* file) {
    return *reinterpret_cast<CheckedFile*>(file)->state;
}

sqlite3_vfs* DefaultVFS() {
    static sqlite3_vfs* const found = sqlite3_vfs_find(nullptr);
    return found;
}

void UnmapIndex(FileState& state) {
    for (void* region : state.regions)
        ::munmap(region, static_cast<std::size_t>(state.regionSize));
    state.regions.clear();
    if (state.indexDescriptor != -1) ::close(state.indexDescriptor);
    state.indexDescriptor = -1;
}

int Close(sqlite3_file* file) {
    FileState* state = &StateOf(file);
    UnmapIndex(*state);
    if (state->descriptor != -1) ::close(state->descriptor);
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

int Read(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
    const FileState& state = StateOf(file);
    auto* bytes = static_cast<char*>(buffer);
    int got = 0;
    while (got < amount) {
        const ssize_t read = ::pread(state.descriptor, bytes + got,
                                     static_cast<std::size_t>(amount - got), offset + got);
        if (read < 0 && errno == EINTR) continue;
        if (read < 0) return SQLITE_IOERR_READ;
        if (read == 0) break;
        got += static_cast<int>(read);
    }
    if (got == amount) return SQLITE_OK;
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

int FileSize(sqlite3_file* file, sqlite3_int64* size) {
    struct stat status {};
    if (::fstat(StateOf(file).descriptor, &status) != 0) return SQLITE_IOERR_FSTAT;
    *size = status.st_size;
    return SQLITE_OK;
}

// A reading connection never goes beyond a shared lock; it takes one as SQLite's Unix VFS does,
// through the pending byte, so that a writer waiting for its exclusive lock is not starved.
int Lock(sqlite3_file* file, int level) {
    FileState& state = StateOf(file);
    if (state.lock >= level) return SQLITE_OK;
    if (level != SQLITE_LOCK_SHARED) return SQLITE_READONLY;
    if (const int result = SetLock(state.descriptor, F_RDLCK, pendingByte, 1)) return result;
    const int result = SetLock(state.descriptor, F_RDLCK, sharedFirst, sharedSize);
    SetLock(state.descriptor, F_UNLCK, pendingByte, 1);
    if (result == SQLITE_OK) state.lock = SQLITE_LOCK_SHARED;
    return result;
}

int Unlock(sqlite3_file* file, int level) {
    FileState& state = StateOf(file);
    if (level >= state.lock) return SQLITE_OK;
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

// Opens the companion `name` with `flags`, making it when missing as SQLite's Unix VFS does:
// exclusively, with the database's mode and, for root, the database's owner. -1 otherwise.
int OpenOrMakeCompanion(const CheckedDatabase& database, const std::string& name, int flags) {
    const int descriptor = OpenCompanion(database, name, flags);
    if (descriptor != -1 || errno != ENOENT) return descriptor;
    const int made =
        OpenCompanion(database, name, O_RDWR | O_CREAT | O_EXCL, database.status.st_mode & 0777);
    if (made != -1 && ::geteuid() == 0 &&
        ::fchown(made, database.status.st_uid, database.status.st_gid) != 0) {
        ::close(made);
        return -1;
    }
    return made;
}

// Opens the shared index beside a database in write-ahead-log mode as SQLite's Unix VFS does:
// made when missing, emptied by whoever finds nobody else using it, and marked in use with a
// shared lock while it is mapped.
int OpenIndex(FileState& state) {
    const int descriptor =
        OpenOrMakeCompanion(*state.database, state.database->name + "-shm", O_RDWR);
    if (descriptor == -1) return SQLITE_CANTOPEN;
    state.indexDescriptor = descriptor;
    if (SetLock(descriptor, F_WRLCK, indexInUseByte, 1) == SQLITE_OK &&
        ::ftruncate(descriptor, 0) != 0)
        return SQLITE_IOERR_SHMOPEN;
    return SetLock(descriptor, F_RDLCK, indexInUseByte, 1);
}

int IndexMap(sqlite3_file* file, int region, int regionSize, int extend, void volatile** mapped) {
    FileState& state = StateOf(file);
    *mapped = nullptr;
    if (state.indexDescriptor == -1) {
        if (const int result = OpenIndex(state)) {
            UnmapIndex(state);
            return result;
        }
        state.regionSize = regionSize;
    }
    const auto wanted = static_cast<std::size_t>(region) + 1;
    if (state.regions.size() < wanted) {
        struct stat status {};
        if (::fstat(state.indexDescriptor, &status) != 0) return SQLITE_IOERR_SHMSIZE;
        const off_t needed = static_cast<off_t>(wanted) * regionSize;
        if (status.st_size < needed) {
            if (!extend) return SQLITE_OK;
            if (::ftruncate(state.indexDescriptor, needed) != 0) return SQLITE_IOERR_SHMSIZE;
        }
        while (state.regions.size() < wanted) {
            void* at = ::mmap(nullptr, static_cast<std::size_t>(regionSize), PROT_READ | PROT_WRITE,
                              MAP_SHARED, state.indexDescriptor,
                              static_cast<off_t>(state.regions.size()) * regionSize);
            if (at == MAP_FAILED) return SQLITE_IOERR_SHMMAP;
            state.regions.push_back(at);
        }
    }
    *mapped = state.regions[static_cast<std::size_t>(region)];
    return SQLITE_OK;
}

int IndexLock(sqlite3_file* file, int offset, int count, int flags) {
    const FileState& state = StateOf(file);
    if (state.indexDescriptor == -1) return SQLITE_IOERR_SHMLOCK;
    const short type = (flags & SQLITE_SHM_UNLOCK) != 0   ? F_UNLCK
                       : (flags & SQLITE_SHM_SHARED) != 0 ? F_RDLCK
                                                          : F_WRLCK;
    return SetLock(state.indexDescriptor, type, indexLockBase + offset, count);
}

void IndexBarrier(sqlite3_file*) {
    std::atomic_thread_fence(std::memory_order_seq_cst);
}

// The index is left in place: other connections may still use it.
int IndexUnmap(sqlite3_file* file, int) {
    UnmapIndex(StateOf(file));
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
        state->descriptor = OpenCompanion(*database, database->name + suffix, O_RDONLY);
    } else if (suffix == "-wal") {
        // SQLite asks for the log read-write and reads it as read-only when told so; a reader
        // never writes it. A missing log is made, as SQLite would make it, so that a database
        // in write-ahead-log mode whose writers have all gone is still read.
        state->descriptor = OpenOrMakeCompanion(*database, database->name + suffix, O_RDONLY);
    }
    if (state->descriptor == -1) return SQLITE_CANTOPEN;
    reinterpret_cast<CheckedFile*>(file)->state = state.release();
    file->pMethods = &fileMethods;
    if (outFlags != nullptr)
        *outFlags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
    return SQLITE_OK;
}

int Delete(sqlite3_vfs*, const char*, int) {
    return SQLITE_IOERR_DELETE;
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

int Sleep(sqlite3_vfs*, int microseconds) {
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

// The database at `location` opened and checked: its folder, name, status and descriptor.
std::shared_ptr<CheckedDatabase> OpenChecked(const FileLocation& location) {
    auto database = std::make_shared<CheckedDatabase>();
    try {
        const UnixPlatform::WalkedEntry entry =
            UnixPlatform::WalkTo(location, UnixPlatform::LastLink::Followed);
        database->folder = OwnedDescriptor(::fcntl(entry.Folder(), F_DUPFD_CLOEXEC, 0));
        database->name = entry.NameBytes();
    } catch (const FileIOError&) {
        ThrowCannotOpen();
    }
    if (!database->folder.IsOpen()) ThrowCannotOpen();
    database->file = OwnedDescriptor(OpenCompanion(*database, database->name, O_RDONLY));
    if (!database->file.IsOpen() || ::fstat(database->file.Get(), &database->status) != 0)
        ThrowCannotOpen();
    return database;
}

} // namespace

AutoDatabase OpenCheckedReadOnly(const FileLocation& location) {
    static std::atomic<unsigned long long> opened{0};
    const char* vfs = CheckedVFS();
    const std::shared_ptr<CheckedDatabase> database = OpenChecked(location);
    const std::string name = "/checked/" + std::to_string(++opened) + "/" + database->name;
    {
        const std::lock_guard<std::mutex> lock(registryMutex);
        registry[name] = database;
    }
    try {
        AutoDatabase db = open_read_only(name.c_str(), vfs);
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

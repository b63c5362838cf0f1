// The writer's lock between processes: a child process holds the write lock or a reader's lock
// while this process tries to write; and the lock files' creation, modes and failures.
#include "agent/eval/locks/FileWriteLock.h"

#include "files/storage/StoragePath.h"
#include "foundation/io/fileerrors/FileErrorKinds.h"
#include "foundation/io/filelocation/FileLocationErrors.h"
#include "testing/OpenWatch.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr TimeInterval shortTimeout = TimeInterval::Millisecond() * 100;

// A child process running `body`, with a two-way channel for one-byte signals. The child ends
// with _exit and the body's result as its exit status.
class ChildProcess {
public:
    explicit ChildProcess(const std::function<int(ChildProcess&)>& body) {
        int ends[2];
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            ::close(ends[0]);
            channel_ = ends[1];
            _exit(body(*this));
        }
        ::close(ends[1]);
        channel_ = ends[0];
    }
    ~ChildProcess() {
        if (channel_ != -1) ::close(channel_);
        if (pid_ > 0 && !joined_) Join();
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return pid_ > 0; }
    void Signal() { ASSERT_EQ(::write(channel_, "x", 1), 1); }
    // False when the other side has closed the channel (or ended) instead.
    bool Wait() {
        char byte = 0;
        return ::read(channel_, &byte, 1) == 1;
    }
    // The exit status of the child; -1 when it did not exit normally.
    int Join() {
        joined_ = true;
        int status = 0;
        if (waitpid(pid_, &status, 0) != pid_ || !WIFEXITED(status)) return -1;
        return WEXITSTATUS(status);
    }

private:
    pid_t pid_ = -1;
    int channel_ = -1;
    bool joined_ = false;
};

// Whether another process sees the write lock of `location` held.
bool SeenLockedByAnotherProcess(const LockingDataLocation& location) {
    ChildProcess child([&](ChildProcess&) { return location.IsDataWriteLocked() ? 1 : 0; });
    return child.Join() == 1;
}

// A record lock of `type` on the whole file at `path`, taken by the calling process.
bool LockWholeFile(const std::string& path, short type) {
    const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    struct flock request {};
    request.l_type = type;
    request.l_whence = SEEK_SET;
    return descriptor != -1 && fcntl(descriptor, F_SETLK, &request) == 0;
}

mode_t ModeOf(const std::string& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return 0;
    return status.st_mode & 07777;
}

std::string Text(const UStringRef<UTF8>& text) {
    return std::string(reinterpret_cast<const char*>(text.begin()), text.SizeInUnits());
}

bool Exists(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

class FileWriteLockTest : public testing::Test {
protected:
    LockingDataLocation Data(const std::string& name) const {
        return LockingDataLocation(
            FileLocation(EncodingCast<UStringRef<UTF8>>(folder.Child(name))));
    }

    Testing::TemporaryFolder folder;
    const LockingDataLocation data = Data(".ZELClientRunning");
    const std::string writeFile = folder.Child(".ZELClientRunning.write");
    const std::string readFile = folder.Child(".ZELClientRunning.read");
};

TEST_F(FileWriteLockTest, ALockHeldElsewhereTimesOutUntilItsHolderLetsGo) {
    // However the holder lets go, the lock becomes free to take.
    enum class Release { Unlock, Destroy, Exit };
    for (const Release release : {Release::Unlock, Release::Destroy, Release::Exit}) {
        ChildProcess holder([&](ChildProcess& self) {
            auto lock = std::make_unique<FileWriteLock>(data, FileWriteLock::unlimited);
            if (!lock->IsLocked()) return 2;
            self.Signal();
            self.Wait();
            if (release == Release::Unlock) lock->Unlock();
            if (release == Release::Destroy) lock.reset();
            if (release == Release::Exit) _exit(0); // the process ends with the lock held
            self.Signal();
            self.Wait();
            return 0;
        });
        ASSERT_TRUE(holder.Started());
        ASSERT_TRUE(holder.Wait());

        EXPECT_TRUE(data.IsDataWriteLocked());
        FileWriteLock lock(data, TimeInterval::Zero());
        EXPECT_FALSE(lock.IsLocked());
        EXPECT_FALSE(lock.Lock(shortTimeout));

        holder.Signal();
        if (release == Release::Exit)
            EXPECT_EQ(holder.Join(), 0);
        else
            ASSERT_TRUE(holder.Wait());
        EXPECT_FALSE(data.IsDataWriteLocked());
        EXPECT_TRUE(lock.Lock(TimeInterval::Zero()));
        EXPECT_FALSE(data.IsDataWriteLocked()); // the process's own lock is not seen
        EXPECT_TRUE(SeenLockedByAnotherProcess(data));
        lock.Unlock();
        EXPECT_FALSE(SeenLockedByAnotherProcess(data));
    }
}

TEST_F(FileWriteLockTest, AReaderMakesTheWriterTimeOutAndGiveUpItsWriteLock) {
    ChildProcess reader([&](ChildProcess& self) {
        if (!LockWholeFile(readFile, F_RDLCK)) return 2;
        self.Signal();
        self.Wait(); // the lock goes with the process
        return 0;
    });
    ASSERT_TRUE(reader.Started());
    ASSERT_TRUE(reader.Wait());

    FileWriteLock lock;
    EXPECT_FALSE(lock.Lock(data, shortTimeout));
    EXPECT_FALSE(lock.IsLocked());
    EXPECT_FALSE(SeenLockedByAnotherProcess(data)); // the ".write" lock was dropped again

    reader.Signal();
    EXPECT_EQ(reader.Join(), 0);
    EXPECT_TRUE(lock.Lock(shortTimeout));
    EXPECT_TRUE(SeenLockedByAnotherProcess(data));
}

TEST_F(FileWriteLockTest, AnUnlimitedWaitEndsWhenTheHolderLetsGo) {
    ChildProcess holder([&](ChildProcess& self) {
        FileWriteLock lock(data, FileWriteLock::unlimited);
        self.Signal();
        usleep(50000); // let the parent start waiting; the result does not depend on it
        return lock.IsLocked() ? 0 : 2;
    });
    ASSERT_TRUE(holder.Started());
    ASSERT_TRUE(holder.Wait());
    FileWriteLock lock;
    EXPECT_TRUE(lock.Lock(data, FileWriteLock::unlimited));
    EXPECT_EQ(holder.Join(), 0);
}

// CPU time (user and system) this process has used so far, in microseconds.
std::int64_t CpuMicroseconds() {
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto microseconds = [](const timeval& time) {
        return static_cast<std::int64_t>(time.tv_sec) * 1000000 + time.tv_usec;
    };
    return microseconds(usage.ru_utime) + microseconds(usage.ru_stime);
}

// A waiting writer sleeps in the system: over a wait of half a second it uses a small fraction
// of that in CPU time, whether it waits for the writer's lock or for the readers, with a time-out
// or without one.
TEST_F(FileWriteLockTest, AWaitingWriterUsesAlmostNoCpuTime) {
    const TimeInterval wait = TimeInterval::Millisecond() * 500;
    const std::int64_t budget = 100000; // microseconds
    enum class Holder { Writer, Reader };
    for (const Holder kind : {Holder::Writer, Holder::Reader}) {
        SCOPED_TRACE(kind == Holder::Writer ? "held by a writer" : "held by a reader");
        // The holder keeps its lock until told, then for another half second, and lets go.
        ChildProcess holder([&](ChildProcess& self) {
            std::unique_ptr<FileWriteLock> lock;
            if (kind == Holder::Writer) {
                lock = std::make_unique<FileWriteLock>(data, FileWriteLock::unlimited);
                if (!lock->IsLocked()) return 2;
            } else if (!LockWholeFile(readFile, F_RDLCK)) {
                return 2;
            }
            self.Signal();
            self.Wait();
            ::usleep(500000);
            return 0;
        });
        ASSERT_TRUE(holder.Started());
        ASSERT_TRUE(holder.Wait());

        FileWriteLock lock;
        std::int64_t before = CpuMicroseconds();
        EXPECT_FALSE(lock.Lock(data, wait));
        EXPECT_LT(CpuMicroseconds() - before, budget) << "waiting with a time-out";

        holder.Signal();
        before = CpuMicroseconds();
        EXPECT_TRUE(lock.Lock(FileWriteLock::unlimited));
        EXPECT_LT(CpuMicroseconds() - before, budget) << "waiting without limit";
        lock.Unlock();
        EXPECT_EQ(holder.Join(), 0);
    }
}

TEST_F(FileWriteLockTest, RelockingALockedObjectDoesNotTouchTheFiles) {
    FileWriteLock lock(data, TimeInterval::Zero());
    ASSERT_TRUE(lock.IsLocked());
    ASSERT_EQ(::unlink(writeFile.c_str()), 0);
    ASSERT_EQ(::unlink(readFile.c_str()), 0);
    EXPECT_TRUE(lock.Lock(TimeInterval::Zero()));
    EXPECT_TRUE(lock.Lock(data, TimeInterval::Zero()));
    EXPECT_FALSE(Exists(writeFile));
    EXPECT_FALSE(Exists(readFile));
}

TEST_F(FileWriteLockTest, LockingAnotherLocationReleasesTheFirst) {
    const LockingDataLocation other = Data("salt");
    FileWriteLock lock(data, TimeInterval::Zero());
    ASSERT_TRUE(lock.IsLocked());
    EXPECT_TRUE(lock.Lock(other, TimeInterval::Zero()));
    EXPECT_FALSE(SeenLockedByAnotherProcess(data));
    EXPECT_TRUE(SeenLockedByAnotherProcess(other));
    EXPECT_EQ(lock.Location().Compare(other), 0);
}

TEST_F(FileWriteLockTest, LockFilesAreCreatedForTheUserOnlyAndKeptSo) {
    {
        FileWriteLock lock(data, TimeInterval::Zero());
        ASSERT_TRUE(lock.IsLocked());
        EXPECT_EQ(ModeOf(writeFile), 0600u);
        EXPECT_EQ(ModeOf(readFile), 0600u);
        ASSERT_EQ(::chmod(writeFile.c_str(), 0666), 0);
        ASSERT_EQ(::chmod(readFile.c_str(), 0644), 0);
        lock.EnsureReadWriteForUserOnly();
        EXPECT_EQ(ModeOf(writeFile), 0600u);
        EXPECT_EQ(ModeOf(readFile), 0600u);
        lock.Unlock();
        ASSERT_EQ(::chmod(writeFile.c_str(), 0644), 0);
        lock.EnsureReadWriteForUserOnly(); // not held: nothing changes
        EXPECT_EQ(ModeOf(writeFile), 0644u);
    }
    // The files stay after the lock is gone.
    EXPECT_TRUE(Exists(writeFile));
    EXPECT_TRUE(Exists(readFile));

    const LockingDataLocation probed = Data("probed");
    EXPECT_FALSE(probed.IsDataWriteLocked());
    EXPECT_EQ(ModeOf(folder.Child("probed.write")), 0600u);
    EXPECT_FALSE(Exists(folder.Child("probed.read")));
}

TEST_F(FileWriteLockTest, FilesThatCannotBeOpenedThrowAndLeaveTheObjectUnlocked) {
    FileWriteLock lock;
    testing::internal::CaptureStderr();
    EXPECT_THROW(lock.Lock(Data("missing/data"), TimeInterval::Zero()), FileNotFoundError);
    EXPECT_THROW(Data("missing/data").IsDataWriteLocked(), FileNotFoundError);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("OpenError: "), std::string::npos);
    EXPECT_FALSE(lock.IsLocked());

    // A link planted at a lock file's name is not followed.
    const std::string target = folder.WriteFile("target", "keep");
    ASSERT_EQ(::symlink(target.c_str(), writeFile.c_str()), 0);
    testing::internal::CaptureStderr();
    EXPECT_THROW(lock.Lock(data, TimeInterval::Zero()), FileIOError);
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(lock.IsLocked());
    EXPECT_FALSE(Exists(readFile));

    // The read lock file is opened after the write lock file; its failure is reported alike.
    ASSERT_EQ(::unlink(writeFile.c_str()), 0);
    ASSERT_EQ(::symlink(target.c_str(), readFile.c_str()), 0);
    testing::internal::CaptureStderr();
    try {
        lock.Lock(data, TimeInterval::Zero());
        ADD_FAILURE() << "no error";
    } catch (const FileIOError& e) {
        EXPECT_NE(std::string(e.what()).find(".ZELClientRunning.read"), std::string::npos);
    }
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(lock.IsLocked());

    FileWriteLock nowhere;
    EXPECT_THROW(nowhere.Lock(TimeInterval::Zero()), EmptyFileLocationError);
    EXPECT_THROW(LockingDataLocation().IsDataWriteLocked(), EmptyFileLocationError);
}

// A pipe or a device node (/dev/null's numbers) at a lock file's name is refused without being
// opened, and stays as it is.
TEST_F(FileWriteLockTest, APipeOrDeviceAtALockFileIsNeverOpened) {
    for (const mode_t kind : {S_IFIFO, S_IFCHR}) {
        for (const std::string* file : {&writeFile, &readFile}) {
            SCOPED_TRACE(*file + (kind == S_IFIFO ? " pipe" : " device"));
            ::unlink(writeFile.c_str());
            ::unlink(readFile.c_str());
            if (::mknod(file->c_str(), kind | 0600, makedev(1, 3)) != 0)
                GTEST_SKIP() << "cannot make a device node here";
            Testing::OpenWatch watch({*file});
            if (!watch.Unusable().empty()) GTEST_SKIP() << watch.Unusable();
            FileWriteLock lock;
            testing::internal::CaptureStderr();
            EXPECT_THROW(lock.Lock(data, TimeInterval::Zero()), FileIOError);
            testing::internal::GetCapturedStderr();
            EXPECT_FALSE(lock.IsLocked());
            EXPECT_EQ(watch.Opened(), std::vector<std::string>{});
            struct stat status {};
            ASSERT_EQ(::lstat(file->c_str(), &status), 0);
            EXPECT_EQ(status.st_mode & S_IFMT, kind);
        }
    }
}

TEST_F(FileWriteLockTest, TheRootIsTheStorageFolder) {
    StoragePath::SetStorageLocation(FileLocation(EncodingCast<UStringRef<UTF8>>(folder.Path())));
    const LockingDataLocation root = LockingDataLocation::MakeRoot();
    StoragePath::Reset();
    EXPECT_EQ(root.Compare(FileLocation(EncodingCast<UStringRef<UTF8>>(folder.Path()))), 0);
    EXPECT_EQ(Text(root.WriteLockLocation().PathRef()), folder.Path() + ".write");
}

} // namespace

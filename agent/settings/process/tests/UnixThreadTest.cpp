// Threads with a guaranteed stack, joining and polling them; the new-handler; the executable
// location and the platform hooks.
#include "agent/settings/process/UnixThread.h"

#include "agent/settings/configfiles/SettingsText.h"
#include "agent/settings/process/ExecutableLocation.h"
#include "agent/settings/process/MemoryFullError.h"
#include "agent/settings/process/PlatformHooks.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace {

// Runs until released, recording the stack size it was given.
class Gate : public Callable<void (*)()> {
public:
    void operator()() override {
        pthread_attr_t attributes;
        if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
            pthread_attr_getstacksize(&attributes, &stack);
            pthread_attr_destroy(&attributes);
        }
        std::unique_lock<std::mutex> lock(mutex);
        opened.wait(lock, [this] { return open; });
        ran = true;
    }
    void Open() {
        const std::lock_guard<std::mutex> lock(mutex);
        open = true;
        opened.notify_all();
    }
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    std::atomic<bool> ran{false};
    std::size_t stack = 0;
};

// Sets the process's default thread stack for the life of the object.
class DefaultStack {
public:
    explicit DefaultStack(std::size_t size) {
        pthread_getattr_default_np(&saved_);
        pthread_attr_t attributes;
        pthread_attr_init(&attributes);
        pthread_attr_setstacksize(&attributes, size);
        pthread_setattr_default_np(&attributes);
        pthread_attr_destroy(&attributes);
    }
    ~DefaultStack() {
        pthread_setattr_default_np(&saved_);
        pthread_attr_destroy(&saved_);
    }

private:
    pthread_attr_t saved_;
};

TEST(UnixThread, StacksAreAtLeastHalfAMebibyte) {
    struct Case {
        std::size_t defaultStack, expected;
    };
    for (const auto& [defaultStack, expected] :
         {Case{0x40000, 0x80000}, Case{0x100000, 0x100000}}) {
        const DefaultStack pinned(defaultStack);
        Gate gate;
        gate.Open();
        UnixPlatform::JoinThread(UnixPlatform::CreateThread(gate));
        EXPECT_TRUE(gate.ran);
        EXPECT_EQ(gate.stack, expected) << defaultStack;
    }
}

TEST(UnixThread, TryJoinNeverWaitsForARunningThread) {
    EXPECT_TRUE(UnixPlatform::TryJoinThread(UnixPlatform::Thread()));
    Gate gate;
    const UnixPlatform::Thread thread = UnixPlatform::CreateThread(gate);
    EXPECT_FALSE(thread.IsFinished());
    EXPECT_FALSE(UnixPlatform::TryJoinThread(thread));
    gate.Open();
    while (!thread.IsFinished())
        sched_yield();
    EXPECT_TRUE(UnixPlatform::TryJoinThread(thread));
    EXPECT_TRUE(gate.ran);
}

TEST(UnixThread, TheThreadsDataOutlivesItsDroppedThreadValues) {
    Gate gate;
    pthread_t id{};
    {
        const UnixPlatform::Thread thread = UnixPlatform::CreateThread(gate);
        id = thread.PThread();
    }
    gate.Open();
    ASSERT_EQ(pthread_join(id, nullptr), 0);
    EXPECT_TRUE(gate.ran);
}

TEST(UnixThread, JoiningTheEmptyThreadDoesNothingAndAFailedJoinThrows) {
    UnixPlatform::JoinThread(UnixPlatform::Thread());
    Gate gate;
    gate.Open();
    const UnixPlatform::Thread thread = UnixPlatform::CreateThread(gate);
    UnixPlatform::JoinThread(thread);
    try {
        UnixPlatform::JoinThread(thread);
        ADD_FAILURE() << "a second join must fail";
    } catch (const UnixPlatform::ThreadError& error) {
        EXPECT_NE(error.ErrorNumber(), 0);
    }
}

TEST(UnixThread, CurrentThreadIdentifierIsPthreadSelf) {
    EXPECT_TRUE(pthread_equal(UnixPlatform::CurrentThreadIdentifier(), pthread_self()));
}

TEST(MemoryFullError, TheNewHandlerThrowsIt) {
    const std::new_handler previous = std::get_new_handler();
    SetNewHandler();
    const std::new_handler installed = std::get_new_handler();
    std::set_new_handler(previous);
    ASSERT_NE(installed, nullptr);
    try {
        installed();
        ADD_FAILURE() << "the handler must throw";
    } catch (const std::bad_alloc& error) {
        const auto* full = dynamic_cast<const MemoryFullError*>(&error);
        ASSERT_NE(full, nullptr);
        EXPECT_EQ(full->Number(), 0u);
    }
}

// Runs `body` in the folder `directory` and goes back.
template <class Body>
void InFolder(const std::string& directory, Body body) {
    const int back = ::open(".", O_RDONLY | O_DIRECTORY);
    ASSERT_GE(back, 0);
    ASSERT_EQ(::chdir(directory.c_str()), 0);
    body();
    ASSERT_EQ(::fchdir(back), 0);
    ::close(back);
}

TEST(ExecutableLocation, ARelativeFirstArgumentIsMadeAbsoluteAndResolved) {
    Testing::TemporaryFolder folder;
    ASSERT_EQ(::mkdir(folder.Child("bin").c_str(), 0755), 0);
    folder.WriteFile("bin/x", "");
    ASSERT_EQ(::symlink("bin", folder.Child("link").c_str()), 0);
    char resolvedFolder[4096];
    ASSERT_NE(::realpath(folder.Path().c_str(), resolvedFolder), nullptr);
    InFolder(folder.Path(), [&] {
        char first[] = "link/x";
        char* argv[] = {first, nullptr};
        EXPECT_EQ(UTF8ToStd(ExecutableLocation(1, argv).PathRef()),
                  std::string(resolvedFolder) + "/bin/x");
        char missing[] = "bin/missing";
        char* argv2[] = {missing, nullptr};
        char directory[4096];
        ASSERT_NE(::getcwd(directory, sizeof directory), nullptr);
        EXPECT_EQ(UTF8ToStd(ExecutableLocation(1, argv2).PathRef()),
                  std::string(directory) + "/bin/missing");
    });
    EXPECT_EQ(UTF8ToStd(ExecutableLocation().PathRef()),
              std::string(resolvedFolder) + "/bin/missing");
}

TEST(ExecutableLocation, InstallerImagePathsMapToTheInstalledPaths) {
    for (const auto& [image, installed] :
         {std::pair<std::string, std::string>{
              "/tmp/tcloop/zelSetup/mnt/sda1/opt/ZELClient/bin/ZELClient",
              "/opt/ZELClient/bin/ZELClient"},
          {"/tmp/tcloop/zelSetup/mnt/sda1/opt/ZELClient/bin/ovk", "/opt/ZELClient/bin/ovk"},
          {"/tmp/tcloop/zelSetup/mnt/sda1/opt/ZELClient/bin/other",
           "/tmp/tcloop/zelSetup/mnt/sda1/opt/ZELClient/bin/other"}}) {
        std::string first = image;
        char* argv[] = {first.data(), nullptr};
        EXPECT_EQ(UTF8ToStd(ExecutableLocation(1, argv).PathRef()), installed);
    }
}

TEST(PlatformHooks, DoNothingHere) {
    EXPECT_TRUE(EnableWorldReadAndExecute(FileLocation(U8("/bin/sh")), 0));
    EXPECT_FALSE(TryGetFileQuadVersion(FileLocation(U8("/bin/sh")), true));
    EXPECT_FALSE(UnixPlatform::TryGetFileQuadVersion(FileLocation(U8("/bin/sh")), false));
}

} // namespace

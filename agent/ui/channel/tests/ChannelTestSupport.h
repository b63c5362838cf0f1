// Test support for the user-interface channel: an owner that records what the channel reports, a
// clock the test sets, and a fixture that runs a channel with the stand-in program and ends the
// program by its process ID, also when the test fails.
#pragma once

#include "agent/ui/channel/IOChannel.h"
#include "testing/SourceTree.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace uichanneltests {

inline std::string Str(UStringRef<UTF8> text) {
    return std::string(reinterpret_cast<const char*>(text.begin()), text.SizeInUnits());
}

inline UStringRef<UTF8> View(const std::string& text) {
    return EncodingCast<UStringRef<UTF8>>(text);
}

inline UIMessage Message(std::uint32_t id, const std::string& text) {
    return UIMessage(id, CopiedUString<UTF8>(View(text)));
}

class RecordingOwner : public IOChannelOwner {
public:
    std::uint32_t GetPowerSaveState() const override { return powerSave; }
    void ReportUnsentMessage(std::uint32_t id, std::size_t bytes) override {
        const std::lock_guard<std::mutex> lock(mutex);
        unsent.emplace_back(id, bytes);
    }
    std::vector<std::pair<std::uint32_t, std::size_t>> Unsent() {
        const std::lock_guard<std::mutex> lock(mutex);
        return unsent;
    }

    std::atomic<std::uint32_t> powerSave{0};

private:
    std::mutex mutex;
    std::vector<std::pair<std::uint32_t, std::size_t>> unsent;
};

// Waits up to ten seconds for `done`.
template <class Done>
bool WaitFor(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Waits up to `seconds` for the process to end; its wait status, or -1 when it still runs.
inline int WaitForExit(pid_t pid, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) return status;
        if (done < 0) return -2;
        if (std::chrono::steady_clock::now() > deadline) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Ends the process by its ID: a grace for it to end by itself, then SIGKILL.
inline void EndProcess(pid_t pid, int graceSeconds) {
    if (pid <= 0) return;
    if (WaitForExit(pid, graceSeconds) != -1) return;
    ::kill(pid, SIGKILL);
    WaitForExit(pid, 10);
}

inline std::string CurrentUser() {
    const passwd* user = ::getpwuid(::geteuid());
    return user != nullptr ? user->pw_name : "";
}

inline FileLocation FakeProgram() {
    return FileLocation(View(Testing::BuildPath(UI_CHANNEL_FAKE_PROGRAM)));
}

class ChannelFixture : public ::testing::Test {
protected:
    ChannelFixture() { previousSigpipe_ = ::signal(SIGPIPE, SIG_IGN); }
    ~ChannelFixture() override {
        for (IOChannelRef& channel : channels_) {
            const pid_t pid = channel->ChildProcessID();
            channel->Kill(IOChannelStatus{});
            EndProcess(pid, 5);
            // The threads hold the owner and the queue: they must be gone before those.
            EXPECT_TRUE(WaitFor([&] { return channel->GetRefCount() == 1; }));
        }
        ::signal(SIGPIPE, previousSigpipe_);
    }

    // A new channel for session `id` whose clock is the fixture's.
    IOChannel& NewChannel(std::uint32_t id = 7, bool initialState = false) {
        channels_.emplace_back(new IOChannel(id, incoming, owner, U8("someone"), initialState,
                                             [this] { return Instant(now.load()); }));
        return *channels_.back();
    }

    IOChannelStatus Start(IOChannel& channel, const std::string& argument,
                          const std::string& user = CurrentUser(),
                          UIEnableMode mode = UIEnableModeAll) {
        return channel.Start(SessionInfo(user, 1, true), FakeProgram(), View(argument), mode);
    }

    // The incoming messages, waiting until there are at least `count`.
    std::vector<std::string> Incoming(std::size_t count) {
        WaitFor([&] {
            Collect();
            return received_.size() >= count;
        });
        return received_;
    }

    // The incoming messages now.
    std::vector<std::string> IncomingNow() {
        Collect();
        return received_;
    }

    // Waits until the channel's program said ReadyForData; false when it did not.
    bool WaitForReady() {
        return WaitFor([&] {
            Collect();
            for (const std::string& text : received_)
                if (text.find("<ReadyForData>") != std::string::npos) return true;
            return false;
        });
    }

    static bool WaitForKill(IOChannel& channel) {
        return WaitFor([&] { return channel.Killed(); });
    }

    UIMessageQueue incoming;
    RecordingOwner owner;
    std::atomic<std::int64_t> now{1000000LL * 1700000000};

private:
    void Collect() {
        UIMessageList messages;
        incoming.ReadMessages(messages);
        for (const UIMessage& message : messages)
            received_.push_back(Str(message.text.Ref()));
    }

    std::vector<IOChannelRef> channels_;
    std::vector<std::string> received_;
    void (*previousSigpipe_)(int) = nullptr;
};

} // namespace uichanneltests

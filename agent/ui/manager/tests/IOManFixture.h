// Test support for the user-interface manager: a manager without its own thread whose passes the
// test drives with a clock it sets, sessions and groups the test describes, the stand-in
// user-interface program of the channel tests on its channels (in its echo mode every message
// the manager sends comes back, so the test sees what was sent), and the items the manager posts
// to the main thread. Programs are ended by their process IDs, also when a test fails.
#pragma once

#include "agent/ui/manager/IOMan.h"
#include "agent/ui/messages/UIDocuments.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/xml/SAXParser.h"
#include "testing/SourceTree.h"
#include "testing/TemporaryFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <list>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace iomantests {

inline std::string CurrentUser() {
    const passwd* user = ::getpwuid(::geteuid());
    return user != nullptr ? user->pw_name : "";
}

inline Instant Seconds(std::int64_t seconds) {
    return Instant(seconds * 1000000);
}

// Waits up to ten seconds (real time) for `done`.
template <class Done>
bool WaitFor(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Ends a program by its process ID: five seconds for it to end by itself, then SIGKILL.
inline void EndProcess(pid_t pid) {
    if (pid <= 0) return;
    int status = 0;
    for (int i = 0; i < 500; ++i) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done != 0) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
}

class FakeSessions : public IOManSessionSource {
public:
    void Initialize() override {}
    void Shutdown() override {}
    void RefreshList() override { ++refreshes; }
    void GetLoginCounts(unsigned& local, unsigned& remote) override {
        local = static_cast<unsigned>(sessions.size());
        remote = 0;
    }
    std::list<SessionInfo> GetList() override { return sessions; }

    std::list<SessionInfo> sessions;
    int refreshes = 0;
};

class FakeGroups : public IOManGroupLookups {
public:
    void GetLocalGroupList(int, std::vector<LocalGroupInfo>& list) override { list = groups; }
    bool IsDomainGroupMember(int, std::uint32_t, std::string_view name) override {
        askedDomain.emplace_back(name);
        return domainMembers.count(std::string(name)) != 0;
    }
    void PurgeDomainGroupCacheEntries(int, std::uint32_t sessionId) override {
        purgedSessions.push_back(sessionId);
    }
    void PurgeOldDomainGroupCacheEntries(Instant, Instant) override { ++oldPurges; }

    std::vector<LocalGroupInfo> groups;
    std::set<std::string> domainMembers;
    std::vector<std::string> askedDomain;
    std::vector<std::uint32_t> purgedSessions;
    int oldPurges = 0;
};

// The names of the message elements in one document.
inline std::vector<std::string> MessageNames(const UStringRef<UTF8>& document) {
    std::vector<std::string> names;
    try {
        const std::unique_ptr<XMLElement> root = SimpleXML::ParseXMLToTree(document);
        for (const XMLElement& child : root->Children())
            names.push_back(UTF8ToStd(child.GetName()));
    } catch (...) {
        names.push_back("(unreadable)");
    }
    return names;
}

class IOManFixture : public ::testing::Test {
protected:
    IOManFixture() { previousSigpipe_ = ::signal(SIGPIPE, SIG_IGN); }
    ~IOManFixture() override {
        EndManager();
        for (const pid_t pid : started_)
            EndProcess(pid);
        ::signal(SIGPIPE, previousSigpipe_);
    }

    // Kills the manager's channels, waits for their threads, destroys the manager and ends the
    // channels' programs.
    void EndManager() {
        std::vector<pid_t> children;
        if (manager) {
            for (const IOChannelRef& channel : manager->Channels())
                children.push_back(channel->ChildProcessID());
            for (const IOChannelRef& channel : manager->Channels())
                channel->Kill(IOChannelStatus{});
            for (const IOChannelRef& channel : manager->Channels())
                WaitFor([&] { return channel->GetRefCount() == 1; });
        }
        manager.reset();
        for (const pid_t pid : children)
            EndProcess(pid);
    }

    IOManSettings Settings(const std::string& argument = "echo") {
        IOManSettings settings;
        settings.programLocation =
            FileLocation(StdToUTF8Ref(Testing::BuildPath(UI_CHANNEL_FAKE_PROGRAM)));
        settings.cacheFolder = FileLocation(StdToUTF8Ref(folder.Path()));
        settings.actionHistoryLocation =
            FileLocation(StdToUTF8Ref(folder.Path() + "/ActionHistory.db"));
        settings.userSettingsLocation =
            FileLocation(StdToUTF8Ref(folder.Path() + "/UserSettings.db"));
        settings.uiArgument = argument;
        settings.openActionHistory = true;
        return settings;
    }

    void Make(const IOManSettings& settings) {
        IOManEnvironment environment;
        environment.clock = [this] { return now; };
        environment.sessions = &sessions;
        environment.groups = &groups;
        environment.startThread = false;
        environment.onIncoming = [this](const UIMessage& message) {
            const std::lock_guard<std::mutex> hold(lock_);
            for (const std::string& name : MessageNames(message.text.Ref()))
                echoed_.push_back(name);
            documents_.push_back(UTF8ToStd(message.text.Ref()));
        };
        environment.giveBackFreedMemory = [this] {
            const std::lock_guard<std::mutex> hold(lock_);
            givenBackAt_.push_back(documents_.size());
        };
        // A configured fast-query worker takes the notices, unless a test says otherwise.
        toFastQuery.SetReaderConfigured(true);
        manager = std::make_unique<IOMan>(fromMain, toMain, toControl, toFastQuery, settings, busy,
                                          environment);
    }

    void AddSession(std::uint32_t id, const std::string& user = CurrentUser()) {
        sessions.sessions.emplace_back(user, static_cast<long>(id), true);
    }

    // One pass at `at`, the clock reading `at` too unless it was set ahead.
    void PassAt(Instant at) {
        if (now < at) now = at;
        manager->Pass(at);
        for (const IOChannelRef& channel : manager->Channels())
            if (channel->ChildProcessID() > 0) started_.insert(channel->ChildProcessID());
    }

    // Passes at the same time until the session's channel is initialised.
    bool WaitUntilInitialized(std::uint32_t id) {
        return WaitFor([&] {
            manager->Pass(now);
            IOChannel* channel = manager->FindIOChannel(id);
            return channel != nullptr && channel->GetInitializationState() == 2;
        });
    }

    // Passes until a message of that name came back from the echoing program.
    bool WaitForEcho(const std::string& name) {
        return WaitFor([&] {
            manager->Pass(now);
            return EchoCount(name) > 0;
        });
    }

    std::size_t EchoCount(const std::string& name) {
        const std::lock_guard<std::mutex> hold(lock_);
        return static_cast<std::size_t>(std::count(echoed_.begin(), echoed_.end(), name));
    }

    std::vector<std::string> Echoed() {
        const std::lock_guard<std::mutex> hold(lock_);
        return echoed_;
    }

    std::vector<std::string> Documents() {
        const std::lock_guard<std::mutex> hold(lock_);
        return documents_;
    }

    // How many documents of the programs had been handled each time the manager had memory
    // given back.
    std::vector<std::size_t> GivenBackAt() {
        const std::lock_guard<std::mutex> hold(lock_);
        return givenBackAt_;
    }

    // The items posted to the main thread since the last call.
    UIDataList TakeToMain() {
        UIDataList items;
        toMain.ReadMessages(items);
        return items;
    }

    static std::vector<std::uint32_t> Types(const UIDataList& items) {
        std::vector<std::uint32_t> types;
        for (const auto& item : items)
            types.push_back(item->Type());
        return types;
    }

    // The log lines posted to the control manager since the last call.
    std::vector<std::string> TakeLogLines() {
        UIDataList items;
        toControl.ReadMessages(items);
        std::vector<std::string> lines;
        for (const auto& item : items)
            if (item->Type() == UILogData::messageType)
                lines.push_back(static_cast<const UILogData&>(*item).text);
        return lines;
    }

    void Post(std::unique_ptr<UIData> item) { fromMain.WriteMessage(item); }

    Testing::TemporaryFolder folder;
    UIDataQueue fromMain;
    UIDataQueue toMain;
    UIDataQueue toControl;
    UIDataQueue toFastQuery;
    ClientBusyTracker busy;
    FakeSessions sessions;
    FakeGroups groups;
    Instant now = Seconds(1700000000);
    std::unique_ptr<IOMan> manager;

private:
    std::mutex lock_;
    std::vector<std::string> echoed_;
    std::vector<std::string> documents_;
    std::vector<std::size_t> givenBackAt_;
    std::set<pid_t> started_;
    void (*previousSigpipe_)(int) = nullptr;
};

} // namespace iomantests

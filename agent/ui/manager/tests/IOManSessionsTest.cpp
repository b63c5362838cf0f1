// The manager's sessions: a channel and a start for each session that appears, the close and the
// reports when it goes, the restarts of a program that keeps dying (two, five minutes apart, then
// a new channel after a day), the retries of a start that made no child, a disabled interface,
// the early refreshes after a death or a clock set back, a base folder that is made only at a
// later start, and the end of the manager's thread.
#include "agent/control/ThreadKiller.h"
#include "agent/ui/manager/UISessionFolders.h"
#include "agent/ui/manager/tests/IOManFixture.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>

namespace iomantests {
namespace {

using ::testing::ElementsAre;

const UISessionErrorData& ErrorOf(const std::unique_ptr<UIData>& item) {
    return dynamic_cast<const UISessionErrorData&>(*item);
}

const UIUserLoginData& LoginOf(const std::unique_ptr<UIData>& item) {
    return dynamic_cast<const UIUserLoginData&>(*item);
}

using IOManSessionsTest = IOManFixture;

TEST_F(IOManSessionsTest, NoSessionNoChannel) {
    Make(Settings());
    PassAt(now);
    EXPECT_TRUE(manager->Channels().empty());
    EXPECT_EQ(manager->GetLocalLoginCount(), 0u);
    EXPECT_TRUE(TakeToMain().empty());
    EXPECT_EQ(sessions.refreshes, 1);
}

TEST_F(IOManSessionsTest, ASessionThatComesAndGoes) {
    Make(Settings());
    AddSession(7);
    PassAt(now);
    ASSERT_EQ(manager->Channels().size(), 1u);
    IOChannel* channel = manager->FindIOChannel(7);
    ASSERT_NE(channel, nullptr);
    EXPECT_GT(channel->ChildProcessID(), 0);
    EXPECT_EQ(manager->GetLocalLoginCount(), 1u);
    UIDataList items = TakeToMain();
    ASSERT_THAT(Types(items), ElementsAre(16u, 26u));
    EXPECT_EQ(LoginOf(items[0]).code, 0u);
    EXPECT_EQ(LoginOf(items[0]).userName, CurrentUser());
    EXPECT_EQ(dynamic_cast<const UIActivityTrackingLogOn&>(*items[1]).sessionId, 7u);
    ASSERT_TRUE(WaitUntilInitialized(7));
    const pid_t child = channel->ChildProcessID();

    sessions.sessions.clear();
    PassAt(now + TimeInterval::Second() * 31);
    EXPECT_TRUE(manager->Channels().empty());
    items = TakeToMain();
    // The logout of the last local session comes first, from the new counts.
    ASSERT_THAT(Types(items), ElementsAre(15u, 23u, 25u));
    EXPECT_EQ(ErrorOf(items[1]).code, 0u);
    EXPECT_EQ(ErrorOf(items[1]).userName, CurrentUser());
    EXPECT_EQ(dynamic_cast<const UIActivityTrackingLogOff&>(*items[2]).sessionId, 7u);
    EXPECT_THAT(groups.purgedSessions, ElementsAre(7u));
    // The close message ended the program: it reads the end of its input and exits.
    int status = -1;
    EXPECT_TRUE(WaitFor([&] { return ::waitpid(child, &status, WNOHANG) == child; }));
    EXPECT_TRUE(WIFEXITED(status));
}

TEST_F(IOManSessionsTest, AProgramThatKeepsDyingIsRestartedTwiceThenAfterADay) {
    Make(Settings("exit"));
    AddSession(7);
    const TimeInterval second = TimeInterval::Second();
    Instant start = now;
    std::vector<std::uint32_t> deathTries;
    for (int round = 0; round < 3; ++round) {
        // The program ends at once; its death is noticed ten seconds after its start.
        now = start + second * 10;
        manager->Pass(start);
        IOChannel* channel = manager->FindIOChannel(7);
        ASSERT_NE(channel, nullptr);
        ASSERT_TRUE(WaitFor([&] { return channel->Killed(); })) << round;
        UIDataList items = TakeToMain();
        ASSERT_FALSE(items.empty()) << round;
        EXPECT_EQ(items.front()->Type(), 16u);
        EXPECT_EQ(LoginOf(items.front()).code, 0u);
        EXPECT_EQ(LoginOf(items.front()).tries, static_cast<std::uint32_t>(round));

        const Instant death = start + second * 10;
        PassAt(death + second * 3);
        items = TakeToMain();
        ASSERT_THAT(Types(items), ElementsAre(23u)) << round;
        deathTries.push_back(ErrorOf(items[0]).tries);
        EXPECT_NE(ErrorOf(items[0]).code, 0u);
        // Not before five minutes.
        PassAt(death + second * 299);
        EXPECT_TRUE(channel->Killed());
        EXPECT_TRUE(TakeToMain().empty());
        // Restarted by the first refresh (every thirty seconds) after five minutes.
        start = death + second * 330;
    }
    EXPECT_THAT(deathTries, ElementsAre(0u, 1u, 2u));

    // After the third death the channel is left dead.
    const IOChannel* dead = manager->FindIOChannel(7);
    PassAt(start);
    PassAt(start + second * 3600);
    EXPECT_EQ(manager->FindIOChannel(7), dead);
    EXPECT_TRUE(dead->Killed());
    EXPECT_TRUE(TakeToMain().empty());

    // A day after its death it is removed, and a new channel starts at the same refresh.
    const Instant lastDeath = dead->GetStateChangeTime();
    PassAt(lastDeath + second * 86401);
    const UIDataList items = TakeToMain();
    ASSERT_THAT(Types(items), ElementsAre(23u, 25u, 16u, 26u));
    EXPECT_EQ(ErrorOf(items[0]).code, 0u);
    EXPECT_EQ(LoginOf(items[2]).tries, 0u);
    ASSERT_EQ(manager->Channels().size(), 1u);
    EXPECT_EQ(manager->Channels().front()->GetTries(), 0u);
}

TEST_F(IOManSessionsTest, AnUnknownUserIsRetriedEveryThirtySecondsAndReportedHourly) {
    Make(Settings());
    AddSession(7, "no-such-user-zel");
    PassAt(now);
    IOChannel* channel = manager->FindIOChannel(7);
    ASSERT_NE(channel, nullptr);
    EXPECT_TRUE(channel->Killed());
    UIDataList items = TakeToMain();
    ASSERT_THAT(Types(items), ElementsAre(16u, 26u));
    EXPECT_EQ(LoginOf(items[0]).code, static_cast<std::uint32_t>(IOChannelStatusCode::unknownUser));
    EXPECT_EQ(LoginOf(items[0]).tries, 0u);
    EXPECT_EQ(LoginOf(items[0]).failedBeforeLaunch, 1u);

    const Instant first = now;
    const TimeInterval second = TimeInterval::Second();
    // Not before thirty seconds; then at every refresh after thirty seconds, never reported
    // again within the hour, the tries staying 0.
    PassAt(first + second * 29);
    EXPECT_EQ(channel->GetStateChangeTime(), first);
    for (int i = 1; i <= 4; ++i) {
        const Instant at = first + second * (3 + 31 * i);
        PassAt(at);
        EXPECT_EQ(channel->GetStateChangeTime(), at) << i;
        EXPECT_EQ(channel->GetTries(), 0u);
    }
    EXPECT_TRUE(TakeToMain().empty());
    PassAt(first + second * 3700);
    items = TakeToMain();
    ASSERT_THAT(Types(items), ElementsAre(16u));
    EXPECT_EQ(LoginOf(items[0]).tries, 0u);
}

TEST_F(IOManSessionsTest, EnableModeNoneDisablesEveryChannelForGood) {
    IOManSettings settings = Settings();
    settings.enableModeText = "NONE";
    settings.missingHoldModeText = "all";
    Make(settings);
    AddSession(7);
    PassAt(now);
    IOChannel* channel = manager->FindIOChannel(7);
    ASSERT_NE(channel, nullptr);
    EXPECT_TRUE(channel->IsDisabled());
    EXPECT_FALSE(channel->Killed());
    EXPECT_EQ(channel->ChildProcessID(), -1);
    const UIDataList items = TakeToMain();
    ASSERT_THAT(Types(items), ElementsAre(16u, 26u));
    EXPECT_EQ(LoginOf(items[0]).code, 21u);
    // It reaches the initialised state at once, and counts for the hold mode "all".
    PassAt(now);
    EXPECT_EQ(channel->GetInitializationState(), 2u);
    EXPECT_EQ(manager->GetLoginCountOfInterest(false), 1u);
    EXPECT_EQ(manager->GetKilledOrDisabledChannelCount(false), 1u);
    PassAt(now + TimeInterval::Second() * 4000);
    EXPECT_EQ(channel->ChildProcessID(), -1);
    EXPECT_TRUE(TakeToMain().empty());
}

TEST_F(IOManSessionsTest, HoldModesCountTheSessionsOfInterest) {
    struct Case {
        const char* mode;
        std::uint32_t ofInterest;
        std::uint32_t killedOrDisabled;
    };
    // One channel whose program died.
    for (const Case& c :
         {Case{"failed", 1, 1}, Case{"none", 0, 0}, Case{"all", 1, 1}, Case{"anything", 1, 1}}) {
        IOManSettings settings = Settings("exit");
        settings.missingHoldModeText = c.mode;
        Make(settings);
        sessions.sessions.clear();
        AddSession(7);
        PassAt(now);
        IOChannel* channel = manager->FindIOChannel(7);
        ASSERT_TRUE(WaitFor([&] { return channel->Killed(); }));
        EXPECT_EQ(manager->GetLoginCountOfInterest(false), c.ofInterest) << c.mode;
        EXPECT_EQ(manager->GetLoginCountOfInterest(true), 0u) << c.mode;
        EXPECT_EQ(manager->GetKilledOrDisabledChannelCount(false), c.killedOrDisabled) << c.mode;
        EXPECT_EQ(manager->GetKilledOrDisabledChannelCount(true), 0u) << c.mode;
        const pid_t child = channel->ChildProcessID();
        manager.reset();
        EndProcess(child);
    }
}

TEST_F(IOManSessionsTest, ARecentDeathOrAClockSetBackBringsTheRefreshForward) {
    Make(Settings("exit"));
    AddSession(7);
    const TimeInterval second = TimeInterval::Second();
    const Instant start = now;
    now = start + second * 10;
    manager->Pass(start);
    IOChannel* channel = manager->FindIOChannel(7);
    ASSERT_TRUE(WaitFor([&] { return channel->Killed(); }));
    EXPECT_EQ(sessions.refreshes, 1);
    // A death under 120 seconds old: the next check, three seconds on, refreshes.
    PassAt(start + second * 13);
    EXPECT_EQ(sessions.refreshes, 2);
    // Within three seconds nothing is looked at.
    PassAt(start + second * 14);
    EXPECT_EQ(sessions.refreshes, 2);
    // Once the death is older than 120 seconds, only every thirty seconds.
    PassAt(start + second * 140);
    EXPECT_EQ(sessions.refreshes, 3);
    PassAt(start + second * 150);
    EXPECT_EQ(sessions.refreshes, 3);
    // The clock set back: at once.
    now = start - second * 1000;
    manager->Pass(now);
    EXPECT_EQ(sessions.refreshes, 4);
}

// Of two sessions, one's program floods the manager, or asks and never reads the answers: that
// channel alone is disconnected, as one whose pipe broke (ENOBUFS), and its death reported once;
// the other session's program is initialised, heard and sent to as before.
TEST_F(IOManSessionsTest, AProgramThatOverrunsItsQueuesLeavesTheOtherSessionServed) {
    struct Case {
        const char* mode;
        IOChannelStatusCode code;
    };
    for (const Case c : {Case{"flood", IOChannelStatusCode::endInDocument},
                         Case{"hoard", IOChannelStatusCode::documentNotWritten}}) {
        SCOPED_TRACE(c.mode);
        const std::string answers = folder.Child(std::string(c.mode) + ".answers");
        Make(Settings(std::string(c.mode) + ":" + folder.Child(std::string(c.mode) + ".marker") +
                      ":" + answers));
        sessions.sessions.clear();
        AddSession(7);
        AddSession(8);
        PassAt(now);
        ASSERT_EQ(manager->Channels().size(), 2u);
        IOChannel* overrun = nullptr;
        ASSERT_TRUE(WaitFor([&] {
            manager->Pass(now);
            for (const IOChannelRef& channel : manager->Channels())
                if (channel->Killed()) overrun = channel.Get();
            return overrun != nullptr;
        }));
        IOChannel* other = manager->FindIOChannel(overrun->Id() == 7 ? 8 : 7);
        EXPECT_EQ(overrun->GetKillReason().code, c.code);
        EXPECT_EQ(overrun->GetKillReason().error, static_cast<std::uint32_t>(ENOBUFS));
        ASSERT_TRUE(WaitUntilInitialized(other->Id()));
        ASSERT_TRUE(WaitForEcho("UILogMessage"));
        WriteXMLToChannel(other, RemoveRequest{RemoveType::Offer, 5, false});
        EXPECT_TRUE(WaitFor([&] {
            std::ifstream in(answers);
            const std::string text((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
            return text.find("<RemoveType>Offer</RemoveType>") != std::string::npos;
        }));
        EXPECT_FALSE(other->Killed());

        // The death is reported once, at the next look at the channels.
        TakeToMain();
        now = now + TimeInterval::Second() * 4;
        PassAt(now);
        now = now + TimeInterval::Second() * 4;
        PassAt(now);
        std::size_t deaths = 0;
        for (const auto& item : TakeToMain()) {
            if (item->Type() != UISessionErrorData::messageType) continue;
            ++deaths;
            EXPECT_EQ(ErrorOf(item).code, static_cast<std::uint32_t>(c.code));
            EXPECT_EQ(ErrorOf(item).error, static_cast<std::uint32_t>(ENOBUFS));
        }
        EXPECT_EQ(deaths, 1u);
        EXPECT_FALSE(other->Killed());
        EndManager();
    }
}

// A program that sends documents faster than the manager takes them is cut off with what it sent
// still queued. What the channel made the agent take goes back once its threads have let go and
// those documents are handled, not at the first look at its death, which comes before them.
TEST_F(IOManSessionsTest, MemoryIsGivenBackOnceADeadChannelsDocumentsAreHandled) {
    Make(Settings("flood:" + folder.Child("marker") + ":" + folder.Child("answers")));
    AddSession(7);
    PassAt(now);
    IOChannel* channel = manager->FindIOChannel(7);
    ASSERT_NE(channel, nullptr);
    // Nothing is taken: the program's documents of 256 KiB fill the queue, and it is cut off.
    ASSERT_TRUE(WaitFor([&] { return channel->Killed(); }));
    EXPECT_EQ(channel->GetKillReason().code, IOChannelStatusCode::endInDocument);
    EXPECT_EQ(channel->GetKillReason().error, static_cast<std::uint32_t>(ENOBUFS));
    ASSERT_TRUE(WaitFor([&] { return channel->GetRefCount() == 1; }));
    const std::size_t before = Documents().size();
    EXPECT_TRUE(GivenBackAt().empty());

    // The next look at the channels finds the death; the same pass handles what it sent.
    now = now + TimeInterval::Second() * 3;
    PassAt(now);
    const std::size_t handled = Documents().size();
    // All but the last of the documents the queue held (at most its bound, of 256 KiB and more).
    EXPECT_GE(handled - before, IOChannel::cQueuedBytesBound / (256 * 1024) - 1);
    EXPECT_THAT(GivenBackAt(), ElementsAre(handled));
    // Once only.
    now = now + TimeInterval::Second() * 3;
    PassAt(now);
    EXPECT_THAT(GivenBackAt(), ElementsAre(handled));
}

// A session goes while its program reads nothing: the close message cannot reach the program past
// what waits in the pipe, so the next look at the channels ends the channel itself. The program
// sees its pipes closed, and what the channel held goes back once its threads have let go.
TEST_F(IOManSessionsTest, ARemovedChannelWhoseProgramReadsNothingIsEndedAndGivenBack) {
    Make(Settings("mute"));
    AddSession(7);
    PassAt(now);
    IOChannel* channel = manager->FindIOChannel(7);
    ASSERT_NE(channel, nullptr);
    ASSERT_TRUE(WaitUntilInitialized(7));
    const pid_t program = channel->ChildProcessID();
    // More than the pipe takes: the writer waits on it.
    const std::string document =
        "<ClientToUI><Filler>" + std::string(256 * 1024, 'f') + "</Filler></ClientToUI>";
    ASSERT_TRUE(channel->Send(UIMessage(7, CopiedUString<UTF8>(StdToUTF8Ref(document)))));

    sessions.sessions.clear();
    now = now + TimeInterval::Second() * 31;
    PassAt(now);
    EXPECT_TRUE(manager->Channels().empty());
    now = now + TimeInterval::Second() * 3;
    PassAt(now);
    int status = -1;
    EXPECT_TRUE(WaitFor([&] { return ::waitpid(program, &status, WNOHANG) == program; }));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(WaitFor([&] {
        PassAt(now);
        return !GivenBackAt().empty();
    }));
}

// The base folder could not be made at the start (a file stands where its parent belongs): the
// manager says so once, starts no program without it and tries to make it at every start, which
// once the file is gone makes it and starts the program.
TEST_F(IOManSessionsTest, ABaseFolderThatCouldNotBeMadeIsMadeAtALaterStart) {
    const std::string blocker = folder.Child("blocker");
    std::ofstream(blocker) << "in the way";
    const std::string base = blocker + "/ClientUI";
    IOManSettings settings = Settings();
    settings.baseFolder = FileLocation(StdToUTF8Ref(base));
    settings.baseFolderParentOwned = false;
    settings.baseFolderFailure =
        TryToPrepareSessionBaseDirectory(base, false, settings.baseFolderHeld);
    ASSERT_FALSE(settings.baseFolderFailure.empty());
    Make(settings);
    std::vector<std::string> lines = TakeLogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "User interfaces do not start: their folder could not be made (" +
                            settings.baseFolderFailure + "). It is tried again at every start.");

    AddSession(7);
    PassAt(now);
    IOChannel* channel = manager->FindIOChannel(7);
    ASSERT_NE(channel, nullptr);
    EXPECT_TRUE(channel->Killed());
    EXPECT_EQ(channel->ChildProcessID(), -1);
    UIDataList items = TakeToMain();
    ASSERT_THAT(Types(items), ElementsAre(16u, 26u));
    EXPECT_EQ(LoginOf(items[0]).code,
              static_cast<std::uint32_t>(IOChannelStatusCode::childProcessFailed));
    EXPECT_EQ(LoginOf(items[0]).failedBeforeLaunch, 1u);
    // The same failure again is not logged again.
    const TimeInterval second = TimeInterval::Second();
    PassAt(now + second * 34);
    EXPECT_EQ(channel->ChildProcessID(), -1);
    EXPECT_TRUE(TakeLogLines().empty());

    ::unlink(blocker.c_str());
    PassAt(now + second * 68);
    EXPECT_GT(channel->ChildProcessID(), 0);
    EXPECT_FALSE(channel->Killed());
    struct stat info {};
    ASSERT_EQ(::lstat(base.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    lines = TakeLogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "User interfaces start again: their folder " + base + " is made.");
    EXPECT_TRUE(WaitUntilInitialized(7));
}

TEST(IOManStop, TheThreadKillsItsChannelsWithCodeZeroThenFinishes) {
    ThreadKiller::ResetForTest();
    ::signal(SIGPIPE, SIG_IGN);
    Testing::TemporaryFolder folder;
    UIDataQueue fromMain, toMain, toControl, toFastQuery;
    ClientBusyTracker busy;
    FakeSessions sessions;
    sessions.sessions.emplace_back(CurrentUser(), 7L, true);
    std::mutex lock;
    bool ready = false;
    IOManEnvironment environment;
    environment.sessions = &sessions;
    environment.onIncoming = [&](const UIMessage& message) {
        const std::vector<std::string> names = MessageNames(message.text.Ref());
        const std::lock_guard<std::mutex> hold(lock);
        if (std::find(names.begin(), names.end(), "ReadyForData") != names.end()) ready = true;
    };
    IOManSettings settings;
    settings.programLocation =
        FileLocation(StdToUTF8Ref(Testing::BuildPath(UI_CHANNEL_FAKE_PROGRAM)));
    settings.cacheFolder = FileLocation(StdToUTF8Ref(folder.Path()));
    settings.uiArgument = "echo";
    IOMan manager(fromMain, toMain, toControl, toFastQuery, settings, busy, environment);
    ASSERT_TRUE(WaitFor([&] {
        const std::lock_guard<std::mutex> hold(lock);
        return ready;
    }));
    ThreadKiller::Kill();
    ASSERT_TRUE(WaitFor([&] { return manager.ThreadFinished(); }));
    ThreadKiller::ResetForTest();
    ASSERT_EQ(manager.Channels().size(), 1u);
    const IOChannelRef& channel = manager.Channels().front();
    EXPECT_TRUE(channel->Killed());
    EXPECT_EQ(channel->GetKillReason().code, IOChannelStatusCode::started);
    EXPECT_EQ(channel->GetRefCount(), 1u);
    EndProcess(channel->ChildProcessID());
}

} // namespace
} // namespace iomantests

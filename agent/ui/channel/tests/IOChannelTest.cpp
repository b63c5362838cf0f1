// The user-interface channel end to end over its pipes, with the stand-in program: the refused
// starts, the program's arguments and environment, programs that are missing, end, write
// garbage or cut frames, the frames both ways, the program's state reports, the ways a channel
// dies (an empty message, a reader that went away, a kill), and the launch-failure log.
#include "agent/ui/channel/IOChannel.h"

#include "agent/ui/channel/tests/ChannelTestSupport.h"
#include "agent/ui/messages/UIFrames.h"
#include "foundation/io/fileerrors/BadFileNameError.h"
#include "platform/logins/tests/LoginRecordFile.h"
#include "relevance/inspectors/solaris/readers/tests/ProcFixture.h"
#include "testing/ScopedEnvironment.h"
#include "testing/ScopedLocale.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>

#include <cstring>
#include <string>
#include <vector>

using namespace uichanneltests;

namespace {

using Code = IOChannelStatusCode;

std::string LengthBytes(std::uint32_t length) {
    return std::string(reinterpret_cast<const char*>(&length), sizeof length);
}

std::string Document(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<UIToClient>" + body + "</UIToClient>";
}

std::size_t OpenDescriptors() {
    std::size_t count = 0;
    DIR* folder = ::opendir("/proc/self/fd");
    while (folder != nullptr && ::readdir(folder) != nullptr)
        ++count;
    if (folder != nullptr) ::closedir(folder);
    return count;
}

// The lines of the stand-in's record that begin with `key` + ":", without the key.
std::vector<std::string> RecordLines(const std::string& record, const std::string& key) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < record.size()) {
        const std::size_t end = record.find('\n', at);
        const std::string line = record.substr(at, end - at);
        if (line.rfind(key + ":", 0) == 0) lines.push_back(line.substr(key.size() + 1));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return lines;
}

class IOChannelTest : public ChannelFixture {
protected:
    // Queues `document` on the channel and waits until the stand-in's echo of `marker` came.
    void SendAndWaitFor(IOChannel& channel, const std::string& document,
                        const std::string& marker) {
        channel.OutgoingQueue().WriteMessage(Message(channel.Id(), document));
        WaitFor([&] {
            for (const std::string& text : IncomingNow())
                if (text.find(marker) != std::string::npos) return true;
            return false;
        });
    }

    std::string Record() {
        for (const std::string& text : Incoming(1))
            if (text.rfind("FakeUIRecord\n", 0) == 0) return text;
        return "";
    }
};

} // namespace

TEST_F(IOChannelTest, RefusedStartsOpenNothing) {
    const std::size_t descriptors = OpenDescriptors();
    struct Case {
        const char* name;
        std::string user;
        UIEnableMode mode;
        Code code;
    };
    const Case cases[] = {
        {"disabled", CurrentUser(), UIEnableModeNone, Code::disabled},
        {"no user name", "", UIEnableModeAll, Code::noUserName},
        {"unknown user", "no-such-user-zel", UIEnableModeLocal, Code::unknownUser},
    };
    for (const Case& c : cases) {
        IOChannel& channel = NewChannel();
        channel.SetTries(2);
        const IOChannelStatus status = Start(channel, "record", c.user, c.mode);
        EXPECT_EQ(status.code, c.code) << c.name;
        EXPECT_EQ(status.error, 0u) << c.name;
        EXPECT_EQ(status.tries, 2u) << c.name;
        EXPECT_TRUE(status.GetFinalTry()) << c.name;
        EXPECT_TRUE(status.failedBeforeLaunch) << c.name;
        EXPECT_EQ(channel.ChildProcessID(), -1) << c.name;
        EXPECT_FALSE(channel.IsStarted()) << c.name;
        // Start never kills; the manager does.
        EXPECT_FALSE(channel.Killed()) << c.name;
    }
    EXPECT_EQ(OpenDescriptors(), descriptors);
}

TEST_F(IOChannelTest, TheProgramGetsItsArgumentsAndOnlyTheLocaleAndXEnvironment) {
    // The console user's session process: this test's own, described by a fixture process
    // table, whose environment holds the X values.
    logintests::FixtureMachine machine;
    machine.StartXServer();
    machine.WriteRecords({{7, CurrentUser(), "console", "", logintests::LivePid(), "co"}});
    UpdateLocalUserOnConsoleFromMainThread();
    // The cached console user is process-wide: it goes when the test ends, however it ends.
    struct Forget {
        ~Forget() {
            logintests::FixtureMachine none;
            UpdateLocalUserOnConsoleFromMainThread();
        }
    } forget;
    proctests::ProcFixture proc;
    std::string environ;
    for (const std::string entry :
         {"HOME=/x", "DISPLAY=:5", "XAUTHORITY=/tmp/xauth-fixture", "XAUTHLOCALHOSTNAME=box-1"})
        environ += entry + '\0';
    proc.Add(proctests::FixtureProcess{std::to_string(::getpid()), "session", 1,
                                       static_cast<unsigned>(::geteuid()),
                                       static_cast<unsigned>(::geteuid()), "", environ});
    Testing::ScopedEnvironment variables;
    variables.Set("LANG", "C.UTF-8");
    variables.Set("LANGUAGE", "de");
    variables.Set("LC_TIME", "C");
    variables.Set("OTHER_VARIABLE", "1");
    variables.Set("XLANG", "x");
    variables.Set("DISPLAY", ":99");
    std::vector<std::string> expected;
    for (char** entry = ::environ; *entry != nullptr; ++entry)
        if (std::strncmp(*entry, "LANG", 4) == 0 || std::strncmp(*entry, "LC_", 3) == 0)
            expected.emplace_back(*entry);
    for (const char* entry :
         {"DISPLAY=:5", "XAUTHORITY=/tmp/xauth-fixture", "XAUTHLOCALHOSTNAME=box-1"})
        expected.emplace_back(entry);

    IOChannel& channel = NewChannel();
    const IOChannelStatus status = Start(channel, "record");
    ASSERT_EQ(status.code, Code::started);
    EXPECT_FALSE(status.failedBeforeLaunch);
    EXPECT_TRUE(channel.IsStarted());
    const std::string record = Record();
    EXPECT_EQ(RecordLines(record, "env"), expected) << record;
    EXPECT_EQ(RecordLines(record, "arg"), (std::vector<std::string>{"XZELClientUI", "record"}));

    // Without an argument there is none: argument 1 is absent, not empty.
    IOChannel& bare = NewChannel(8);
    ASSERT_EQ(Start(bare, "").code, Code::started);
    std::string bareRecord;
    WaitFor([&] {
        for (const std::string& text : IncomingNow())
            if (text.rfind("FakeUIRecord\n", 0) == 0 && text != record) bareRecord = text;
        return !bareRecord.empty();
    });
    EXPECT_EQ(RecordLines(bareRecord, "arg"), (std::vector<std::string>{"XZELClientUI"}));
}

TEST_F(IOChannelTest, AMissingProgramKillsTheChannelAtOnce) {
    IOChannel& channel = NewChannel();
    const IOChannelStatus status =
        channel.Start(SessionInfo(CurrentUser(), 1, true),
                      FileLocation(U8("/nonexistent/XZELClientUI")), U8(""), UIEnableModeAll);
    EXPECT_EQ(status.code, Code::started);
    ASSERT_TRUE(WaitForKill(channel));
    // The child's report, "Child execle returned (2)", begins like a length beyond the limit.
    EXPECT_EQ(channel.GetKillReason().code, Code::lengthTooLarge);
    EXPECT_EQ(channel.GetKillReason().error, 0u);
    EXPECT_FALSE(channel.GetKillReason().failedBeforeLaunch);
    // The child waits before it exits; the test does not.
    ::kill(channel.ChildProcessID(), SIGKILL);
}

TEST_F(IOChannelTest, WhatTheProgramWritesDecidesHowTheChannelDies) {
    Testing::TemporaryFolder folder;
    struct Case {
        const char* name;
        std::string argument;
        std::string bytes;
        Code code;
        std::vector<std::size_t> messages;
    };
    const Case cases[] = {
        {"the program ends", "exit", "", Code::endInLength, {}},
        {"garbage", "garbage", "", Code::lengthTooLarge, {}},
        {"the biggest frame, then the end",
         "play",
         LengthBytes(cMaxUIFrameLength) + std::string(cMaxUIFrameLength, 'x'),
         Code::endInLength,
         {cMaxUIFrameLength}},
        {"one byte too long",
         "play",
         LengthBytes(cMaxUIFrameLength + 1) + "more",
         Code::lengthTooLarge,
         {}},
        {"an empty frame", "play", LengthBytes(0), Code::endInLength, {0}},
        {"one length byte", "play", LengthBytes(9).substr(0, 1), Code::endInLength, {}},
        {"two length bytes", "play", LengthBytes(9).substr(0, 2), Code::endInLength, {}},
        {"three length bytes", "play", LengthBytes(9).substr(0, 3), Code::endInLength, {}},
        {"inside the document", "play", LengthBytes(9) + "<a>", Code::endInDocument, {}},
    };
    std::size_t seen = 0;
    std::uint32_t id = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string argument = c.argument;
        if (argument == "play") argument += ":" + folder.WriteFile(std::to_string(id), c.bytes);
        IOChannel& channel = NewChannel(id++);
        ASSERT_EQ(Start(channel, argument).code, Code::started);
        ASSERT_TRUE(WaitForKill(channel));
        EXPECT_EQ(channel.GetKillReason().code, c.code);
        EXPECT_EQ(channel.GetKillReason().error, 0u);
        const std::vector<std::string> all = IncomingNow();
        std::vector<std::size_t> sizes;
        for (std::size_t i = seen; i < all.size(); ++i)
            sizes.push_back(all[i].size());
        seen = all.size();
        EXPECT_EQ(sizes, c.messages);
    }
}

TEST_F(IOChannelTest, FramesPassBothWays) {
    IOChannel& channel = NewChannel();
    ASSERT_EQ(Start(channel, "echo").code, Code::started);
    ASSERT_TRUE(WaitForReady());
    const std::string biggest(cMaxUIFrameLength, 'b');
    channel.OutgoingQueue().WriteMessage(Message(channel.Id(), "<one/>"));
    channel.OutgoingQueue().WriteMessage(Message(channel.Id(), biggest));
    WriteXMLToChannel(&channel, RemoveRequest{RemoveType::Offer, 5, false});
    const std::vector<std::string> echoed = Incoming(4);
    ASSERT_EQ(echoed.size(), 4u);
    EXPECT_EQ(echoed[1], "<one/>");
    EXPECT_EQ(echoed[2], biggest);
    EXPECT_NE(echoed[3].find("<RemoveType>Offer</RemoveType>"), std::string::npos);
    EXPECT_FALSE(channel.Killed());
}

TEST_F(IOChannelTest, TheProgramsStateReportsAreTakenOutByTheChannel) {
    IOChannel& channel = NewChannel(7, true);
    EXPECT_EQ(channel.GetChildAppState(), 1u);
    ASSERT_EQ(Start(channel, "echo").code, Code::started);
    ASSERT_TRUE(WaitForReady());
    const std::string failed = Document("<ChildUIAppState><failed>true</failed></ChildUIAppState>");
    const std::string running =
        Document("<ChildUIAppState><failed>false</failed></ChildUIAppState>");

    SendAndWaitFor(channel, failed, "");
    SendAndWaitFor(channel, "<marker1/>", "marker1");
    EXPECT_EQ(channel.GetChildAppState(), 2u);
    EXPECT_TRUE(channel.ChildAppStateChanged());
    EXPECT_FALSE(channel.ChildAppStateChanged());
    SendAndWaitFor(channel, failed, "");
    SendAndWaitFor(channel, "<marker2/>", "marker2");
    EXPECT_FALSE(channel.ChildAppStateChanged());
    SendAndWaitFor(channel, running, "");
    SendAndWaitFor(channel, "<marker3/>", "marker3");
    EXPECT_EQ(channel.GetChildAppState(), 3u);
    EXPECT_TRUE(channel.ChildAppStateChanged());
    // A text that only mentions the report is an ordinary message, and so is a report that is
    // not the first message of its document.
    const std::string mention =
        Document("<UILogMessage><Message>ChildUIAppState</Message></UILogMessage>");
    SendAndWaitFor(channel, mention, "<UILogMessage>");
    const std::string second =
        Document("<ActionTaken></ActionTaken><ChildUIAppState></ChildUIAppState>");
    SendAndWaitFor(channel, second, "<ActionTaken>");
    std::vector<std::string> forwarded;
    for (const std::string& text : IncomingNow())
        if (text.find("ChildUIAppState") != std::string::npos) forwarded.push_back(text);
    EXPECT_EQ(forwarded, (std::vector<std::string>{mention, second}));
    EXPECT_EQ(channel.GetChildAppState(), 3u);

    // One that cannot be parsed kills the channel.
    channel.OutgoingQueue().WriteMessage(Message(channel.Id(), "ChildUIAppState"));
    ASSERT_TRUE(WaitForKill(channel));
    EXPECT_EQ(channel.GetKillReason().code, Code::readLoopException);
}

TEST_F(IOChannelTest, AnEmptyOutgoingMessageClosesTheChannel) {
    IOChannel& channel = NewChannel();
    // All three are taken in the writer's first pass.
    channel.OutgoingQueue().WriteMessage(Message(channel.Id(), "<before/>"));
    channel.OutgoingQueue().WriteMessage(UIMessage(channel.Id(), CopiedUString<UTF8>()));
    channel.OutgoingQueue().WriteMessage(Message(channel.Id(), "<after/>"));
    ASSERT_EQ(Start(channel, "echo").code, Code::started);
    ASSERT_TRUE(WaitForKill(channel));
    EXPECT_EQ(channel.GetKillReason().code, Code::closePipeMessage);
    // The message behind it is dropped, not queued again.
    EXPECT_TRUE(channel.OutgoingQueue().IsEmpty());
    EXPECT_EQ(WaitForExit(channel.ChildProcessID(), 10), 0);
}

TEST_F(IOChannelTest, AReaderThatWentAwayKillsTheChannel) {
    IOChannel& channel = NewChannel();
    ASSERT_EQ(Start(channel, "deaf").code, Code::started);
    ASSERT_TRUE(WaitForReady());
    channel.OutgoingQueue().WriteMessage(Message(channel.Id(), "<unheard/>"));
    ASSERT_TRUE(WaitForKill(channel));
    EXPECT_EQ(channel.GetKillReason().code, Code::lengthNotWritten);
    EXPECT_EQ(channel.GetKillReason().error, static_cast<std::uint32_t>(EPIPE));
    EXPECT_EQ(WaitForExit(channel.ChildProcessID(), 10), 0);
}

// A program that sends more than the manager has taken, or lets more wait than it reads, is
// disconnected as one whose pipe broke, with ENOBUFS: the queue holds no more than its bound,
// both threads let go of the channel at once, and the program sees its pipes closed and ends.
TEST_F(IOChannelTest, AProgramThatOverrunsAQueueIsDisconnected) {
    struct Case {
        const char* mode;
        Code code;
    };
    for (const Case c :
         {Case{"flood", Code::endInDocument}, Case{"hoard", Code::documentNotWritten}}) {
        SCOPED_TRACE(c.mode);
        Testing::TemporaryFolder folder;
        IOChannel& channel = NewChannel();
        ASSERT_EQ(Start(channel, std::string(c.mode) + ":" + folder.Child("marker") + ":" +
                                     folder.Child("answers"))
                      .code,
                  Code::started);
        bool refused = false;
        if (c.code == Code::documentNotWritten) {
            // The manager's part: every request answered at length; the program reads none of it.
            ASSERT_TRUE(WaitFor([&] {
                UIMessageList requests;
                incoming.ReadMessages(requests);
                for (std::size_t i = 0; i < requests.size() * 500 && !refused; ++i)
                    refused = !channel.Send(Message(channel.Id(), Document(std::string(200, 'a'))));
                return refused;
            }));
            EXPECT_LE(channel.OutgoingQueue().Queued(channel.Id()).messages,
                      IOChannel::cOutgoingBound.messages);
        } else {
            // Nothing is taken from the incoming queue meanwhile.
            ASSERT_TRUE(WaitForKill(channel));
            const UIMessageBound queued = incoming.Queued(channel.Id());
            EXPECT_LE(queued.messages, IOChannel::cIncomingBound.messages);
            EXPECT_LE(queued.bytes, IOChannel::cIncomingBound.bytes);
            EXPECT_GT(queued.bytes, IOChannel::cIncomingBound.bytes / 2);
        }
        ASSERT_TRUE(channel.Killed());
        // Nothing waits for a restarted program but what it is sent anew.
        EXPECT_TRUE(channel.OutgoingQueue().IsEmpty());
        EXPECT_EQ(channel.GetKillReason().code, c.code);
        EXPECT_EQ(channel.GetKillReason().error, static_cast<std::uint32_t>(ENOBUFS));
        // The channel's threads are gone, also while the program neither reads nor writes, and
        // the program ended (the one that waits reads the end of its input).
        EXPECT_TRUE(WaitFor([&] { return channel.GetRefCount() == 1; }));
        EXPECT_EQ(WaitForExit(channel.ChildProcessID(), 30), 0);
        UIMessageList rest;
        incoming.ReadMessages(rest);
    }
}

// What the manager still sends after a kill (the rest of a document's answers) is for no program:
// nothing is queued, and a program started on the same channel begins with an empty queue, even
// after a close was asked for before it.
TEST_F(IOChannelTest, AKilledChannelTakesNothingAndAStartBeginsEmpty) {
    IOChannel& channel = NewChannel();
    ASSERT_EQ(Start(channel, "echo").code, Code::started);
    ASSERT_TRUE(WaitForReady());
    channel.Kill(IOChannelStatus{Code::started, 0, 0, false});
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(channel.Send(Message(channel.Id(), "<late/>")));
    channel.SendClose();
    EXPECT_TRUE(channel.OutgoingQueue().IsEmpty());
    EXPECT_EQ(channel.OutgoingQueue().Queued(channel.Id()).messages, 0u);

    channel.Unkill();
    channel.Reset();
    EXPECT_TRUE(channel.Send(Message(channel.Id(), "<stale/>")));
    channel.Reset();
    EXPECT_TRUE(channel.OutgoingQueue().IsEmpty());
    ASSERT_EQ(Start(channel, "echo").code, Code::started);
    SendAndWaitFor(channel, "<fresh/>", "<fresh/>");
    for (const std::string& text : IncomingNow())
        EXPECT_EQ(text.find("stale"), std::string::npos) << text;
}

// What waits for a program that does not read is what is queued and what the writer took from the
// queue but could not write yet: the bound holds for both together.
// What the writer took from the outgoing queue and has not written counts against the bound by
// its messages and by its bytes: a batch of many small messages would let a direction counting
// only its bytes hold twice the messages it may, and a batch of a few long ones would let a
// direction counting only its messages hold twice cQueuedBytesBound.
TEST_F(IOChannelTest, TheWritersUnwrittenMessagesCountAgainstTheBound) {
    struct Case {
        const char* name;
        // The length of the text in each message, and how many the writer takes in one batch.
        std::size_t length;
        std::size_t batch;
    };
    const Case cases[] = {
        {"half the messages and more", 1000, IOChannel::cOutgoingBound.messages / 2 + 100},
        {"many small messages", 200, IOChannel::cOutgoingBound.messages / 2},
        {"a few long ones", cMaxUIFrameLength / 2,
         IOChannel::cQueuedBytesBound / (cMaxUIFrameLength / 2) - 1},
    };
    // What the pipe takes before the writer waits on it: the program reads nothing.
    constexpr std::size_t cPipeBytes = 64 * 1024;
    for (const Case& c : cases) {
        Testing::TemporaryFolder folder;
        owner.powerSave = 0;
        IOChannel& channel = NewChannel();
        ASSERT_EQ(
            Start(channel, "hoard:" + folder.Child("marker") + ":" + folder.Child("answers")).code,
            Code::started)
            << c.name;
        // The writer takes what is queued once a second, in power save: right after it took one
        // message, all that follows is queued before its next take, which takes it in one batch.
        owner.powerSave = 1;
        ASSERT_TRUE(WaitForReady()) << c.name;
        ASSERT_TRUE(channel.Send(Message(channel.Id(), Document("first")))) << c.name;
        ASSERT_TRUE(WaitFor([&] { return channel.OutgoingQueue().IsEmpty(); })) << c.name;
        const std::string body = "<Filler>" + std::string(c.length, 'a') + "</Filler>";
        const UIMessage message = Message(channel.Id(), Document(body));
        for (std::size_t i = 0; i < c.batch; ++i)
            ASSERT_TRUE(channel.Send(message)) << c.name << " " << i;
        // The writer took them all and waits for the pipe. (Should it have taken a part only,
        // the thread queuing them held up past its next take, the rest stays queued: the bound
        // still holds, and the refusal below still comes.)
        WaitFor([&] { return channel.OutgoingQueue().IsEmpty(); });
        std::size_t taken = 0;
        bool refused = false;
        for (std::size_t i = 0; i < 2 * IOChannel::cOutgoingBound.messages && !refused; ++i) {
            refused = !channel.Send(message);
            if (!refused) ++taken;
        }
        EXPECT_TRUE(refused) << c.name;
        EXPECT_TRUE(channel.Killed()) << c.name;
        EXPECT_EQ(channel.GetKillReason().code, Code::documentNotWritten) << c.name;
        // All that the direction held at the refusal, but for what the pipe took.
        const std::size_t size = message.text.SizeInUnits();
        const std::size_t held = c.batch + taken;
        EXPECT_LE(held, IOChannel::cOutgoingBound.messages + cPipeBytes / size + 1)
            << c.name << ": " << taken << " more queued";
        EXPECT_LE(held * size, IOChannel::cQueuedBytesBound + cPipeBytes + size)
            << c.name << ": " << taken << " more queued";
        EXPECT_TRUE(WaitFor([&] { return channel.GetRefCount() == 1; })) << c.name;
        UIMessageList rest;
        incoming.ReadMessages(rest);
    }
}

TEST_F(IOChannelTest, KillClosesBothPipes) {
    IOChannel& channel = NewChannel();
    ASSERT_EQ(Start(channel, "echo").code, Code::started);
    ASSERT_TRUE(WaitForReady());
    channel.Kill(IOChannelStatus{Code::started, 0, 0, false});
    EXPECT_TRUE(channel.Killed());
    EXPECT_FALSE(channel.IsStarted());
    EXPECT_EQ(channel.GetInitializationState(), 0u);
    // The program read the end of its input, and then found no reader for its output.
    const int status = WaitForExit(channel.ChildProcessID(), 10);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST_F(IOChannelTest, TheFirstKillKeepsItsReasonAndTime) {
    IOChannel& channel = NewChannel();
    now = 5000000;
    channel.Kill(IOChannelStatus{Code::endInLength, 4, 1, false});
    now = 9000000;
    channel.Kill(IOChannelStatus{Code::closePipeMessage, 0, 0, false});
    EXPECT_EQ(channel.GetKillReason(), (IOChannelStatus{Code::endInLength, 4, 1, false}));
    EXPECT_EQ(channel.GetStateChangeTime(), Instant(5000000));
    // Never started: nothing to log about its end.
    EXPECT_TRUE(channel.GetKillEventLogged());
    channel.Unkill();
    EXPECT_FALSE(channel.Killed());
    channel.Kill(IOChannelStatus{Code::closePipeMessage, 0, 0, false});
    EXPECT_EQ(channel.GetKillReason().code, Code::closePipeMessage);
    EXPECT_EQ(channel.GetStateChangeTime(), Instant(9000000));
}

TEST_F(IOChannelTest, LaunchFailuresAreLoggedOncePerHour) {
    IOChannel& channel = NewChannel();
    const std::int64_t second = 1000000;
    const std::int64_t start = now;
    const auto failAt = [&](std::int64_t at) {
        now = at;
        channel.Unkill();
        channel.Reset();
        const IOChannelStatus status = Start(channel, "record", "no-such-user-zel");
        channel.Kill(status);
        return channel.ShouldLogUIUserLogin();
    };
    EXPECT_TRUE(failAt(start));
    EXPECT_FALSE(failAt(start + 1800 * second));
    EXPECT_FALSE(failAt(start + 3600 * second));
    EXPECT_TRUE(failAt(start + 3601 * second));
    EXPECT_FALSE(failAt(start + 3700 * second));
    // The clock went back.
    EXPECT_TRUE(failAt(start - 10 * second));
    EXPECT_FALSE(failAt(start));

    // A child that existed and died is always reported.
    now = start + 100 * second;
    channel.Unkill();
    channel.Reset();
    ASSERT_EQ(Start(channel, "exit").code, Code::started);
    ASSERT_TRUE(WaitForKill(channel));
    EXPECT_TRUE(channel.ShouldLogUIUserLogin());
    EXPECT_TRUE(channel.ShouldLogUIUserLogin());
}

TEST_F(IOChannelTest, HandlesCountReferences) {
    IOChannel& channel = NewChannel();
    EXPECT_EQ(channel.GetRefCount(), 1u);
    {
        const IOChannelRef second(&channel);
        IOChannelRef third;
        third = second;
        EXPECT_EQ(channel.GetRefCount(), 3u);
    }
    EXPECT_EQ(channel.GetRefCount(), 1u);
    auto* alone = new IOChannel(1, incoming, owner, U8("u"), false);
    EXPECT_EQ(alone->RemoveReference(), 0u);
    EXPECT_EQ(alone->RemoveReference(), 0u);
    delete alone;
}

// The console user drives the program: it runs with that user's identity and holds none of the
// agent's descriptors.
TEST_F(IOChannelTest, TheProgramRunsAsTheSessionUserWithOnlyItsStandardDescriptors) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to start a program as another user";
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) GTEST_SKIP() << "no user nobody";
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    std::vector<gid_t> groups(64);
    int count = static_cast<int>(groups.size());
    ASSERT_GE(::getgrouplist("nobody", gid, groups.data(), &count), 0);
    groups.resize(static_cast<std::size_t>(count));
    std::string expectedGroups;
    for (const gid_t group : groups)
        expectedGroups += (expectedGroups.empty() ? "" : ",") + std::to_string(group);
    // A descriptor of the agent that any program it starts would inherit.
    const int inherited = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(inherited, 3);

    IOChannel& channel = NewChannel();
    ASSERT_EQ(Start(channel, "record", "nobody").code, Code::started);
    const std::string record = Record();
    ::close(inherited);
    EXPECT_EQ(RecordLines(record, "uid"),
              std::vector<std::string>{std::to_string(uid) + "," + std::to_string(uid)});
    EXPECT_EQ(RecordLines(record, "gid"),
              std::vector<std::string>{std::to_string(gid) + "," + std::to_string(gid)});
    std::vector<std::string> recordGroups = RecordLines(record, "groups");
    EXPECT_EQ(recordGroups, std::vector<std::string>{expectedGroups});
    EXPECT_EQ(RecordLines(record, "fds"), std::vector<std::string>{"0,1,2"});
}

namespace {

void IgnoreSignal(int) {}

} // namespace

// The agent's SIGCHLD handler does not restart interrupted calls, and any child that ends raises
// it: frames go on through interrupted reads and writes and through partial writes, on both
// sides.
TEST_F(IOChannelTest, FramesPassThroughASignalStorm) {
    struct sigaction handler = {};
    handler.sa_handler = &IgnoreSignal;
    sigemptyset(&handler.sa_mask);
    struct sigaction previous = {};
    ASSERT_EQ(::sigaction(SIGCHLD, &handler, &previous), 0);
    IOChannel& channel = NewChannel();
    // The channel's threads take the signal; this thread and the storm's do not.
    ASSERT_EQ(Start(channel, "echo").code, Code::started);
    ASSERT_TRUE(WaitForReady());
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGCHLD);
    sigset_t before;
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &blocked, &before), 0);
    std::atomic<bool> calm{false};
    const pid_t program = channel.ChildProcessID();
    std::thread storm([&] {
        while (!calm) {
            ::kill(::getpid(), SIGCHLD);
            ::kill(program, SIGUSR1);
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    });
    std::vector<std::string> frames;
    for (char fill = 'a'; fill < 'g'; ++fill) {
        frames.emplace_back(cMaxUIFrameLength, fill);
        channel.OutgoingQueue().WriteMessage(Message(channel.Id(), frames.back()));
    }
    const std::vector<std::string> received = Incoming(1 + frames.size());
    calm = true;
    storm.join();
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    ::sigaction(SIGCHLD, &previous, nullptr);

    EXPECT_FALSE(channel.Killed()) << static_cast<int>(channel.GetKillReason().code);
    ASSERT_EQ(received.size(), 1 + frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i)
        EXPECT_TRUE(received[i + 1] == frames[i]) << i;
}

// No frame longer than a reader accepts is written: the program would end on it, and the same
// message would end every start again. That message alone is dropped and reported.
TEST_F(IOChannelTest, AMessageTooLongForAFrameIsDroppedAndReported) {
    IOChannel& channel = NewChannel();
    ASSERT_EQ(Start(channel, "echo").code, Code::started);
    ASSERT_TRUE(WaitForReady());
    channel.OutgoingQueue().WriteMessage(
        Message(channel.Id(), std::string(cMaxUIFrameLength + 1, 'o')));
    channel.OutgoingQueue().WriteMessage(Message(channel.Id(), "<after/>"));
    const std::vector<std::string> received = Incoming(2);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[1], "<after/>");
    EXPECT_FALSE(channel.Killed());
    EXPECT_EQ(owner.Unsent(),
              (std::vector<std::pair<std::uint32_t, std::size_t>>{{7, cMaxUIFrameLength + 1}}));
}

// The agent runs as a service without a locale: names and arguments that the local character
// set cannot hold go to the system as their bytes, and a NUL never shortens a name.
class IOChannelTexts : public IOChannelTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        if (!locale.Use(GetParam())) GTEST_SKIP() << GetParam() << " is not installed";
    }
    Testing::ScopedLocale locale;
};

INSTANTIATE_TEST_SUITE_P(Locales, IOChannelTexts, ::testing::Values("C", "C.UTF-8"));

TEST_P(IOChannelTexts, NamesAndArgumentsKeepTheirBytes) {
    IOChannel& channel = NewChannel();
    ASSERT_EQ(Start(channel, "record \xC3\xA9t\xC3\xA9").code, Code::started);
    EXPECT_EQ(RecordLines(Record(), "arg"),
              (std::vector<std::string>{"XZELClientUI", "record \xC3\xA9t\xC3\xA9"}));
    EXPECT_EQ(Start(NewChannel(8), "record", "us\xC3\xA9r-zel").code, Code::unknownUser);
    EXPECT_EQ(Start(NewChannel(9), "record", std::string("root\0x", 6)).code, Code::unknownUser);
    const std::string withNul("/bin/true\0/x", 12);
    EXPECT_THROW(NewChannel(10).Start(SessionInfo(CurrentUser(), 1, true),
                                      FileLocation(View(withNul)), U8(""), UIEnableModeAll),
                 BadFileNameError);
}

// A new user interface's start-up messages, through a real channel whose program echoes what it
// is sent: exactly the initialisation info when nothing is on show, everything on show in its
// order otherwise, a request of another group neither sent nor given a deadline, deadlines fixed
// once, an expired message erased, a disabled channel that only fixes deadlines, the support
// files one level deep, and an unreadable support file that closes the channel.
#include "agent/ui/manager/tests/IOManFixture.h"

#include <sys/stat.h>

#include <fstream>

using namespace iomantests;
using ::testing::ElementsAre;

namespace {

// Runs a manager against the echoing program and judges it by three things: the message names that
// came back, the items posted to the main thread, and the manager's own lists. A test posts its
// items first and adds the session afterwards, so the new channel finds them already on show. The
// clock stands still unless a test moves it, so deadlines can be compared exactly while the waits
// run in real time.
class IOManInitializeTest : public IOManFixture {
protected:
    // The echoed messages after the program's ReadyForData.
    std::vector<std::string> Sent() {
        std::vector<std::string> names;
        // ReadyForData is the program's own message rather than an echo, so it would spoil the
        // exact lists the tests compare.
        for (const std::string& name : Echoed())
            if (name != "ReadyForData") names.push_back(name);
        return names;
    }

    // Passes until the echo of `name` arrived `count` times.
    bool WaitForEchoes(const std::string& name, std::size_t count) {
        // Echoes are counted over all programs since the test began. With two sessions the second
        // program's copy is therefore the one that brings the count to 2.
        return WaitFor([&] {
            manager->Pass(now);
            return EchoCount(name) >= count;
        });
    }

    static std::unique_ptr<UIActionData> Request(std::uint64_t id, const std::string& group = "") {
        auto action = std::make_unique<UIActionData>();
        action->actionId = id;
        action->title = "Action1";
        // Only the delay is given and the deadline stays unset, so a deadline seen later was fixed
        // by the manager.
        action->defaultDeadlineDelay = 3600;
        action->endUserGroup = group;
        return action;
    }

    static std::size_t CountOf(const UIDataList& items, std::uint32_t type) {
        return static_cast<std::size_t>(std::count_if(
            items.begin(), items.end(), [&](const auto& item) { return item->Type() == type; }));
    }
};

TEST_F(IOManInitializeTest, NothingOnShowGivesExactlyTheInitialisationInfo) {
    Make(Settings());
    AddSession(7);
    PassAt(now);
    ASSERT_TRUE(WaitUntilInitialized(7));
    ASSERT_TRUE(WaitForEchoes("InitializationInfo", 1));
    // The echo of the info doesn't show that nothing follows it. These passes let the manager send
    // and handle more before the exact list is compared.
    for (int i = 0; i < 20; ++i)
        manager->Pass(now);
    EXPECT_THAT(Sent(), ElementsAre("InitializationInfo"));
}

TEST_F(IOManInitializeTest, EverythingOnShowFollowsInItsOrder) {
    Make(Settings());
    auto offer = std::make_unique<UIOfferData>();
    offer->offerId = 11;
    offer->title = "Offer1";
    Post(std::move(offer));
    Post(Request(12));
    Post(std::make_unique<UIActionProgressData>(13, 1, 0, "Running: step", 0, 0, false));
    Post(std::make_unique<UIActionScriptData>(14, "sh", "echo one", "", false));
    // Quiet mode lasts 60 seconds and the session joins after 31, so it is still on, with 29
    // seconds left, when the first program is initialised.
    Post(std::make_unique<UIStartQuietModeData>(now, now + TimeInterval::Second() * 60));
    auto message = std::make_unique<UIMessageData>();
    message->messageId = 15;
    message->title = "Message1";
    Post(std::move(message));
    PassAt(now);
    // Taking the items here also empties the queue, so the counts further down cover only what the
    // initialisation posted.
    UIDataList before = TakeToMain();
    EXPECT_EQ(CountOf(before, UISetRunAtTimeData::messageType), 0u) << "no channel saw it yet";

    // The sessions are looked at again 30 seconds later.
    now = now + TimeInterval::Second() * 31;
    // The passes while waiting all use this same time, so the deadline must be exactly 3600
    // seconds after it, however long the program takes to start.
    const Instant initialised = now;
    AddSession(7);
    PassAt(now);
    ASSERT_TRUE(WaitUntilInitialized(7));
    // MessageRequest is the last of the expected sequence, so once its echo is in, the earlier
    // ones can be compared too.
    ASSERT_TRUE(WaitForEchoes("MessageRequest", 1));
    EXPECT_THAT(Sent(), ElementsAre("InitializationInfo", "OfferAvailable", "ActionRequest",
                                    "ProgressNotification", "ActionScript", "QuietModeStart",
                                    "MessageRequest"));
    const UIDataList posted = TakeToMain();
    EXPECT_EQ(CountOf(posted, UISetRunAtTimeData::messageType), 1u);
    EXPECT_EQ(CountOf(posted, UIChangeActionConstraintData::messageType), 1u);
    ASSERT_EQ(manager->Actions().size(), 1u);
    const UIActionData& kept = *manager->Actions().front();
    ASSERT_TRUE(kept.deadline.has_value());
    EXPECT_EQ(Instant(*kept.deadline), initialised + TimeInterval::Second() * 3600);
    EXPECT_EQ(kept.constraint, 217);
    EXPECT_EQ(manager->EarliestDeadline(), initialised + TimeInterval::Second() * 3600);
    // The progress shows the text after the label.
    bool found = false;
    // With the label left in, the text would be "Running: step", where a space and not ">" stands
    // before "step", so the search would fail.
    for (const std::string& document : Documents())
        if (document.find("<ProgressNotification>") != std::string::npos)
            found = document.find(">step<") != std::string::npos;
    EXPECT_TRUE(found);

    // A second program of another session: the deadline stays as it was fixed.
    AddSession(8);
    // 40 seconds is past the 30 after which sessions are looked at again. A deadline worked out
    // anew would now lie 40 seconds later than the first.
    now = now + TimeInterval::Second() * 40;
    PassAt(now);
    ASSERT_TRUE(WaitUntilInitialized(8));
    ASSERT_TRUE(WaitForEchoes("MessageRequest", 2));
    EXPECT_EQ(CountOf(TakeToMain(), UISetRunAtTimeData::messageType), 0u);
    EXPECT_EQ(Instant(*manager->Actions().front()->deadline),
              initialised + TimeInterval::Second() * 3600);
}

TEST_F(IOManInitializeTest, ARequestOfAnotherGroupIsNotSentNorGivenADeadline) {
    Make(Settings());
    // The group lookups of the fixture are empty here, so the session's user belongs to no group
    // of this name.
    Post(Request(21, "a group nobody is in"));
    PassAt(now);
    now = now + TimeInterval::Second() * 31;
    AddSession(7);
    PassAt(now);
    ASSERT_TRUE(WaitUntilInitialized(7));
    ASSERT_TRUE(WaitForEchoes("InitializationInfo", 1));
    for (int i = 0; i < 20; ++i)
        manager->Pass(now);
    EXPECT_THAT(Sent(), ElementsAre("InitializationInfo"));
    EXPECT_EQ(CountOf(TakeToMain(), UISetRunAtTimeData::messageType), 0u);
    // The request is held back but stays listed; front() relies on that.
    EXPECT_FALSE(manager->Actions().front()->deadline.has_value());
}

TEST_F(IOManInitializeTest, AnExpiredMessageIsErasedNotSent) {
    Make(Settings());
    auto message = std::make_unique<UIMessageData>();
    message->messageId = 31;
    message->title = "Message1";
    // The message runs out at 20 seconds, 11 before the session is looked at.
    message->timeout = 20;
    Post(std::move(message));
    PassAt(now);
    // Shows that the message was listed at first, so the empty list at the end means it was erased
    // and not that it never arrived.
    ASSERT_EQ(manager->Messages().size(), 1u);
    now = now + TimeInterval::Second() * 31;
    AddSession(7);
    PassAt(now);
    ASSERT_TRUE(WaitUntilInitialized(7));
    ASSERT_TRUE(WaitForEchoes("InitializationInfo", 1));
    for (int i = 0; i < 20; ++i)
        manager->Pass(now);
    EXPECT_THAT(Sent(), ElementsAre("InitializationInfo"));
    EXPECT_TRUE(manager->Messages().empty());
}

TEST_F(IOManInitializeTest, ADisabledChannelGetsNothingButFixesDeadlines) {
    IOManSettings settings = Settings();
    settings.enableModeText = "NONE";
    Make(settings);
    Post(Request(41));
    PassAt(now);
    TakeToMain();
    now = now + TimeInterval::Second() * 31;
    AddSession(7);
    PassAt(now);
    // A second pass at the same time brings the channel to state 2. No echo is waited for, because
    // none is expected.
    PassAt(now);
    IOChannel* channel = manager->FindIOChannel(7);
    ASSERT_NE(channel, nullptr);
    EXPECT_TRUE(channel->IsDisabled());
    EXPECT_EQ(channel->GetInitializationState(), 2u);
    // The request's run time is posted although the program is sent nothing.
    EXPECT_EQ(CountOf(TakeToMain(), UISetRunAtTimeData::messageType), 1u);
    ASSERT_TRUE(manager->Actions().front()->deadline.has_value());
    EXPECT_TRUE(Sent().empty());
}

TEST_F(IOManInitializeTest, SupportFilesGoOneLevelDeep) {
    // The fixture's folder is the manager's cache folder, so files written here before the channel
    // starts are its support files.
    folder.WriteFile("_brand.xlat", "Hello=Bonjour\n");
    ::mkdir(folder.Child("Extra").c_str(), 0755);
    folder.WriteFile("Extra/page.html", "<p>inner</p>");
    ::mkdir(folder.Child("Extra/Deeper").c_str(), 0755);
    folder.WriteFile("Extra/Deeper/deep.html", "too deep");
    Make(Settings());
    AddSession(7);
    PassAt(now);
    ASSERT_TRUE(WaitUntilInitialized(7));
    ASSERT_TRUE(WaitForEchoes("InitializationInfo", 1));
    std::string info;
    for (const std::string& document : Documents())
        if (document.find("<InitializationInfo>") != std::string::npos) info = document;
    EXPECT_NE(info.find("_brand.xlat"), std::string::npos) << info;
    EXPECT_NE(info.find("page.html"), std::string::npos) << info;
    EXPECT_NE(info.find("Extra"), std::string::npos) << info;
    // Extra/page.html is one level down and is included; Extra/Deeper/deep.html is two levels down
    // and is left out.
    EXPECT_EQ(info.find("deep.html"), std::string::npos) << info;
}

TEST_F(IOManInitializeTest, AnUnreadableSupportFileClosesTheChannel) {
    // A regular file of 4096 bytes that not even root may read.
    const char* unreadable = "/sys/bus/pci/rescan";
    // Skips both when the file is missing and when it can be opened, since either way the read
    // error this test needs would not occur.
    if (::access(unreadable, F_OK) != 0 || std::ifstream(unreadable).good())
        GTEST_SKIP() << "no unreadable file of the kernel's here";
    // The link gives the unreadable file the name of a support file. Taking away permissions on an
    // ordinary file would not stop a test that runs as root.
    ASSERT_EQ(::symlink(unreadable, folder.Child("_brand.xlat").c_str()), 0);
    Make(Settings());
    AddSession(7);
    PassAt(now);
    // Waits for the kill instead of for initialisation, as the channel is closed while its
    // start-up info is being put together.
    ASSERT_TRUE(WaitFor([&] {
        manager->Pass(now);
        IOChannel* channel = manager->FindIOChannel(7);
        return channel != nullptr && channel->Killed();
    }));
    // No pass runs between the wait and this lookup, so the killed channel is still the one found.
    IOChannel* channel = manager->FindIOChannel(7);
    EXPECT_EQ(channel->GetKillReason().code, IOChannelStatusCode::closePipeMessage);
    // One unreadable file holds back the whole info; no shortened one is sent.
    EXPECT_EQ(EchoCount("InitializationInfo"), 0u);
}

} // namespace

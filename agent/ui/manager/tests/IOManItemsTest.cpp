// The manager's handling of the agent's items, seen through an echoing program on one session:
// offers with their page files, action requests with their deadlines and constraint values,
// messages with their time-outs, progress state texts, the settings items, power save, the
// deadlines no live user interface enforces, the listener configuration, and items that fail.
#include "agent/net/listener/ITListener.h"
#include "agent/ui/UIListenConfig.h"
#include "agent/ui/UISettingData.h"
#include "agent/ui/manager/tests/IOManFixture.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>

namespace iomantests {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::unique_ptr<UIOfferData> Offer(std::uint64_t id, const std::string& page,
                                   const std::string& group = "") {
    auto offer = std::make_unique<UIOfferData>();
    offer->offerId = id;
    offer->title = "Offer1";
    offer->description = page;
    offer->endUserGroup = group;
    offer->announce = true;
    offer->actionState = "Label: before";
    return offer;
}

class IOManItemsTest : public IOManFixture {
protected:
    // A manager with one initialised channel whose program echoes what it is sent.
    void MakeWithChannel(IOManSettings settings) {
        Make(settings);
        AddSession(7);
        PassAt(now);
        ASSERT_TRUE(WaitUntilInitialized(7));
        TakeToMain();
        TakeLogLines();
    }
    void MakeWithChannel() { MakeWithChannel(Settings()); }

    // Posts the items and then a marker (a download start of `marker`), and passes until the
    // marker came back: everything sent before it has come back too.
    void PostAndSettle(std::vector<std::unique_ptr<UIData>> items, std::uint64_t marker = 999) {
        for (auto& item : items)
            Post(std::move(item));
        Post(std::make_unique<UIStartingDownload>(marker));
        const std::size_t before = EchoCount("StartingDownload");
        ASSERT_TRUE(WaitFor([&] {
            manager->Pass(now);
            return EchoCount("StartingDownload") > before;
        }));
    }

    // The echoed messages other than the markers and the channel's start-up message.
    std::vector<std::string> Sent() {
        std::vector<std::string> names;
        for (const std::string& name : Echoed())
            if (name != "StartingDownload" && name != "ReadyForData" &&
                name != "InitializationInfo")
                names.push_back(name);
        return names;
    }

    std::string LastDocumentWith(const std::string& name) {
        const std::vector<std::string> documents = Documents();
        for (auto at = documents.rbegin(); at != documents.rend(); ++at)
            if (at->find("<" + name + ">") != std::string::npos) return *at;
        return std::string();
    }
};

TEST_F(IOManItemsTest, ItemsOnlyTravellingAwayAreDeletedAndNothingIsSent) {
    MakeWithChannel();
    std::vector<std::unique_ptr<UIData>> items;
    items.push_back(std::make_unique<UIRemindTimeData>(TimeObject()));
    items.push_back(std::make_unique<UIActionRetryData>(5, "someone"));
    struct Unknown : UIData {
        std::uint32_t Type() const override { return 99; }
    };
    items.push_back(std::make_unique<Unknown>());
    PostAndSettle(std::move(items));
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(TakeToMain().empty());
    EXPECT_TRUE(TakeLogLines().empty());
}

TEST_F(IOManItemsTest, AnOfferWritesItsPageAndIsAnnouncedToItsUsers) {
    MakeWithChannel();
    std::vector<std::unique_ptr<UIData>> items;
    items.push_back(Offer(41, "<p>Content1</p>"));
    items.push_back(Offer(42, ""));
    items.push_back(Offer(43, "x", "l:staff"));
    PostAndSettle(std::move(items));
    EXPECT_EQ(ReadFile(folder.Path() + "/d_offer41.html"), "<p>Content1</p>");
    struct stat info {};
    ASSERT_EQ(::stat((folder.Path() + "/d_offer42.html").c_str(), &info), 0);
    EXPECT_EQ(info.st_size, 0);
    // The stored offers keep no page text; the one for a group no one here is in is kept too.
    ASSERT_EQ(manager->Offers().size(), 3u);
    for (const auto& offer : manager->Offers())
        EXPECT_TRUE(offer->description.empty());
    EXPECT_THAT(Sent(), ElementsAre("OfferAvailable", "OfferAvailable"));
    // New for the user: announced, and recorded in the action history as seen.
    const std::string notice = LastDocumentWith("OfferAvailable");
    EXPECT_THAT(notice, HasSubstr("<ID>42</ID>"));
    EXPECT_THAT(notice, HasSubstr("<Announce>true</Announce>"));
    EXPECT_THAT(notice, HasSubstr("<PostActionBehavior>None</PostActionBehavior>"));

    // Announced again, it is no longer new for that user.
    PostAndSettle([] {
        std::vector<std::unique_ptr<UIData>> again;
        again.push_back(Offer(42, ""));
        return again;
    }());
    EXPECT_THAT(LastDocumentWith("OfferAvailable"), HasSubstr("<Announce>false</Announce>"));
}

TEST_F(IOManItemsTest, AnOfferWhosePageCannotBeWrittenIsStillSent) {
    MakeWithChannel();
    // A folder where the page file belongs.
    ASSERT_EQ(::mkdir((folder.Path() + "/d_offer5.html").c_str(), 0755), 0);
    std::vector<std::unique_ptr<UIData>> items;
    items.push_back(Offer(5, "<p>Content1</p>"));
    items.push_back(Offer(6, "<p>Content2</p>"));
    PostAndSettle(std::move(items));
    EXPECT_THAT(Sent(), ElementsAre("OfferAvailable", "OfferAvailable"));
    EXPECT_EQ(manager->Offers().size(), 2u);
    EXPECT_EQ(ReadFile(folder.Path() + "/d_offer6.html"), "<p>Content2</p>");
    const std::vector<std::string> lines = TakeLogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], HasSubstr("The page of offer 5 could not be written"));
}

TEST_F(IOManItemsTest, AnActionWithoutDeadlineGetsOneWhenSent) {
    MakeWithChannel();
    auto action = std::make_unique<UIActionData>();
    action->actionId = 12;
    action->title = "Action1";
    std::vector<std::unique_ptr<UIData>> items;
    items.push_back(std::move(action));
    PostAndSettle(std::move(items));
    EXPECT_THAT(Sent(), ElementsAre("ActionRequest"));
    const UIDataList back = TakeToMain();
    ASSERT_THAT(Types(back), ElementsAre(10u, 35u));
    const auto& runAt = dynamic_cast<const UISetRunAtTimeData&>(*back[0]);
    EXPECT_EQ(runAt.actionId, 12u);
    EXPECT_EQ(Instant(runAt.runAt), now);
    EXPECT_EQ(dynamic_cast<const UIChangeActionConstraintData&>(*back[1]).constraint, 217);
    ASSERT_EQ(manager->Actions().size(), 1u);
    EXPECT_EQ(manager->Actions().front()->constraint, 217);
}

TEST_F(IOManItemsTest, AnActionNoOneSeesIsKeptWithConstraintFour) {
    Make(Settings());
    auto action = std::make_unique<UIActionData>();
    action->actionId = 12;
    Post(std::move(action));
    PassAt(now);
    const UIDataList back = TakeToMain();
    ASSERT_THAT(Types(back), ElementsAre(35u));
    EXPECT_EQ(dynamic_cast<const UIChangeActionConstraintData&>(*back[0]).constraint, 4);
    EXPECT_EQ(manager->Actions().size(), 1u);
}

TEST_F(IOManItemsTest, AUIRequiredActionWithoutUsersGoesBackWithItsOutcome) {
    Make(Settings());
    for (const std::uint32_t command : {0u, 28u}) {
        auto action = std::make_unique<UIActionData>();
        action->actionId = 12;
        action->uiRequired = true;
        action->postActionCommand = command;
        Post(std::move(action));
        PassAt(now);
        UIDataList back = TakeToMain();
        ASSERT_THAT(Types(back), ElementsAre(1u));
        std::unique_ptr<UIActionData> returned;
        DynamicCast(back.front(), returned);
        EXPECT_EQ(returned->firstOutcome, command != 0) << command;
        EXPECT_EQ(returned->secondOutcome, command == 0) << command;
    }
    EXPECT_TRUE(manager->Actions().empty());
}

TEST_F(IOManItemsTest, APresenceQueryIsAnsweredByAnInitialisedChannel) {
    Make(Settings());
    auto query = std::make_unique<UIActionData>();
    query->actionId = 3;
    query->presenceQuery = true;
    Post(std::move(query));
    PassAt(now);
    // Nobody there yet: kept with constraint 4.
    ASSERT_THAT(Types(TakeToMain()), ElementsAre(35u));
    AddSession(7);
    PassAt(now + TimeInterval::Second() * 31);
    ASSERT_TRUE(WaitUntilInitialized(7));
    UIDataList back = TakeToMain();
    ASSERT_FALSE(back.empty());
    EXPECT_EQ(back.back()->Type(), 1u);
    EXPECT_TRUE(dynamic_cast<const UIActionData&>(*back.back()).firstOutcome);
    EXPECT_TRUE(manager->Actions().empty());
}

TEST_F(IOManItemsTest, MessagesWithAndWithoutTimeOut) {
    MakeWithChannel();
    std::vector<std::unique_ptr<UIData>> items;
    for (const std::uint32_t timeout : {0u, 30u}) {
        auto message = std::make_unique<UIMessageData>();
        message->messageId = 100 + timeout;
        message->title = "Message1";
        message->timeout = timeout;
        items.push_back(std::move(message));
    }
    PostAndSettle(std::move(items));
    EXPECT_THAT(Sent(), ElementsAre("MessageRequest", "MessageRequest"));
    const std::vector<std::string> documents = Documents();
    std::size_t withTimeout = 0;
    for (const std::string& document : documents)
        if (document.find("<MessageRequest>") != std::string::npos)
            withTimeout += document.find("<Timeout>") != std::string::npos;
    EXPECT_EQ(withTimeout, 1u);
    const auto& kept = manager->Messages();
    ASSERT_EQ(kept.size(), 2u);
    const TimeInterval second = TimeInterval::Second();
    EXPECT_FALSE(kept.at(100).Expired(now + second * 1000000));
    EXPECT_FALSE(kept.at(130).Expired(now + second * 29));
    EXPECT_TRUE(kept.at(130).Expired(now + second * 30));

    // Taken off: the user interfaces are told, and it is no longer kept.
    PostAndSettle([] {
        std::vector<std::unique_ptr<UIData>> remove;
        remove.push_back(std::make_unique<UIRemoveMessageData>(130));
        return remove;
    }());
    EXPECT_EQ(manager->Messages().count(130), 0u);
    EXPECT_THAT(LastDocumentWith("RemoveRequest"), HasSubstr("<RemoveType>Message</RemoveType>"));
}

TEST(IOManActionState, TheShownPartOfAStateText) {
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"Label: rest", "rest"},
        {"Label:rest", "rest"},
        {"Label:  two", " two"},
        {"no colon", ""},
        {":x", "x"},
        {"a: b: c", "b: c"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IOMan::DisplayedActionState(c.text), c.shown) << c.text;
}

TEST_F(IOManItemsTest, ProgressShowsTheStateAndTheOfferKeepsIt) {
    MakeWithChannel();
    std::vector<std::unique_ptr<UIData>> items;
    items.push_back(Offer(8, ""));
    items.push_back(std::make_unique<UIActionProgressData>(8, 1, 0, "Label: rest", 10, 0, true));
    PostAndSettle(std::move(items));
    EXPECT_EQ(manager->Offers().front()->actionState, "rest");
    std::string progress = LastDocumentWith("ProgressNotification");
    EXPECT_THAT(progress, HasSubstr("<ActionStateString>rest</ActionStateString>"));
    // No download known: no counts.
    EXPECT_THAT(progress, Not(HasSubstr("<BytesDownloaded>")));

    // A text beginning with ":" is kept whole for the offer and shown without it.
    items.clear();
    items.push_back(std::make_unique<UIActionProgressData>(8, 1, 0, ":x", 5, 20, true));
    PostAndSettle(std::move(items), 998);
    EXPECT_EQ(manager->Offers().front()->actionState, ":x");
    progress = LastDocumentWith("ProgressNotification");
    EXPECT_THAT(progress, HasSubstr("<ActionStateString>x</ActionStateString>"));
    EXPECT_THAT(progress, HasSubstr("<BytesDownloaded>5</BytesDownloaded>"));
    EXPECT_THAT(progress, HasSubstr("<BytesToDownload>20</BytesToDownload>"));
    // One progress entry per action, updated in place.
    ASSERT_EQ(manager->Progress().size(), 1u);
    EXPECT_EQ(manager->Progress().front()->result, ":x");

    // No colon: the offer's text becomes empty; an empty text leaves it alone.
    items.clear();
    items.push_back(std::make_unique<UIActionProgressData>(8, 1, 0, "no colon", 0, 0, true));
    PostAndSettle(std::move(items), 997);
    EXPECT_EQ(manager->Offers().front()->actionState, "");
    items.clear();
    auto message = std::make_unique<UIMessageData>();
    message->messageId = 8;
    message->actionState = "";
    manager->Offers().front()->actionState = "kept";
    items.push_back(std::move(message));
    PostAndSettle(std::move(items), 996);
    EXPECT_EQ(manager->Offers().front()->actionState, "kept");

    // Withdrawn with everything: offer, progress and page go.
    items.clear();
    items.push_back(std::make_unique<UIRemoveAllData>(8));
    PostAndSettle(std::move(items), 995);
    EXPECT_TRUE(manager->Offers().empty());
    EXPECT_TRUE(manager->Progress().empty());
    struct stat info {};
    EXPECT_NE(::stat((folder.Path() + "/d_offer8.html").c_str(), &info), 0);
}

TEST_F(IOManItemsTest, TheMainDialogAndTheStoredSettings) {
    struct Case {
        std::uint32_t trayMode;
        std::vector<std::string> sent;
    };
    for (const Case& c :
         {Case{1, {"MainDialogEnable", "TrayModeMessage"}}, Case{2, {"MainDialogEnable"}}}) {
        IOManSettings settings = Settings();
        settings.initialSettings.trayMode = c.trayMode;
        MakeWithChannel(settings);
        const std::size_t before = Sent().size();
        std::vector<std::unique_ptr<UIData>> items;
        items.push_back(std::make_unique<UIMainDialogEnable>(true));
        PostAndSettle(std::move(items));
        const std::vector<std::string> sent = Sent();
        EXPECT_EQ(std::vector<std::string>(sent.begin() + static_cast<long>(before), sent.end()),
                  c.sent)
            << c.trayMode;
        EXPECT_TRUE(manager->UISettings().hasMainDialog);
        const pid_t child = manager->Channels().front()->ChildProcessID();
        manager->Channels().front()->Kill(IOChannelStatus{});
        manager.reset();
        EndProcess(child);
        sessions.sessions.clear();
    }
}

TEST_F(IOManItemsTest, SettingItemsStoreWhatLaterProgramsAreSent) {
    MakeWithChannel();
    const InitialUISettings before = manager->UISettings();
    std::vector<std::unique_ptr<UIData>> items;
    items.push_back(std::make_unique<UIPowerHistoryEnable>(true));
    items.push_back(std::make_unique<UIActionRunningTray>(true));
    items.push_back(std::make_unique<UIActionRunningTopmost>(true));
    PostAndSettle(std::move(items));
    EXPECT_THAT(Sent(),
                ElementsAre("PowerHistoryEnable", "ActionRunningTray", "ActionRunningTopmost"));
    EXPECT_EQ(manager->UISettings().useActivityTracking, before.useActivityTracking);
    EXPECT_EQ(manager->UISettings().actionRunningTray, before.actionRunningTray);
    EXPECT_EQ(manager->UISettings().topmostRunningMessage, before.topmostRunningMessage);

    items.clear();
    items.push_back(
        std::make_unique<UIUpdatePowerHistoryIdleThreshold>(TimeInterval::Second() * 9));
    items.push_back(std::make_unique<UITrayModeMessage>(3));
    items.push_back(std::make_unique<UIBalloonModeMessage>(0));
    PostAndSettle(std::move(items), 998);
    EXPECT_EQ(manager->UISettings().idleThreshold, TimeInterval::Second() * 9);
    EXPECT_EQ(manager->UISettings().trayMode, 3u);
    EXPECT_EQ(manager->UISettings().balloonMode, 0u);
}

TEST_F(IOManItemsTest, PowerSaveSetsThePause) {
    MakeWithChannel();
    EXPECT_EQ(manager->SleepMilliseconds(), 100u);
    const struct {
        std::unique_ptr<UIData> (*make)();
        std::uint32_t state;
        std::uint32_t pause;
    } steps[] = {
        {[]() -> std::unique_ptr<UIData> {
             return std::make_unique<UIStartDeepPowerSaveModeData>();
         },
         2, 1000},
        {[]() -> std::unique_ptr<UIData> {
             return std::make_unique<UIStartNormalPowerSaveModeData>();
         },
         0, 100},
        {[]() -> std::unique_ptr<UIData> {
             return std::make_unique<UIStartLightPowerSaveModeData>();
         },
         1, 1000},
        {[]() -> std::unique_ptr<UIData> {
             return std::make_unique<UIStartNormalPowerSaveModeData>();
         },
         0, 100},
    };
    std::uint64_t marker = 900;
    for (const auto& step : steps) {
        std::vector<std::unique_ptr<UIData>> items;
        items.push_back(step.make());
        PostAndSettle(std::move(items), ++marker);
        EXPECT_EQ(manager->GetPowerSaveState(), step.state);
        EXPECT_EQ(manager->SleepMilliseconds(), step.pause);
    }
    EXPECT_THAT(Sent(), ElementsAre("PowerSaveModeStart", "PowerSaveModeEnd", "PowerSaveModeStart",
                                    "PowerSaveModeEnd"));
}

TEST_F(IOManItemsTest, ADeadlineNoLiveProgramShowsIsEnforced) {
    IOManSettings settings = Settings();
    settings.enableModeText = "none";
    Make(settings);
    AddSession(7);
    PassAt(now);
    PassAt(now);
    ASSERT_EQ(manager->Channels().front()->GetInitializationState(), 2u);
    TakeToMain();
    auto action = std::make_unique<UIActionData>();
    action->actionId = 12;
    action->hasDeadline = true;
    action->deadlineWord = 1;
    const Instant deadline = now + TimeInterval::Second() * 60;
    action->deadline = TimeObject(deadline, TimeZone());
    Post(std::move(action));
    PassAt(now);
    // Kept (a disabled channel is there), not yet due.
    ASSERT_EQ(manager->Actions().size(), 1u);
    TakeToMain();
    PassAt(deadline - TimeInterval::Second());
    EXPECT_EQ(manager->Actions().size(), 1u);
    PassAt(deadline + TimeInterval::Second());
    EXPECT_TRUE(manager->Actions().empty());
    const UIDataList back = TakeToMain();
    ASSERT_THAT(Types(back), ElementsAre(1u));
    EXPECT_TRUE(dynamic_cast<const UIActionData&>(*back[0]).secondOutcome);
}

TEST_F(IOManItemsTest, AListenConfigurationOpensAndClosesTheListener) {
    Make(Settings());
    UIListenConfigData config;
    config.listen = true;
    config.port = 0;
    Post(std::make_unique<UIListenConfigMessage>(config));
    PassAt(now);
    EXPECT_FALSE(manager->Listener().Sockets().empty());
    config.listen = false;
    Post(std::make_unique<UIListenConfigMessage>(config));
    PassAt(now);
    EXPECT_TRUE(manager->Listener().Sockets().empty());
    EXPECT_TRUE(TakeToMain().empty());
}

} // namespace
} // namespace iomantests

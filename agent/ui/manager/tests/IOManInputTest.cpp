// The users' answers, through a real channel: a document put on the channel comes back from the
// echoing program and is handled as the program's own. Messages of one document in order, a
// second acceptance that ends the document, a cancelled request handed back with only its answer
// flag, the restart flag for restart requests only, the window flag over two programs, history
// ranges in documents of 100, the child user interface's activity, and documents that cannot be
// read.
#include "agent/ui/manager/tests/IOManFixture.h"

#include "agent/ui/messages/UIToClientMessages.h"

using namespace iomantests;
using ::testing::ElementsAre;

namespace {

class IOManInputTest : public IOManFixture {
protected:
    virtual IOManSettings TestSettings() { return Settings(); }

    void SetUp() override {
        Make(TestSettings());
        AddSession(7);
        PassAt(now);
        ASSERT_TRUE(WaitUntilInitialized(7));
        ASSERT_TRUE(WaitForEcho("InitializationInfo"));
        TakeToMain();
    }

    // The document of `messages`, as a program writes it.
    template <class... M>
    static std::string Document(const M&... messages) {
        return UTF8ToStd(UIDocumentsDetail::WriteDocument(cUIToClientRoot, [&](XMLWriter& writer) {
                             (UIDocumentsDetail::WriteMessageElement(writer, messages), ...);
                         }).Ref());
    }

    // `document` sent as from the program of session `id`, then passes until it came back and
    // was handled.
    void Say(const std::string& document, std::uint32_t id = 7) {
        IOChannel* channel = manager->FindIOChannel(id);
        ASSERT_NE(channel, nullptr);
        const auto copies = [&] {
            const std::vector<std::string> all = Documents();
            return std::count(all.begin(), all.end(), document);
        };
        const auto before = copies();
        channel->OutgoingQueue().WriteMessage(
            UIMessage(id, CopiedUString<UTF8>(StdToUTF8Ref(document))));
        ASSERT_TRUE(WaitFor([&] {
            manager->Pass(now);
            return copies() > before;
        }));
    }

    void AddOffer(std::uint64_t id) {
        auto offer = std::make_unique<UIOfferData>();
        offer->offerId = id;
        offer->title = "Offer1";
        Post(std::move(offer));
        ASSERT_TRUE(WaitFor([&] {
            manager->Pass(now);
            return EchoCount("OfferAvailable") > 0;
        }));
        TakeToMain();
    }

    void AddRequest(std::uint64_t id, std::uint32_t postActionCommand = 0) {
        auto action = std::make_unique<UIActionData>();
        action->actionId = id;
        action->title = "Action1";
        action->defaultDeadlineDelay = 3600;
        action->postActionCommand = postActionCommand;
        Post(std::move(action));
        manager->Pass(now);
        ASSERT_EQ(manager->Actions().size(), 1u);
        TakeToMain();
    }

    static ActionTaken Answer(std::uint64_t id, bool offer, bool cancel,
                              const char* originator = nullptr) {
        ActionTaken taken;
        taken.id = id;
        taken.isOffer = offer;
        taken.isCancel = cancel;
        if (originator != nullptr) taken.originator = CopiedUString<UTF8>(StdToUTF8Ref(originator));
        return taken;
    }
};

TEST_F(IOManInputTest, MessagesOfOneDocumentAreHandledInOrder) {
    AddRequest(51);
    RemindInterval remind;
    remind.timeInterval = TimeInterval::Second() * 600;
    Say(Document(remind, Answer(51, false, false)));
    const UIDataList items = TakeToMain();
    ASSERT_THAT(Types(items), ElementsAre(UIRemindIntervalData::messageType, 1u));
    EXPECT_EQ(manager->UISettings().remindInterval, TimeInterval::Second() * 600);
    const auto& action = static_cast<const UIActionData&>(*items[1]);
    EXPECT_TRUE(action.firstOutcome);
    EXPECT_FALSE(action.answer);
    EXPECT_EQ(action.userName, CurrentUser());
    EXPECT_TRUE(manager->Actions().empty());

    // A second answer finds nothing.
    Say(Document(Answer(51, false, true)));
    EXPECT_TRUE(TakeToMain().empty());
}

// With the new offer mode, an answered offer stays listed and a copy goes to the main thread.
class IOManInputNewOffersTest : public IOManInputTest {
protected:
    IOManSettings TestSettings() override {
        IOManSettings settings = Settings();
        settings.initialSettings.vupv3Enable = true;
        return settings;
    }
};

TEST_F(IOManInputNewOffersTest, ASecondAcceptanceOfAnOfferEndsTheDocument) {
    AddOffer(61);
    Say(Document(Answer(61, true, false, "ChildUI")));
    UIDataList items = TakeToMain();
    ASSERT_THAT(Types(items), ElementsAre(UIOfferData::messageType));
    const auto& offer = static_cast<const UIOfferData&>(*items[0]);
    EXPECT_TRUE(offer.taken);
    EXPECT_TRUE(offer.beenAccepted);
    EXPECT_EQ(offer.fromChildUI, 1);
    EXPECT_EQ(offer.userName, CurrentUser());
    ASSERT_EQ(manager->Offers().size(), 1u) << "the offer stays listed";
    EXPECT_TRUE(toControl.GetChildUIActiveOneShot());

    RemindTime later;
    later.timeObject = TimeObject(now, TimeZone());
    Say(Document(Answer(61, true, false), later));
    EXPECT_TRUE(TakeToMain().empty()) << "neither the acceptance nor the reminder";
}

TEST_F(IOManInputTest, AnOfferAnswerWithoutTheNewOfferModeHandsTheOfferOver) {
    AddOffer(62);
    Say(Document(Answer(62, true, false, "ClientUI")));
    ASSERT_THAT(Types(TakeToMain()), ElementsAre(UIOfferData::messageType));
    EXPECT_TRUE(manager->Offers().empty());
    EXPECT_FALSE(toControl.GetChildUIActiveOneShot());
}

TEST_F(IOManInputTest, ACancelledRequestIsHandedBackWithOnlyItsAnswerFlag) {
    AddRequest(71);
    Say(Document(Answer(71, false, true)));
    const UIDataList items = TakeToMain();
    ASSERT_THAT(Types(items), ElementsAre(1u));
    const auto& action = static_cast<const UIActionData&>(*items[0]);
    EXPECT_TRUE(action.answer);
    EXPECT_FALSE(action.firstOutcome);
    EXPECT_FALSE(action.secondOutcome);
    EXPECT_TRUE(manager->Actions().empty());
}

TEST_F(IOManInputTest, OnlyAcceptingARestartSetsTheRestartFlag) {
    for (const auto& [command, restart] : {std::pair{28u, true}, std::pair{29u, false}}) {
        SCOPED_TRACE(command);
        toControl.SetRestartCommand(false);
        AddRequest(80 + command, command);
        Say(Document(Answer(80 + command, false, false)));
        EXPECT_EQ(toControl.HasRestartCommand(), restart);
        TakeToMain();
    }
}

TEST_F(IOManInputTest, TheWindowFlagHoldsWhileAnyProgramShowsItsWindow) {
    AddSession(8);
    now = now + TimeInterval::Second() * 31;
    PassAt(now);
    ASSERT_TRUE(WaitUntilInitialized(8));
    ClientUIVisibility shown;
    shown.visible = true;
    ClientUIVisibility hidden;
    hidden.visible = false;
    Say(Document(shown), 7);
    Say(Document(shown), 8);
    EXPECT_TRUE(manager->ExistsMDVisible());
    Say(Document(hidden), 7);
    EXPECT_TRUE(manager->ExistsMDVisible()) << "the other program still shows its window";
    Say(Document(hidden), 8);
    EXPECT_FALSE(manager->ExistsMDVisible());
}

TEST_F(IOManInputTest, AHistoryRangeIsAnsweredInDocumentsOfAHundred) {
    struct : ActionHistoryLogger {
        void Log(std::string_view) override {}
    } quiet;
    ActionHistoryIO history(FileLocation(StdToUTF8Ref(folder.Path() + "/ActionHistory.db")), quiet);
    const Instant issued = now - TimeInterval::Second() * 10;
    for (std::uint64_t id = 1; id <= 250; ++id) {
        history.CreatePerActionData(id, "Issuer1", issued, "Action1", "", "", "", true, false,
                                    false, false, "");
        history.UpdatePerActionInstantiationState(id, 1, 1, issued, 0, "Running: step");
    }
    const std::size_t before = Documents().size();
    RequestHistoryRange range;
    range.rangeStart = TimeObject(Instant(0), TimeZone());
    range.rangeEnd = TimeObject(now, TimeZone());
    IOChannel* channel = manager->FindIOChannel(7);
    channel->OutgoingQueue().WriteMessage(
        UIMessage(7, CopiedUString<UTF8>(StdToUTF8Ref(Document(range)))));
    ASSERT_TRUE(WaitFor([&] {
        manager->Pass(now);
        return Documents().size() >= before + 4;
    }));
    std::vector<std::size_t> sizes;
    const std::vector<std::string> documents = Documents();
    for (std::size_t i = before + 1; i < documents.size(); ++i)
        sizes.push_back(MessageNames(StdToUTF8Ref(documents[i])).size());
    EXPECT_THAT(sizes, ElementsAre(100u, 100u, 50u));
}

TEST_F(IOManInputTest, DocumentsThatCannotBeReadEndOnlyThemselves) {
    // (An empty document cannot travel this way: on the channel it is the close message.)
    TakeLogLines();
    TakeToMain();
    // A field that cannot be read ends the document; what came before it keeps its effect.
    Say("<UIToClient><UILogMessage><Message>before</Message></UILogMessage>"
        "<ActionTaken><ID>not a number</ID></ActionTaken>"
        "<UILogMessage><Message>after</Message></UILogMessage></UIToClient>");
    EXPECT_THAT(TakeLogLines(), ElementsAre("before"));
    Say("<UIToClient><RemindInterval");
    EXPECT_TRUE(TakeToMain().empty());
    UILogMessage log;
    log.message = CopiedUString<UTF8>(StdToUTF8Ref("a line"));
    Say("<UIToClient><Unknown/>" + Document(log).substr(Document(log).find("<UILogMessage>")));
    EXPECT_THAT(TakeLogLines(), ElementsAre("a line"));
}

TEST_F(IOManInputTest, ActivityWithoutFieldsAndAChildUIRequestForProgress) {
    Say("<UIToClient><ActivityTracking></ActivityTracking></UIToClient>");
    const UIDataList items = TakeToMain();
    ASSERT_THAT(Types(items), ElementsAre(UIActivityTracking::messageType));
    const auto& activity = static_cast<const UIActivityTracking&>(*items[0]);
    EXPECT_EQ(activity.time, TimeInterval());
    EXPECT_EQ(activity.event, 101u);
    EXPECT_EQ(activity.sessionId, 7u);

    ActionProgressRequest request;
    request.id = 5;
    request.originator = CopiedUString<UTF8>(StdToUTF8Ref("ChildUI"));
    Say(Document(request));
    EXPECT_TRUE(toControl.GetChildUIActiveOneShot());
    ASSERT_TRUE(WaitForEcho("ActionProgress"));
}

} // namespace

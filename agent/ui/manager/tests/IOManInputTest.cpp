// The users' answers, through a real channel: a document put on the channel comes back from the
// echoing program and is handled as the program's own. Messages of one document in order, a
// second acceptance that ends the document, a cancelled request handed back with only its answer
// flag, the restart flag for restart requests only, the window flag over two programs, history
// ranges in documents of 100, the child user interface's activity, download estimates, and
// documents that cannot be read.
#include "agent/ui/manager/tests/IOManFixture.h"

#include "agent/ui/manager/UILogLineBudget.h"

#include "agent/ui/messages/ClientToUIMessages.h"
#include "agent/ui/messages/UIToClientMessages.h"

#include <map>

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
    // A document is read whole before it is handled: one of more elements than any message
    // needs, which would make the agent hold a tree many times the frame's size, is not read.
    for (const std::size_t elements : {cMaxUIDocumentElements, cMaxUIDocumentElements + 1}) {
        std::string fillers;
        // The root, the log message and its text are three.
        for (std::size_t i = 3; i < elements; ++i)
            fillers += "<a/>";
        Say("<UIToClient><UILogMessage><Message>many</Message></UILogMessage>" + fillers +
            "</UIToClient>");
        if (elements == cMaxUIDocumentElements)
            EXPECT_THAT(TakeLogLines(), ElementsAre("many"));
        else
            EXPECT_TRUE(TakeLogLines().empty());
    }
}

// What a program's messages hand the main thread waits until the main thread takes it, which a
// long pass of the main loop puts off: only so much waits, the rest is dropped and counted in one
// line a minute, and the text an error report carries is cut to a bounded length.
TEST_F(IOManInputTest, WhatProgramsHandTheMainThreadIsBounded) {
    TakeLogLines();
    std::string many = "<UIToClient>";
    for (int i = 0; i < 1000; ++i)
        many += "<ActivityTracking></ActivityTracking>";
    many += "</UIToClient>";
    Say(many);
    Say(many + " ");
    const std::string dropped =
        "Messages of user-interface programs dropped, the agent has not taken them: ";
    EXPECT_THAT(TakeLogLines(), ElementsAre(dropped + "1"));
    now += TimeInterval::Second() * 61;
    Say("<UIToClient><ActivityTracking></ActivityTracking></UIToClient>");
    EXPECT_THAT(TakeLogLines(), ElementsAre(dropped + std::to_string(2001 - 1000 - 1)));
    UIDataList items = TakeToMain();
    EXPECT_EQ(items.size(), IOMan::cProgramItemsBound);

    ClientUIErrorMessage error;
    error.errorCode = 1;
    error.debugString = CopiedUString<UTF8>(StdToUTF8Ref(std::string(100000, 'e')));
    Say(Document(error));
    items = TakeToMain();
    ASSERT_THAT(Types(items), ElementsAre(UIErrorMessageData::messageType));
    const std::string& text = static_cast<const UIErrorMessageData&>(*items[0]).text;
    EXPECT_EQ(text.size(), IOMan::cProgramTextBytes);
    EXPECT_EQ(text.find_first_not_of('e'), std::string::npos);
}

// A program's log line is one line for the agent's log, and only so many a minute are passed
// on, debug lines among them; the first one over is replaced by one notice.
TEST_F(IOManInputTest, LogLinesAreOneLineEachAndBoundedPerMinute) {
    TakeLogLines();
    const auto line = [](const std::string& text, bool debug = false) {
        UILogMessage log;
        log.message = CopiedUString<UTF8>(StdToUTF8Ref(text));
        log.isDebug = debug;
        return log;
    };
    Say(Document(line("x\nAt 01:02:03 +0000 - \n   Client shutdown (forged)"),
                 line(std::string(100000, 'l'), true)));
    std::vector<std::string> lines = TakeLogLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "x\\nAt 01:02:03 +0000 - \\n   Client shutdown (forged)");
    EXPECT_LT(lines[1].size(), 10000u);
    EXPECT_NE(lines[1].find(" ... (cut from 100000 bytes)"), std::string::npos);

    for (std::uint32_t i = 2; i < cUILogLinesPerMinute + 10; ++i)
        Say(Document(line("line " + std::to_string(i), i % 2 == 0)));
    lines = TakeLogLines();
    ASSERT_EQ(lines.size(), cUILogLinesPerMinute - 2 + 1);
    EXPECT_EQ(lines[lines.size() - 2], "line " + std::to_string(cUILogLinesPerMinute - 1));
    EXPECT_NE(lines.back().find("Log lines from user interfaces are dropped"), std::string::npos)
        << lines.back();

    // A minute later lines pass again.
    now += TimeInterval::Minute();
    Say(Document(line("a minute later")));
    EXPECT_THAT(TakeLogLines(), ElementsAre("a minute later"));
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

// The download manager's estimates by action id; an id it does not know reads as nothing known.
class EstimatesDouble final : public IOManDownloadEstimates {
public:
    IOManTransferEstimate TransferProgressEstimate(std::uint64_t actionId) override {
        asked.push_back(actionId);
        const auto at = known.find(actionId);
        return at != known.end() ? at->second : IOManTransferEstimate();
    }
    std::map<std::uint64_t, IOManTransferEstimate> known;
    std::vector<std::uint64_t> asked;
};

// The last `DownloadProgress` the program was sent, read back.
DownloadProgress LastDownloadProgress(const std::vector<std::string>& documents,
                                      std::string& text) {
    for (auto at = documents.rbegin(); at != documents.rend(); ++at) {
        if (at->find("<DownloadProgress>") == std::string::npos) continue;
        text = *at;
        const std::unique_ptr<XMLElement> root =
            SimpleXML::ParseXMLToTree(CopiedUString<UTF8>(StdToUTF8Ref(*at)).Ref());
        for (const XMLElement& child : root->Children())
            if (UTF8ToStd(child.GetName()) == DownloadProgress::xmlTag)
                return ReadMessageElement<DownloadProgress>(child);
    }
    ADD_FAILURE() << "no DownloadProgress was sent";
    return {};
}

TEST_F(IOManInputTest, ADownloadRequestIsAnsweredWithTheDownloadManagersEstimate) {
    EstimatesDouble estimates;
    estimates.known[5] = IOManTransferEstimate{1000, 234, 5000, true};
    estimates.known[4294967297ull] = IOManTransferEstimate{1ull << 40, 1, 0, false};
    struct Case {
        std::uint64_t id;
        bool installed;
        bool totalIsValid;
        std::uint64_t totalBytes;
        std::uint64_t collectedBytes;
    };
    const Case cases[] = {
        {5, true, true, 5000, 1234},                       // collected: done plus current
        {4294967297ull, true, false, 0, (1ull << 40) + 1}, // 64-bit id and counts
        {6, true, false, 0, 0},                            // unknown to the download manager
        {5, false, false, 0, 0},                           // no download manager installed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        InstallIOManDownloadEstimates(c.installed ? &estimates : nullptr);
        estimates.asked.clear();
        DownloadProgressRequest request;
        request.id = c.id;
        const std::size_t before = EchoCount("DownloadProgress");
        Say(Document(request));
        ASSERT_TRUE(WaitFor([&] {
            manager->Pass(now);
            return EchoCount("DownloadProgress") > before;
        }));
        InstallIOManDownloadEstimates(nullptr);
        std::string text;
        const DownloadProgress answer = LastDownloadProgress(Documents(), text);
        EXPECT_EQ(answer.id, c.id);
        EXPECT_EQ(answer.totalIsValid, c.totalIsValid);
        EXPECT_EQ(answer.totalBytes, c.totalBytes);
        EXPECT_EQ(answer.collectedBytes, c.collectedBytes);
        if (c.installed) {
            EXPECT_THAT(estimates.asked, ElementsAre(c.id));
        }
    }
    // The answer to the first, whole.
    std::string text;
    for (const std::string& document : Documents())
        if (document.find("<DownloadProgress>") != std::string::npos) {
            text = document;
            break;
        }
    EXPECT_EQ(text,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ClientToUI>\n\t<DownloadProgress>\n"
              "\t\t<ID>5</ID>\n\t\t<TotalIsValid>true</TotalIsValid>\n"
              "\t\t<TotalBytes>5000</TotalBytes>\n\t\t<CollectedBytes>1234</CollectedBytes>\n"
              "\t</DownloadProgress>\n</ClientToUI>");
}

TEST_F(IOManInputTest, AChildUIDownloadRequestDoesNotMarkTheChildUIActive) {
    DownloadProgressRequest request;
    request.id = 5;
    request.originator = CopiedUString<UTF8>(StdToUTF8Ref("ChildUI"));
    Say(Document(request));
    ASSERT_TRUE(WaitForEcho("DownloadProgress"));
    EXPECT_FALSE(toControl.GetChildUIActiveOneShot());
}

} // namespace

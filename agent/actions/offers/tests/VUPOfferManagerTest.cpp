// The self-service offer manager over an action site's offers: the version-3 mode, the order of
// the tracked offers, withdrawal of removed indices, announcing (titles, the action-content
// flag, correlation tags), sending scripts once, relevance changes with the re-evaluation of
// correlated offers, acceptance, a stop during the pass, and each step's failure logged while
// the pass goes on. Run under "C" and "C.UTF-8".
#include "agent/actions/offers/VUPOfferManager.h"

#include "agent/actions/ActionManager.h"
#include "agent/actions/offers/tests/OfferTestWorld.h"
#include "agent/sites/advice/tests/QuietManagerServices.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using namespace offertests;
using testing::ElementsAre;
using testing::IsEmpty;

class VUPOfferManagerTest : public OfferWorld {
protected:
    void SetUp() override {
        OfferWorld::SetUp();
        if (IsSkipped()) return;
        manager.SetVUPV3(true);
    }
    // Group headers of an offer that can be announced.
    static OfferGroupHeaders Headers(const std::string& name, const std::string& tag = "") {
        OfferGroupHeaders headers;
        headers.actionUIName = name;
        headers.offerUICategory = "Tools%20and%20more";
        headers.offerUIHTML = "<p>Install%20it</p>";
        headers.postActionUIMessageTitle = "Done";
        headers.actionUIEndUserGroup = "l:staff";
        headers.actionUIRemoteConsoles = 1;
        headers.offerAnnounce = 1;
        headers.actionUIMetaData = "meta";
        headers.dravinCorrelation = tag;
        return headers;
    }
};

INSTANTIATE_TEST_SUITE_P(Locales, VUPOfferManagerTest, ::testing::Values("C", "C.UTF-8"));

TEST_P(VUPOfferManagerTest, WithTheVersionThreeModeOffNothingChangesOrIsQueued) {
    manager.SetVUPV3(false);
    OfferManagerServices::Install(&manager);
    const std::uint32_t index = Entry(offerOne, 5, cContent | cRelevant | MessageFlag::offer);
    EXPECT_FALSE(manager.OffersChanged());
    Offer(index, true);
    manager.OfferAccepted((*list)[index], index);
    manager.RemoveAdviceIndices(0, 1);
    manager.SetOffersChanged();
    manager.DoWork();
    EXPECT_TRUE(manager.Offers().empty());
    EXPECT_EQ((*list)[index].DisplayState() & MessageLocation::offerMark, 0);
    EXPECT_THAT(services.items, IsEmpty());
    EXPECT_THAT(reader.calls, IsEmpty());

    // Switching off forgets what was tracked, and the content store hands the offer over again
    // once the mode is back on.
    manager.SetVUPV3(true);
    list->AddRelevantAction(false, true, (*list)[index], index, false);
    EXPECT_EQ(manager.Offers().size(), 1u);
    manager.SetVUPV3(false);
    EXPECT_TRUE(manager.Offers().empty());
    EXPECT_TRUE(manager.CorrelationMap().empty());
    EXPECT_EQ((*list)[index].DisplayState() & MessageLocation::offerMark, 0);
    manager.SetVUPV3(true);
    list->AddRelevantAction(false, true, (*list)[index], index, false);
    EXPECT_EQ(manager.Offers().size(), 1u);
}

TEST_P(VUPOfferManagerTest, OffersAreKeptByActionIdThenAdviceIndex) {
    for (int i = 0; i < 10; ++i)
        Entry(offerOne, i == 3 || i == 7 ? 7 : 100 + i);
    Offer(7);
    Offer(3);
    Entry(offerTwo, 5);
    Offer(10);
    Offer(7);
    EXPECT_THAT(Tracked(), ElementsAre("5@10", "7@3", "7@7"));
    EXPECT_NE((*list)[7].DisplayState() & MessageLocation::offerMark, 0);
    EXPECT_TRUE(manager.OffersChanged());
}

TEST_P(VUPOfferManagerTest, RemovedIndicesWithdrawTheirOffersAndMoveTheOthersDown) {
    for (std::uint32_t i = 0; i <= 20; ++i)
        Entry(offerOne, 1000 + i, cContent);
    for (std::uint32_t index : {9, 10, 12, 14, 15, 20}) {
        reader.headers[1000 + index] = Headers("Offer", "T");
        Offer(index);
    }
    manager.DoWork();
    EXPECT_EQ(manager.CorrelationMap().size(), 6u);
    services.items.clear();

    // As the advice list removes them, through the action manager.
    OfferManagerServices::Install(&manager);
    InstallActionManagerServices();
    ActionManagerServices::Current().RemoveAdviceIndices(10, 15);
    const auto withdrawn = services.Take<UIRemoveOfferData>();
    ASSERT_EQ(withdrawn.size(), 3u);
    EXPECT_EQ(withdrawn[0]->offerId, 1010u);
    EXPECT_EQ(withdrawn[1]->offerId, 1012u);
    EXPECT_EQ(withdrawn[2]->offerId, 1014u);
    for (const auto& item : withdrawn)
        EXPECT_TRUE(item->deleted);
    EXPECT_THAT(Tracked(), ElementsAre("1009@9", "1015@10", "1020@15"));
    EXPECT_EQ(manager.CorrelationMap().size(), 3u);
    EXPECT_THAT(services.items, IsEmpty());
}

TEST_P(VUPOfferManagerTest, AnOfferWithoutTheActionContentFlagIsMarkedAnnouncedButNeverAnnounced) {
    const std::uint32_t index = Entry(offerOne, 8, cRelevant);
    Offer(index);
    manager.DoWork();
    ASSERT_NE(Item(8), nullptr);
    EXPECT_TRUE(Item(8)->offerSent);
    EXPECT_THAT(services.items, IsEmpty());
    EXPECT_THAT(reader.calls, IsEmpty());
    EXPECT_FALSE(manager.OffersChanged());
}

TEST_P(VUPOfferManagerTest, AnAnnouncementCarriesTheDecodedHeadersOnce) {
    Entry(notAnAction, 1);
    const std::uint32_t index =
        Entry(offerOne, 21, cContent | cRelevant | MessageFlag::beenAccepted);
    reader.headers[21] = Headers("Install%20the%20tool", "tag-a");
    services.states[21] = "Open";
    Offer(index);
    manager.DoWork();
    const auto offers = services.Take<UIOfferData>();
    ASSERT_EQ(offers.size(), 1u);
    const UIOfferData& offer = *offers[0];
    EXPECT_EQ(offer.offerId, 21u);
    EXPECT_EQ(offer.title, "Install the tool");
    EXPECT_EQ(offer.category, "Tools and more");
    EXPECT_EQ(offer.description, "<p>Install it</p>");
    EXPECT_EQ(offer.endUserGroup, "l:staff");
    EXPECT_EQ(offer.metaData, "meta");
    EXPECT_EQ(offer.userName, "");
    EXPECT_EQ(offer.subActionIds, "");
    EXPECT_EQ(offer.correlationTag, "tag-a");
    EXPECT_EQ(offer.actionState, "Open");
    EXPECT_EQ(offer.postActionCommand, 0u);
    EXPECT_EQ(offer.issueDate, Instant());
    EXPECT_FALSE(offer.isGroup);
    EXPECT_EQ(offer.subActionCount, 0u);
    EXPECT_FALSE(offer.cancelled);
    EXPECT_FALSE(offer.taken);
    EXPECT_TRUE(offer.remoteConsoles);
    EXPECT_EQ(offer.fromChildUI, 0u);
    EXPECT_TRUE(offer.announce);
    EXPECT_TRUE(offer.relevant);
    EXPECT_TRUE(offer.beenAccepted);
    EXPECT_EQ(Item(21)->correlationTag, "tag-a");
    EXPECT_THAT(manager.CorrelationMap(),
                ElementsAre(std::pair<const std::string, std::uint64_t>("tag-a", 21)));
    // The action part's fields were read at the start of its body.
    const std::size_t body =
        text.find("content-type: application/x-Dravin", messages[offerOne].range.begin);
    ASSERT_NE(body, std::string::npos);
    EXPECT_THAT(reader.calls, ElementsAre("headers 21", "fields " + std::to_string(body)));
    EXPECT_EQ(services.balances, 1);

    // Announced once: a later pass has nothing to send.
    manager.SetOffersChanged();
    manager.DoWork();
    EXPECT_THAT(services.items, IsEmpty());
}

TEST_P(VUPOfferManagerTest, AnEmptyNameTitlesTheOfferWithThePostActionTitle) {
    const std::uint32_t index = Entry(offerOne, 22, cContent);
    reader.headers[22] = Headers("");
    reader.headers[22].postActionUIMessageTitle = "Finished%3A%20caf%C3%A9";
    Offer(index);
    manager.DoWork();
    const auto offers = services.Take<UIOfferData>();
    ASSERT_EQ(offers.size(), 1u);
    EXPECT_EQ(offers[0]->title, "Finished: caf\xC3\xA9");
    EXPECT_FALSE(offers[0]->relevant);
}

TEST_P(VUPOfferManagerTest, TheScriptIsSentOnceWhenAcceptedOrWhenTheActionHasBeenActive) {
    // The states of the file's first two messages: an accepted offer, an action run twice.
    states[0].m_actionFlags = 0x100;
    states[1].m_firstActiveCount = 2;
    const std::uint32_t accepted = Entry(offerOne, 31, cContent);
    const std::uint32_t active = Entry(offerTwo, 32, cContent);
    const std::uint32_t neither = Entry(offerThree, 33, cContent);
    ASSERT_EQ((*list)[active].FileIndex(), 1u);
    for (std::uint64_t id : {31, 32, 33})
        reader.headers[id] = Headers("Offer");
    for (std::uint32_t index : {accepted, active, neither})
        Offer(index);
    EXPECT_TRUE(Item(31)->accepted);
    manager.DoWork();
    auto scripts = services.Take<UIActionScriptData>();
    ASSERT_EQ(scripts.size(), 2u);
    EXPECT_EQ(scripts[0]->actionId, 31u);
    EXPECT_EQ(scripts[0]->scriptType, "x-Dravin-Windows-Shell");
    EXPECT_EQ(scripts[0]->script, "wait /usr/bin/true\r\nrun caf\xC3\xA9");
    EXPECT_EQ(scripts[0]->endUserGroup, "l:staff");
    EXPECT_TRUE(scripts[0]->remoteConsoles);
    EXPECT_EQ(scripts[1]->actionId, 32u);
    EXPECT_EQ(scripts[1]->script, "run second");
    EXPECT_EQ(services.Take<UIOfferData>().size(), 3u);

    // Accepting the third sends its script at once, and only once.
    manager.OfferAccepted((*list)[neither], neither);
    scripts = services.Take<UIActionScriptData>();
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_EQ(scripts[0]->actionId, 33u);
    EXPECT_EQ(scripts[0]->scriptType, "x-Dravin-Windows-Script");
    manager.OfferAccepted((*list)[neither], neither);
    manager.DoWork();
    EXPECT_THAT(services.items, IsEmpty());
}

TEST_P(VUPOfferManagerTest, AScriptThatCannotBeReadIsSentAsAnError) {
    const std::uint32_t index = Entry(offerOne, 41, cContent);
    reader.headers[41] = Headers("Offer");
    Offer(index);
    manager.DoWork();
    services.items.clear();
    // The file loses the script after its fields were read.
    reader.afterFields = [&] {
        ASSERT_EQ(::truncate(file->Location().LibPath().begin(),
                             static_cast<off_t>(text.find("wait /usr/bin/true"))),
                  0);
    };
    manager.OfferAccepted((*list)[index], index);
    const auto scripts = services.Take<UIActionScriptData>();
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_EQ(scripts[0]->script, "Error collecting action script");
    EXPECT_EQ(scripts[0]->scriptType, "x-Dravin-Windows-Shell");
}

TEST_P(VUPOfferManagerTest, AScriptTheContentCharacterSetCannotHoldSendsNothing) {
    InitializeEncoding("US-ASCII", false);
    const std::uint32_t index = Entry(offerOne, 42, cContent);
    reader.headers[42] = Headers("Offer");
    Offer(index);
    manager.DoWork();
    services.items.clear();
    manager.OfferAccepted((*list)[index], index);
    EXPECT_THAT(services.items, IsEmpty());
    EXPECT_THAT(services.debug, IsEmpty());
    EXPECT_TRUE(Item(42)->bodySent);
}

TEST_P(VUPOfferManagerTest, AMessageThatIsNoSingleActionSendsNoScript) {
    const std::uint32_t plain = Entry(notAnAction, 51, cContent);
    const std::uint32_t two = Entry(twoScripts, 52, cContent);
    for (std::uint64_t id : {51, 52})
        reader.headers[id] = Headers("Offer");
    Offer(plain);
    Offer(two);
    manager.DoWork();
    EXPECT_EQ(services.Take<UIOfferData>().size(), 2u);
    manager.OfferAccepted((*list)[plain], plain);
    manager.OfferAccepted((*list)[two], two);
    EXPECT_THAT(services.items, IsEmpty());
    EXPECT_THAT(services.debug, IsEmpty());
}

TEST_P(VUPOfferManagerTest, RelevantAgainAfterAnAcceptanceTheOfferMustBeAcceptedAgain) {
    const std::uint32_t index = Entry(offerOne, 61, cContent | cRelevant);
    reader.headers[61] = Headers("Offer");
    Offer(index);
    manager.DoWork();
    manager.OfferAccepted((*list)[index], index);
    services.items.clear();
    ASSERT_TRUE(Item(61)->accepted);

    // Seen again without a change of relevance: nothing.
    Offer(index, false);
    EXPECT_THAT(services.items, IsEmpty());
    // Relevant again (a new instance): one notice, the acceptance gone.
    Offer(index, true);
    auto changes = services.Take<UIOfferRelevanceChangeData>();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0]->offerId, 61u);
    EXPECT_TRUE(changes[0]->relevant);
    EXPECT_EQ(changes[0]->endUserGroup, "l:staff");
    EXPECT_TRUE(changes[0]->remoteConsoles);
    EXPECT_FALSE(Item(61)->accepted);
    // Relevant still and not accepted: nothing more.
    Offer(index, true);
    EXPECT_THAT(services.items, IsEmpty());
    // No longer relevant.
    (*list)[index].PatchFlags((*list)[index].Flags() & ~cRelevant);
    Offer(index, true);
    changes = services.Take<UIOfferRelevanceChangeData>();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_FALSE(changes[0]->relevant);
    EXPECT_FALSE(Item(61)->relevant);
}

// Answers with the relevance set per advice index and counts its evaluations.
struct IndexEvaluator : DravinRelevanceEvaluator {
    DravinRelevance Evaluate(MessageLocation&, std::uint32_t index) override {
        evaluated.push_back(index);
        if (fail) throw std::runtime_error("evaluation failed");
        DravinRelevance relevance;
        relevance.result.relevant = relevant[index];
        return relevance;
    }
    std::map<std::uint32_t, bool> relevant;
    std::vector<std::uint32_t> evaluated;
    bool fail = false;
};

TEST_P(VUPOfferManagerTest, ARelevanceChangeEvaluatesTheOffersOfItsTagOnceWithoutRecursing) {
    const std::uint32_t a = Entry(offerOne, 71, cContent | MessageFlag::offer);
    const std::uint32_t b = Entry(offerTwo, 72, cContent | MessageFlag::offer);
    const std::uint32_t c = Entry(offerThree, 73, cContent | MessageFlag::offer);
    reader.headers[71] = Headers("A", "T");
    reader.headers[72] = Headers("B", "T");
    reader.headers[73] = Headers("C", "U");
    IndexEvaluator evaluator;
    evaluator.relevant[b] = true;
    list->SetEvaluator(&evaluator);
    OfferManagerServices::Install(&manager);
    for (std::uint32_t index : {a, b, c})
        Offer(index);
    manager.DoWork();
    services.items.clear();

    (*list)[a].PatchFlags((*list)[a].Flags() | cRelevant);
    Offer(a, true);
    // B alone is evaluated; its change reaches the manager through the advice list, which
    // reports it without evaluating A again.
    EXPECT_THAT(evaluator.evaluated, ElementsAre(b));
    const auto changes = services.Take<UIOfferRelevanceChangeData>();
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0]->offerId, 71u);
    EXPECT_EQ(changes[1]->offerId, 72u);
    EXPECT_TRUE(changes[1]->relevant);
    EXPECT_TRUE((*list)[b].HasFlag(cRelevant));
    EXPECT_TRUE(Item(72)->relevant);
    EXPECT_TRUE(manager.OffersChanged());
    list->SetEvaluator(nullptr);
}

TEST_P(VUPOfferManagerTest, AStopDuringThePassClearsTheChangeAndTheRestWaits) {
    for (std::uint64_t id : {81, 82, 83}) {
        reader.headers[id] = Headers("Offer");
        Offer(Entry(offerOne, id, cContent));
    }
    services.stopChecks = 0;
    services.stopAfter = 1;
    manager.DoWork();
    EXPECT_FALSE(manager.OffersChanged());
    EXPECT_EQ(services.Take<UIOfferData>().size(), 1u);
    EXPECT_FALSE(Item(82)->offerSent);

    services.stopAfter = -1;
    manager.DoWork();
    EXPECT_THAT(services.items, IsEmpty());
    manager.SetOffersChanged();
    manager.DoWork();
    const auto offers = services.Take<UIOfferData>();
    ASSERT_EQ(offers.size(), 2u);
    EXPECT_EQ(offers[0]->offerId, 82u);
    EXPECT_EQ(offers[1]->offerId, 83u);
}

TEST_P(VUPOfferManagerTest, EachFailureIsLoggedAndThePassGoesOn) {
    const std::uint32_t first = Entry(offerOne, 91, cContent | cRelevant);
    const std::uint32_t second = Entry(offerTwo, 92, cContent | cRelevant);
    reader.headers[91] = Headers("One", "T");
    reader.headers[92] = Headers("Two", "T");
    reader.failHeaders = {91};
    Offer(first);
    Offer(second);
    manager.DoWork();
    EXPECT_THAT(services.debug, ElementsAre("Error reading group headers for VUP offer."));
    auto offers = services.Take<UIOfferData>();
    ASSERT_EQ(offers.size(), 1u);
    EXPECT_EQ(offers[0]->offerId, 92u);

    services.debug.clear();
    manager.OfferAccepted((*list)[first], first);
    reader.failHeaders.clear();
    reader.failFields = true;
    manager.OfferAccepted((*list)[second], second);
    Offer(Entry(offerThree, 93, cContent));
    reader.headers[93] = Headers("Three");
    manager.DoWork();
    EXPECT_THAT(services.debug, ElementsAre("Error reading group headers for VUP action body.",
                                            "Error sending ActionScript to VUP.",
                                            "Error sending OfferAvailable to VUP."));
    EXPECT_THAT(services.items, IsEmpty());

    services.debug.clear();
    reader.failFields = false;
    reader.failHeaders = {92};
    (*list)[second].PatchFlags((*list)[second].Flags() & ~cRelevant);
    Offer(second, true);
    EXPECT_THAT(services.debug, ElementsAre("Error reading group headers for VUP offer relevance "
                                            "change."));
    EXPECT_FALSE(Item(92)->relevant);
    EXPECT_THAT(services.items, IsEmpty());
}

TEST_P(VUPOfferManagerTest, AFailingEvaluationOfCorrelatedOffersIsLogged) {
    const std::uint32_t a = Entry(offerOne, 101, cContent);
    const std::uint32_t b = Entry(offerTwo, 102, cContent);
    reader.headers[101] = Headers("A", "T");
    reader.headers[102] = Headers("B", "T");
    Offer(a);
    Offer(b);
    manager.DoWork();
    services.items.clear();
    IndexEvaluator evaluator;
    evaluator.fail = true;
    list->SetEvaluator(&evaluator);
    (*list)[a].PatchFlags((*list)[a].Flags() | cRelevant);
    Offer(a, true);
    EXPECT_THAT(evaluator.evaluated, ElementsAre(b));
    EXPECT_THAT(services.debug, ElementsAre("Error evaluating correlated offers."));
    EXPECT_EQ(services.Take<UIOfferRelevanceChangeData>().size(), 1u);
    // The guard against recursion was cleared: the next change evaluates again.
    evaluator.fail = false;
    (*list)[a].PatchFlags((*list)[a].Flags() & ~cRelevant);
    Offer(a, true);
    EXPECT_THAT(evaluator.evaluated, ElementsAre(b, b));
    list->SetEvaluator(nullptr);
}

// A group's members come from the action manager and the advice list's seam.
struct GroupActions : ActionManager {
    void GetSubActionIds(std::uint32_t, std::uint32_t& count, std::string& ids,
                         std::uint32_t& restartType, Instant* issueDate) const override {
        count = 2;
        ids = "112,113";
        restartType = 3;
        if (issueDate) *issueDate = Instant(5000000);
    }
};
struct GroupMembers : QuietActionManagerServices {
    std::uint32_t FindSubActionAdviceListIndex(std::uint32_t, std::uint16_t n) override {
        return n < members.size() ? members[n] : 1000;
    }
    std::vector<std::uint32_t> members;
};

TEST_P(VUPOfferManagerTest, AGroupIsAnnouncedWithItsMembersAndSendsEachMembersScript) {
    const std::uint32_t container = Entry(notAnAction, 110);
    const std::uint32_t leader = Add(*file, MessageFlag::multiActionGroup | cContent, 111,
                                     messages[offerOne].range, container);
    const std::uint32_t first =
        Add(*file, MessageFlag::multiActionGroup | MessageFlag::leaf | cContent, 112,
            messages[offerTwo].range, leader);
    const std::uint32_t second =
        Add(*file, MessageFlag::multiActionGroup | MessageFlag::leaf | cContent, 113,
            messages[offerThree].range, leader);
    ASSERT_TRUE(list->IsMultiActionGroupLeader(leader));
    GroupActions actions;
    ActionManager::Install(&actions);
    GroupMembers members;
    members.members = {first, second};
    ActionManagerServices::Install(&members);
    reader.headers[111] = Headers("Group");

    Offer(leader);
    manager.DoWork();
    const auto offers = services.Take<UIOfferData>();
    ASSERT_EQ(offers.size(), 1u);
    EXPECT_TRUE(offers[0]->isGroup);
    EXPECT_EQ(offers[0]->subActionCount, 2u);
    EXPECT_EQ(offers[0]->subActionIds, "112,113");
    EXPECT_EQ(offers[0]->postActionCommand, 3u);
    EXPECT_EQ(offers[0]->issueDate, Instant(5000000));
    EXPECT_THAT(reader.calls, ElementsAre("headers 111"));

    const int balances = services.balances;
    manager.OfferAccepted((*list)[leader], leader);
    const auto scripts = services.Take<UIActionScriptData>();
    ASSERT_EQ(scripts.size(), 2u);
    EXPECT_EQ(scripts[0]->actionId, 112u);
    EXPECT_EQ(scripts[0]->script, "run second");
    EXPECT_EQ(scripts[1]->actionId, 113u);
    EXPECT_EQ(scripts[1]->script, "run third");
    EXPECT_EQ(services.balances, balances + 2);
    ActionManager::Install(nullptr);
    InstallQuietActionManager();
}

TEST(ParseAction, FindsTheOnlyActionPartOfARelatedBody) {
    Testing::TemporaryFolder folder;
    const std::string text =
        ReadWhole(Testing::SourcePath(ZEL_TEST_DATA_DIR) + "/OfferContent.txt");
    struct Case {
        const char* subject;
        bool action;
    };
    const Case cases[] = {{"Offer one", true}, {"Not an action", false}, {"Two scripts", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subject);
        const std::size_t start = text.find(std::string("Subject: ") + c.subject);
        const std::size_t next = text.find("\r\nSubject: ", start);
        const std::size_t end = next == std::string::npos ? text.size() : next + 2;
        // The message alone, after some other bytes.
        const std::string content = "padding\r\n" + text.substr(start, end - start);
        const std::string path = folder.WriteFile("Content1.txt", content);
        TestSite site("http://site-a/actions");
        MessageFile messageFile(site, FileLocation(EncodingCast<UStringRef<UTF8>>(path.c_str())));
        MessageLocation location(messageFile, 0, {9, static_cast<std::uint32_t>(content.size())}, 0,
                                 InspectionFingerprint(), 1);
        OfferActionRange range;
        EXPECT_EQ(ParseAction(location, range), c.action);
        if (!c.action) continue;
        EXPECT_EQ(content.substr(range.start, range.end - range.start),
                  "content-type: application/x-Dravin-Windows-Shell\r\nsite-context: "
                  "http://site-a/actions\r\n\r\nwait /usr/bin/true\r\nrun caf\xC3\xA9");
    }
}

} // namespace

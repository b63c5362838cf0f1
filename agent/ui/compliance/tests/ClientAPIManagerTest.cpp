// The compliance manager: before it is started no request waits or asks for an action, the pause
// and the completed evaluation cycle are kept, and a replacement installed for tests answers until
// removed. Started, it evaluates a site's compliance document in steps and reports through the
// polling thread what a requester reads: items per value, progress, error codes and action ids.
#include "agent/ui/compliance/ClientAPIManager.h"

#include "agent/ui/compliance/tests/RecordingClientAPIManager.h"

#include "agent/ui/compliance/tests/ComplianceDriver.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// The manager is never started here, so its answers come from its initial state: DoWork is offered
// 100 ms and still returns an empty TimeInterval, and action id 0 stands for no action.
TEST(ClientAPIManager, TakesNoRequestsAndKeepsItsPause) {
    ClientAPIManager manager;
    EXPECT_FALSE(manager.HasWork());
    EXPECT_FALSE(manager.IsProcessingRequestFast());
    EXPECT_EQ(manager.GetPendingActionID(), 0u);
    EXPECT_EQ(manager.DoWork(TimeInterval::Millisecond() * 100), TimeInterval());

    EXPECT_FALSE(manager.IsPaused());
    manager.Pause();
    EXPECT_TRUE(manager.IsPaused());
    manager.Resume();
    EXPECT_FALSE(manager.IsPaused());

    EXPECT_FALSE(manager.IsEvaluationComplete());
    manager.SetEvaluationComplete();
    EXPECT_TRUE(manager.IsEvaluationComplete());
}

TEST(ClientAPIManager, AnInstalledManagerAnswersUntilRemoved) {
    RecordingClientAPIManager replacement;
    replacement.pendingAction = 88;
    ClientAPIManager& own = ClientAPIManager::The();
    {
        ScopedClientAPIManager installed(replacement);
        EXPECT_EQ(ClientAPIManager::The().GetPendingActionID(), 88u);
        ClientAPIManager::The().Pause();
        EXPECT_TRUE(ClientAPIManager::The().IsPaused());
    }
    // IsPaused was asked too but leaves no entry in the record. The id 88 inside the scope and 0
    // after it tell which manager answered.
    EXPECT_EQ(replacement.calls, (std::vector<std::string>{"pending-action", "pause"}));
    EXPECT_EQ(&ClientAPIManager::The(), &own);
    EXPECT_EQ(ClientAPIManager::The().GetPendingActionID(), 0u);
}

using Outcome = ComplianceEvaluation::Outcome;

class ComplianceManager : public ::testing::Test {
protected:
    // The step belongs to opening: it lets the manager take the request, after which HasWork is
    // true and Finish has something to wait for.
    void Open(const std::string& document, std::uint32_t flags = 0) {
        driver.Ask(CreateComplianceRequestOpen("http://site-a/", document, flags));
        driver.Step();
    }
    // Steps until the request is no longer in process (at most `steps`).
    void Finish(int steps = 50) {
        // The bound keeps a request that does not end from hanging the test. With HasWork already
        // false no step is made, so a test may call this after a request that failed at once.
        for (int i = 0; i < steps && driver.manager.HasWork(); ++i)
            driver.Step();
    }
    ComplianceDriver driver;
};

// Three values of one expression give three items that share designator, type and time; an
// expression without values adds none, so 3 + 0 = 3. The first progress request takes the complete
// response, and the next finds state 3 without items.
TEST_F(ComplianceManager, ReportsOneItemPerValueThenTheStateOnce) {
    driver.services.answers["three"] =
        FakeClientAPIServices::Values({"1", "2", "3"}, "integer", 17);
    driver.services.answers["none"] = FakeClientAPIServices::Values({}, "integer");
    driver.WriteDocument("c.xml", {{"d&lt;1", "three"}, {"d2", "none"}});
    EXPECT_EQ(driver.AskProgress().progressState, 3u) << "before any request";
    Open("c.xml");
    EXPECT_TRUE(driver.manager.HasWork());
    EXPECT_TRUE(driver.manager.IsProcessingRequestFast());
    Finish();
    EXPECT_FALSE(driver.manager.HasWork());

    const ClientComplianceResponse answer = driver.AskProgress();
    // A completed request reads 0 percent, not 100, so a requester must go by the state to know
    // that the work is done.
    EXPECT_EQ(answer.progressState, 1u);
    EXPECT_EQ(answer.progressError, 0);
    EXPECT_EQ(answer.progressPercent, 0u);
    ASSERT_EQ(answer.GetComplianceCount(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(answer[i].designator, "d<1");
        EXPECT_EQ(answer[i].result, std::to_string(i + 1));
        EXPECT_EQ(answer[i].resultType, "integer");
        EXPECT_EQ(answer[i].evaluationTime, "17");
        EXPECT_EQ(answer[i].description, "about");
        EXPECT_EQ(answer[i].comment, "note");
    }
    const ClientComplianceResponse later = driver.AskProgress();
    EXPECT_EQ(later.progressState, 3u);
    EXPECT_EQ(later.progressPercent, 0u);
    EXPECT_EQ(later.GetComplianceCount(), 0u);
}

// The fake has no answer for the first expression, and its failure text comes back behind "Error:
// " as an item of its own. The item after it must still be evaluated.
TEST_F(ComplianceManager, AFailedExpressionGivesAnErrorItemAndTheRequestGoesOn) {
    driver.services.answers["ok"] = FakeClientAPIServices::Values({"yes"}, "boolean");
    driver.WriteDocument("c.xml", {{"bad", "not parsed"}, {"good", "ok"}});
    Open("c.xml");
    Finish();
    const ClientComplianceResponse answer = driver.AskProgress();
    ASSERT_EQ(answer.GetComplianceCount(), 2u);
    EXPECT_EQ(answer[0].result, "Error: no answer for not parsed");
    EXPECT_EQ(answer[0].resultType, "<error>");
    EXPECT_EQ(answer[0].evaluationTime, "0");
    EXPECT_EQ(answer[1].result, "yes");
}

TEST_F(ComplianceManager, AnItemWhoseEvaluationCannotBePreparedYieldsNothing) {
    driver.services.answers["a"] = FakeClientAPIServices::Values({"1"}, "integer");
    driver.services.unprepared = {"d2"};
    driver.WriteDocument("c.xml", {{"d1", "a"}, {"d2", "a"}, {"d3", "a"}});
    Open("c.xml");
    Finish();
    // d2 was handed to the services like the others, yet it leaves no item and no error: three
    // designators asked for, two items answered. A failed expression, in contrast, does leave an
    // item.
    EXPECT_EQ(driver.services.designators, (std::vector<std::string>{"d1", "d2", "d3"}));
    const ClientComplianceResponse answer = driver.AskProgress();
    EXPECT_EQ(answer.progressState, 1u);
    EXPECT_EQ(answer.progressError, 0);
    ASSERT_EQ(answer.GetComplianceCount(), 2u);
    EXPECT_EQ(answer[0].designator, "d1");
    EXPECT_EQ(answer[0].result, "1");
    EXPECT_EQ(answer[1].designator, "d3");
    EXPECT_EQ(answer[1].result, "1");
}

TEST_F(ComplianceManager, ADocumentWithoutItemsCompletesAtOnce) {
    driver.WriteDocument("empty.xml", {});
    Open("empty.xml");
    driver.Step();
    EXPECT_FALSE(driver.manager.HasWork());
    const ClientComplianceResponse answer = driver.AskProgress();
    EXPECT_EQ(answer.progressState, 1u);
    EXPECT_EQ(answer.GetComplianceCount(), 0u);
}

TEST_F(ComplianceManager, FailuresEndTheRequestWithTheirCode) {
    struct Case {
        const char* name;
        std::string site;
        std::string document;
        std::string text; // written as the document's text when not empty
        std::int32_t code;
    };
    const Case cases[] = {
        {"unknown site", "http://other/", "c.xml", "", -13},
        {"missing document", "http://site-a/", "absent.xml", "", -14},
        {"unfinished document", "http://site-a/", "c.xml", "<ZELClientComplianceDocument>", -11},
        {"no root", "http://site-a/", "c.xml", "text only", -11},
        {"foreign root", "http://site-a/", "c.xml", "<Other></Other>", -12},
    };
    // The cases share one driver, so an open must also displace the error left by the case before
    // it. -11 covers text that is cut short or has no root, -12 a complete document with another
    // root.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.text.empty()) WriteWhole(driver.ComplianceFolder() + "/" + c.document, c.text);
        driver.Ask(CreateComplianceRequestOpen(c.site, c.document, 0));
        driver.Step();
        Finish();
        // Asked twice because an error is repeated to later progress requests until a new request
        // comes, where a complete response is handed out once.
        for (int poll = 0; poll < 2; ++poll) {
            const ClientComplianceResponse answer = driver.AskProgress();
            EXPECT_EQ(answer.progressState, 2u);
            EXPECT_EQ(answer.progressError, c.code);
        }
        ::unlink((driver.ComplianceFolder() + "/" + c.document).c_str());
    }
}

TEST_F(ComplianceManager, ADocumentNameOutsideTheComplianceFolderOpensNothing) {
    // Each of these names reaches a valid document if it were followed.
    driver.services.answers["leaked"] = FakeClientAPIServices::Values({"secret"}, "string");
    const std::string site = driver.folders.storage.Child("site-a");
    const std::string valid = "<ZELClientComplianceDocument><ComplianceItem><Designator>x"
                              "</Designator><Expression>leaked</Expression></ComplianceItem>"
                              "</ZELClientComplianceDocument>";
    WriteWhole(site + "/x", valid);
    const std::string outside = driver.folders.outside.WriteFile("doc.xml", valid);
    ASSERT_EQ(::symlink(outside.c_str(), (driver.ComplianceFolder() + "/linked.xml").c_str()), 0);
    ASSERT_EQ(::mkfifo((driver.ComplianceFolder() + "/fifo.xml").c_str(), 0666), 0);
    struct Case {
        const char* document;
        std::int32_t code;
    };
    // -14 answers a name that is not a single path element; -25 answers a proper name whose entry
    // is a link or a pipe. A FIFO without a writer would block an ordinary open for reading, so
    // that case could hang rather than fail.
    for (const Case& c :
         {Case{"../x", -14}, Case{"..", -14}, Case{"", -14}, Case{outside.c_str(), -14},
          Case{"linked.xml", -25}, Case{"fifo.xml", -25}}) {
        SCOPED_TRACE(c.document);
        Open(c.document);
        Finish();
        const ClientComplianceResponse answer = driver.AskProgress();
        EXPECT_EQ(answer.progressState, 2u);
        EXPECT_EQ(answer.progressError, c.code);
    }
    // The expression has an answer ready, so a document that was followed and read would show up
    // in this list even if the request ended with the expected code.
    EXPECT_TRUE(driver.services.evaluated.empty());
}

TEST_F(ComplianceManager, FlagsReserveProgressForTheGatherAndTheEvaluationCycle) {
    std::vector<ComplianceItemText> items;
    for (int i = 0; i < 3; ++i) {
        items.push_back({"d" + std::to_string(i), "one"});
        driver.services.answers["one"] = FakeClientAPIServices::Values({"1"}, "integer");
    }
    // The element behind the last item leaves a step between the last item and the end.
    driver.WriteDocument("c.xml", items, "<Trailer/>");
    // Flag 1 starts the gather and flag 2 restarts the evaluation cycle. The gather is worth 20
    // points of the progress and the cycle the next 40, which leaves 40 for the items.
    Open("c.xml", 1 | 2);
    EXPECT_EQ(driver.services.restarts, std::vector<bool>{false});
    EXPECT_TRUE(driver.services.gatherPending);
    driver.Step();
    EXPECT_EQ(driver.AskProgress().progressPercent, 0u) << "the gather still runs";
    driver.services.gatherPending = false;
    driver.Step();
    EXPECT_EQ(driver.AskProgress().progressPercent, 20u);
    driver.manager.SetEvaluationComplete();
    // A step with no time left reports the cycle and takes one item only.
    driver.Step(TimeInterval());
    // Whole-number division shares the last 40 points among three items: 60 + 40 / 3 = 73 after
    // the first and 60 + 80 / 3 = 86 after the second. The third would reach 60 + 40 = 100 and is
    // held at 99.
    EXPECT_EQ(driver.AskProgress().progressPercent, 60u + 40u / 3u);
    driver.Step(TimeInterval());
    EXPECT_EQ(driver.AskProgress().progressPercent, 60u + 2u * 40u / 3u);
    driver.Step(TimeInterval());
    EXPECT_EQ(driver.AskProgress().progressPercent, 99u) << "never 100 before completion";
    driver.Step(TimeInterval());
    const ClientComplianceResponse answer = driver.AskProgress();
    EXPECT_EQ(answer.progressState, 1u);
    EXPECT_EQ(answer.GetComplianceCount(), 3u);
    EXPECT_EQ(driver.services.evaluated.size(), 3u) << "no item is evaluated twice";
}

TEST_F(ComplianceManager, ASlowRequestRestartsInIdleModeAndIsNotFast) {
    driver.WriteDocument("c.xml", {});
    Open("c.xml", 2 | 4);
    // Flag 4 makes the recorded restart true and keeps the request from counting as fast, although
    // there is still work to do.
    EXPECT_EQ(driver.services.restarts, std::vector<bool>{true});
    EXPECT_TRUE(driver.manager.HasWork());
    EXPECT_FALSE(driver.manager.IsProcessingRequestFast());
}

TEST_F(ComplianceManager, ASecondOpenReplacesTheFirst) {
    driver.services.answers["a"] = FakeClientAPIServices::Values({"from-a"}, "string");
    driver.services.answers["b"] = FakeClientAPIServices::Values({"from-b"}, "string");
    driver.WriteDocument("a.xml", {{"a1", "a"}, {"a2", "a"}});
    driver.WriteDocument("b.xml", {{"b1", "b"}});
    Open("a.xml");
    // Leaves a.xml half done, with one of its two items evaluated. The second open must drop that
    // result along with the request, so a single item from b.xml remains.
    driver.Step(TimeInterval());
    Open("b.xml");
    Finish();
    const ClientComplianceResponse answer = driver.AskProgress();
    ASSERT_EQ(answer.GetComplianceCount(), 1u);
    EXPECT_EQ(answer[0].result, "from-b");
}

TEST_F(ComplianceManager, ACloseStopsTheRequest) {
    driver.services.answers["a"] = FakeClientAPIServices::Values({"1"}, "string");
    driver.WriteDocument("a.xml", {{"a1", "a"}, {"a2", "a"}});
    Open("a.xml");
    driver.Ask(CreateComplianceRequestClose());
    driver.Step();
    EXPECT_FALSE(driver.manager.HasWork());
    EXPECT_EQ(driver.services.debug,
              (std::vector<std::string>{"ClientAPIManager: Compliance Request: Open",
                                        "ClientAPIManager: Compliance Request: Close"}));
    const ClientComplianceResponse answer = driver.AskProgress();
    EXPECT_EQ(answer.progressState, 3u);
    EXPECT_EQ(answer.progressPercent, 0u);
}

TEST_F(ComplianceManager, ChangingConditionsEndTheRequest) {
    // Each run evaluates one of two items, changes a condition and lets the request go on; it must
    // end with -22. The answer is set at the start and the content count put back to 4 at the end,
    // so that one run does not spoil the next.
    const auto run = [&](auto change) {
        driver.services.answers["a"] = FakeClientAPIServices::Values({"1"}, "string");
        driver.WriteDocument("a.xml", {{"a1", "a"}, {"a2", "a"}});
        Open("a.xml");
        driver.Step(TimeInterval());
        change();
        Finish();
        const ClientComplianceResponse answer = driver.AskProgress();
        EXPECT_EQ(answer.progressState, 2u);
        EXPECT_EQ(answer.progressError, -22);
        driver.services.contentCount = 4;
    };
    run([&] { driver.services.contentCount = 5; });
    run([&] {
        ComplianceEvaluation refused;
        // This outcome ends the whole request, where a failed expression costs one error item.
        refused.outcome = Outcome::CannotEvaluateNow;
        driver.services.answers["a"] = refused;
    });
    driver.services.filesMissing = true;
    run([] {});
}

TEST_F(ComplianceManager, AnActionRequestHandsOverItsSixtyFourBitId) {
    // 4294967297 is 2^32 + 1; cut to 32 bits it would arrive as 1.
    Open("4294967297", 8 | 1);
    EXPECT_FALSE(driver.services.gatherPending) << "an action request ignores other flags";
    driver.Step();
    EXPECT_EQ(driver.AskProgress().progressPercent, 50u);
    EXPECT_EQ(driver.manager.GetPendingActionID(), 4294967297u);
    // Reading the id takes it, so an action cannot be fetched twice. The request stood at 50
    // percent before that and completes on the following step.
    EXPECT_EQ(driver.manager.GetPendingActionID(), 0u);
    driver.Step();
    const ClientComplianceResponse answer = driver.AskProgress();
    EXPECT_EQ(answer.progressState, 1u);
    EXPECT_EQ(answer.GetComplianceCount(), 0u);

    // Text that is no number gives id 0, which means no action, and the request still completes
    // with state 1.
    Open("not a number", 8);
    EXPECT_EQ(driver.manager.GetPendingActionID(), 0u);
    driver.Step();
    EXPECT_EQ(driver.AskProgress().progressState, 1u);
}

} // namespace

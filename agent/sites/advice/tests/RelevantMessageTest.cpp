// Evaluating one content message now: clauseless messages and their containers, group start and
// end actions, targeting and the report criteria, the cut values of site-context and
// action-end-time, the interruption that takes too long, and the action options the advice list
// hands on.
#include "agent/sites/advice/RelevantMessage.h"
#include "agent/sites/advice/MergeAdvisoryReceiver.h"
#include "agent/sites/advice/tests/AdviceListFixture.h"
#include "agent/sites/content/ContentLog.h"
#include "relevance/engine/expressions/InspectorInterruption.h"

#include "agent/sites/advice/tests/QuietBackgroundServices.h"
#include "agent/sites/advice/tests/QuietManagerServices.h"
#include "testing/ScopedLocale.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

namespace {

// A guard whose clauses are the words "true" and "false"; "interrupt" interrupts the test. An
// evaluated guard with clauses has the fingerprint 9, 9, 9, 9.
class WordGuard : public ContentGuard {
public:
    void Start() override { clauses.emplace_back(); }
    void Receive(ConstData bytes) override { clauses.back() += MakeString(bytes); }
    void ReceiveEnd() override {}
    void Reset() override { clauses.clear(); }
    void TestFingerprinted() override { result = Evaluate(); }
    void Test(const GuardResult&) override { result = Evaluate(); }
    const GuardResult& Result() const override { return result; }
    void ClearCaches(bool) override {}

    std::vector<std::string> clauses;

private:
    GuardResult Evaluate() const {
        GuardResult evaluated{true, false, InspectionFingerprint::Opaque()};
        for (const std::string& clause : clauses) {
            if (clause == "interrupt") throw InspectorInterruption();
            evaluated.relevant = evaluated.relevant && clause == "true";
            evaluated.fingerprint = {9, 9, 9, 9};
        }
        return evaluated;
    }

    GuardResult result;
};

struct WordServices : QuietBackgroundServices {
    std::unique_ptr<ContentGuard> MakeGuard(InspectorContext*) override {
        return std::make_unique<WordGuard>();
    }
    bool IsExpired(std::string_view text, bool utc) override {
        endTimes.emplace_back(text);
        utcAsked = utc;
        return expired;
    }
    std::vector<std::string> endTimes;
    bool utcAsked = false;
    bool expired = true;
};

struct InterruptingControl : QuietAdviceControlServices {
    bool GetStopRequest() override { return stop; }
    bool IsControlAction(const InspectorInterruption&) override { return true; }
    bool stop = false;
};

std::string Leaf(const std::string& headers, const std::string& body = "body") {
    return "--d\r\nContent-Type: text/plain\r\n" + headers + "\r\n" + body + "\r\n";
}

std::string DigestOf(const std::string& headers, const std::string& parts,
                     const std::string& boundary = "d") {
    return "Content-Type: multipart/digest; boundary=\"" + boundary + "\"\r\n" + headers + "\r\n" +
           parts + "--" + boundary + "--\r\n";
}

// Header fields are read as bytes whatever the locale: every test runs under C and C.UTF-8.
class RelevantMessageTest : public AdviceListFixture,
                            public ::testing::WithParamInterface<const char*> {
    Testing::ScopedLocale locale_;

protected:
    void SetUp() override {
        ASSERT_TRUE(locale_.Use(GetParam())) << GetParam();
        AdviceListFixture::SetUp();
        BackgroundServices::Install(&services);
        ContentLog::SetEntryWriter([this](std::string_view entry) { log.emplace_back(entry); });
    }
    void TearDown() override {
        ContentLog::SetEntryWriter({});
        InstallQuietAdviceControl();
        InstallQuietBackground();
        AdviceListFixture::TearDown();
    }
    // Indexes `content` as a file of an action site.
    MessageFile& Index(const std::string& content) {
        MessageFile& file = AddFile(site, "file" + std::to_string(files.size()), content);
        EXPECT_TRUE(RereadThroughMerge(*list, file, true));
        return file;
    }
    DravinRelevance Evaluate(std::uint32_t index) {
        return RelevantMessage(*list, index, (*list)[index]).Relevance();
    }

    WordServices services;
    TestSite& site = AddSite("http://s/actions");
    std::vector<std::string> log;
};

TEST_P(RelevantMessageTest, AClauselessMessageIsRelevantOnlyInsideRelevantContainers) {
    Index(DigestOf(
        "",
        Leaf("X-Dravin-Id: 1\r\n") + "--d\r\n" +
            DigestOf("X-Relevant-When: false\r\n",
                     "--e\r\nContent-Type: text/plain\r\nX-Dravin-Id: 2\r\n\r\ninner\r\n", "e") +
            Leaf("X-Relevant-When: true\r\n")));
    ASSERT_EQ(list->Count(), 5u);
    const DravinRelevance first = Evaluate(1);
    EXPECT_TRUE(first.result.relevant);
    EXPECT_TRUE(first.outcome.applicable);
    const DravinRelevance container = Evaluate(2);
    EXPECT_FALSE(container.result.relevant);
    const DravinRelevance inner = Evaluate(3);
    EXPECT_FALSE(inner.result.relevant);
    EXPECT_EQ(inner.result.fingerprint, InspectionFingerprint::Opaque());
    const DravinRelevance last = Evaluate(4);
    EXPECT_TRUE(last.result.relevant);
    EXPECT_EQ(last.result.fingerprint, (InspectionFingerprint{9, 9, 9, 9}));
}

TEST_P(RelevantMessageTest, GroupStartAndEndActionsAreNeverRelevant) {
    Index(DigestOf("", Leaf("X-Action-Component-Type: Group StartAction\r\n"
                            "X-Relevant-When: true\r\n") +
                           Leaf("X-Action-Component-Type: Group EndAction\r\n") +
                           Leaf("X-Action-Component-Type: Group Other\r\n")));
    EXPECT_FALSE(Evaluate(1).result.relevant);
    EXPECT_FALSE(Evaluate(2).result.relevant);
    EXPECT_TRUE(Evaluate(3).result.relevant);
}

TEST_P(RelevantMessageTest, ClassifiedClausesTargetAndTheReportCriteriaDecideTargeted) {
    const std::string targeting = "X-Classify-Subsequent-Relevance: Targeting\r\n";
    const std::string applicability = "X-Classify-Subsequent-Relevance: Applicability\r\n";
    Index(DigestOf("", Leaf(targeting + "X-Relevant-When: false\r\n") +
                           Leaf(targeting + "X-Relevant-When: true\r\n") +
                           // An unknown word keeps the class before it.
                           Leaf(targeting + "X-Classify-Subsequent-Relevance: Sometimes\r\n"
                                            "X-Relevant-When: false\r\n") +
                           Leaf(targeting + "X-Relevant-When: true\r\n" + applicability +
                                "X-Relevant-When: false\r\n") +
                           Leaf("X-Report-Criteria: IsOrWasRelevant\r\n" + targeting +
                                "X-Relevant-When: true\r\n" + applicability +
                                "X-Relevant-When: false\r\n")));
    const DravinRelevance blocked = Evaluate(1);
    EXPECT_FALSE(blocked.result.relevant);
    EXPECT_FALSE(blocked.outcome.targeted);
    const DravinRelevance targeted = Evaluate(2);
    EXPECT_TRUE(targeted.result.relevant);
    EXPECT_TRUE(targeted.outcome.targeted);
    EXPECT_FALSE(Evaluate(3).result.relevant);
    const DravinRelevance notApplicable = Evaluate(4);
    EXPECT_FALSE(notApplicable.result.relevant);
    EXPECT_TRUE(notApplicable.outcome.targeted);
    // Never relevant before: reported as not targeted.
    const DravinRelevance isOrWas = Evaluate(5);
    EXPECT_FALSE(isOrWas.result.relevant);
    EXPECT_FALSE(isOrWas.outcome.targeted);
}

TEST_P(RelevantMessageTest, AGroupHeaderIsRelevantOnceItsMembersAreApplicable) {
    const std::string member = "--g\r\nContent-Type: text/plain\r\nX-Dravin-Id: 6\r\n\r\nm\r\n";
    const std::string group =
        "--d\r\n" + DigestOf("X-Action-Component-Type: Group Header\r\n"
                             "X-Tarnel-Minimum-Required-Client-Version: 7.0\r\n"
                             "X-Dravin-Id: 5\r\n",
                             member, "g");
    const std::string closed =
        "--d\r\n" + DigestOf("X-Action-Component-Type: Group Header\r\n"
                             "X-Tarnel-Minimum-Required-Client-Version: 7.0\r\n"
                             "X-Relevant-When: false\r\n",
                             member, "g");
    Index(DigestOf("", group + closed));
    ASSERT_EQ(list->Count(), 5u);
    ASSERT_TRUE((*list)[1].HasFlag(MessageFlag::actionContent70));
    ASSERT_TRUE((*list)[2].HasFlag(MessageFlag::actionContent70));
    ASSERT_TRUE((*list)[2].HasFlag(MessageFlag::includeApplicability));

    // Applicable itself, but no member is applicable yet.
    const DravinRelevance waiting = Evaluate(1);
    EXPECT_FALSE(waiting.result.relevant);
    EXPECT_TRUE(waiting.outcome.applicable);
    EXPECT_TRUE(waiting.outcome.becameApplicable);
    EXPECT_TRUE(waiting.outcome.targeted);
    EXPECT_FALSE(waiting.clearChildApplicability);

    // With an applicable member it becomes relevant, and its members' applicability is to be
    // cleared by the list.
    (*list)[2].SetApplicable(true);
    const DravinRelevance relevant = Evaluate(1);
    EXPECT_TRUE(relevant.result.relevant);
    EXPECT_EQ(relevant.result.fingerprint, InspectionFingerprint::Opaque());
    EXPECT_FALSE(relevant.outcome.becameApplicable);
    EXPECT_TRUE(relevant.clearChildApplicability);

    // A group whose own clause is false is not applicable, whatever its members.
    (*list)[4].SetApplicable(true);
    const DravinRelevance closedGroup = Evaluate(3);
    EXPECT_FALSE(closedGroup.result.relevant);
    EXPECT_FALSE(closedGroup.outcome.applicable);
}

TEST_P(RelevantMessageTest, LongSiteContextsAndEndTimesAreCut) {
    const std::string endTime(40, '7');
    Index(DigestOf("", Leaf("X-Tarnel-Minimum-Required-Client-Version: 7.0\r\n"
                            "Action-Use-UTC: 1\r\n"
                            "Action-End-Time: " +
                            endTime + "\r\n")));
    ASSERT_TRUE((*list)[1].HasFlag(MessageFlag::actionContent70));
    const DravinRelevance expired = Evaluate(1);
    ASSERT_EQ(services.endTimes.size(), 1u);
    EXPECT_EQ(services.endTimes[0], endTime.substr(0, 31));
    EXPECT_TRUE(services.utcAsked);
    EXPECT_TRUE(expired.outcome.expired);
    EXPECT_FALSE(expired.result.relevant);

    RelevantMessage message(*list, 1, (*list)[1]);
    RelevantMessageFieldReceiver fields(*list, message);
    MessageMaker messages(fields);
    LineMaker lines(messages);
    const std::string header = "Site-Context: http://" + std::string(1100, 's') + "\r\n" +
                               "Action-End-Time: " + endTime + "\r\n\r\n";
    lines.Start();
    lines.Receive(ConstData(std::string_view(header)));
    EXPECT_EQ(fields.SiteContext().size(), 1024u);
    EXPECT_EQ(fields.SiteContext().substr(0, 8), "http://s");
    EXPECT_EQ(fields.ActionEndTime(), endTime.substr(0, 31));
}

TEST_P(RelevantMessageTest, AnEvaluationTakingTooLongIsLoggedUnlessStopping) {
    MessageFile& file =
        Index(DigestOf("", Leaf("X-Dravin-Id: 42\r\nX-Relevant-When: interrupt\r\n")));
    InterruptingControl control;
    AdviceControlServices::Install(&control);
    EXPECT_THROW(Evaluate(1), InspectorInterruption);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "RelevantMessage: expression taking too long, file '" +
                          ContentLog::PathText(file.Location()) + "', dravin id 42");
    control.stop = true;
    EXPECT_THROW(Evaluate(1), InspectorInterruption);
    EXPECT_EQ(log.size(), 1u);
    // The advice list ends the on-demand evaluation quietly and finds nothing.
    RelevantMessageEvaluator evaluator(*list);
    list->SetEvaluator(&evaluator);
    bool delay = true, completion = true, onError = true;
    EXPECT_FALSE(list->EvaluateDravinRelevance(&site, 42, delay, completion, onError));
}

TEST_P(RelevantMessageTest, TheAdviceListHandsOnTheMessagesActionOptions) {
    Index(DigestOf("", Leaf("X-Dravin-Id: 7\r\nAction-Try-Delay: 2 hours\r\n"
                            "X-Success-Criteria: RunToCompletion\r\n"
                            "X-Group-Error-Policy: AbortOnError\r\n") +
                           Leaf("X-Dravin-Id: 8\r\n")));
    RelevantMessageEvaluator evaluator(*list);
    list->SetEvaluator(&evaluator);
    bool delay = false, completion = false, onError = false;
    ASSERT_TRUE(list->EvaluateDravinRelevance(&site, 7, delay, completion, onError));
    EXPECT_TRUE(delay);
    EXPECT_TRUE(completion);
    EXPECT_FALSE(onError);
    ASSERT_TRUE(list->EvaluateDravinRelevance(&site, 8, delay, completion, onError));
    EXPECT_FALSE(delay);
    EXPECT_FALSE(completion);
    EXPECT_TRUE(onError);
    EXPECT_TRUE((*list)[2].HasFlag(MessageFlag::relevant));
}

TEST_P(RelevantMessageTest, AMissingFileIsAMessageFileErrorForTheList) {
    const std::string path = folder.Child("file" + std::to_string(files.size()));
    MessageFile& file = Index(DigestOf("", Leaf("X-Dravin-Id: 5\r\n")));
    ::unlink(path.c_str());
    file.RealClose();
    EXPECT_THROW(Evaluate(1), MessageFileError);
    RelevantMessageEvaluator evaluator(*list);
    list->SetEvaluator(&evaluator);
    bool delay, completion, onError;
    EXPECT_FALSE(list->EvaluateDravinRelevance(&site, 5, delay, completion, onError));
    EXPECT_EQ(list->Count(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Locales, RelevantMessageTest, ::testing::Values("C", "C.UTF-8"));

} // namespace

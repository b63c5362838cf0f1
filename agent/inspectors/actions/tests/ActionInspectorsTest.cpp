// The action inspectors over an action interface of the test's own: the three ways to an action,
// the codes and the properties that apply only to some actions, the status words, the string
// form, parameters, and results of "action" held until its run counts change.
#include "agent/sites/SiteMap.h"
#include "agent/sites/content/DravinReader.h"
#include "foundation/core/textview/StdTextViews.h"
#include "relevance/engine/contexts/InspectorDravinContext.h"
#include "relevance/engine/contexts/InspectorSiteContext.h"
#include "relevance/engine/fingerprint/Fingerprinter.h"
#include "relevance/engine/fingerprint/GlobalDependency.h"
#include "relevance/engine/registry/InspectorActionContext.h"
#include "relevance/engine/registry/InspectorContext.h"
#include "relevance/engine/registry/InspectorContextMaintainer.h"
#include "relevance/tests/RelevanceAnswers.h"
#include "relevance/types/core/tests/VocabularyChecks.h"
#include "testing/ScopedLocale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <string>

namespace {

using namespace corevocabulary;

std::map<std::string, std::string> parameters;

bool FindParameter(const std::string& name, std::string& value) {
    const auto found = parameters.find(name);
    if (found == parameters.end()) return false;
    value = found->second;
    return true;
}

// The header block of the content message at index 3.
const std::string headerBlock = "Subject: One\r\nX-Note: a\r\nx-note: b\r\n";

bool HeaderSize(InspectorDravinData* data) {
    if (data->index != 3) return false;
    data->headerSize = static_cast<std::uint32_t>(headerBlock.size());
    return true;
}

bool HeaderData(InspectorDravinData* data) {
    std::copy(headerBlock.begin(), headerBlock.end(), data->headerBuffer);
    return true;
}

const SiteMap& TheSite() {
    static const SiteMap site(FileLocation(StdToUTF8Ref("/nonexistent/site-a")), U8("site-a"),
                              U8("http://relay-a/cgi-bin/site-a"),
                              SiteType(true, 0, U8(""), U8(""), false), 1, Instant(0), Instant(0),
                              static_cast<ScheduleOption>(0), 1, ManyVersion{1}, 60, 60);
    return site;
}

const SiteMap* CurrentSiteMap() {
    return &TheSite();
}

// The content list: (id, relevant offer) at indexes 0 to 4, of the one site.
struct Entry {
    std::uint64_t id;
    bool relevantOffer;
};
const Entry entries[] = {{21, false}, {22, true}, {23, false}, {24, true}, {25, false}};
bool evaluatingRelevance = false;

bool Evaluating() {
    return evaluatingRelevance;
}

bool FindMessage(const SiteMap* site, InspectorDravinData* data, bool relevantOnly,
                 bool offersOnly) {
    if (site != &TheSite() || !relevantOnly || !offersOnly) return false;
    for (std::uint32_t i = data->index; i < std::size(entries); ++i) {
        if (!entries[i].relevantOffer) continue;
        data->index = i;
        data->id = entries[i].id;
        return true;
    }
    return false;
}

class ActionContext : public InspectorContext,
                      public InspectorActionContext,
                      public InspectorDravinContext,
                      public InspectorSiteContext {
public:
    ActionContext() {
        GetCurrentSite = &CurrentSiteMap;
        GetDravinProperties = &FindMessage;
        GetEvaluatingDravinRelevance = &Evaluating;
        GetDravinHeaderSize = &HeaderSize;
        GetDravinHeaderData = &HeaderData;
        GetDravinHeader = &DRGetDravinHeader;
    }
    bool GetCurrentActionData(InspectorActionData& data) const override {
        if (!hasRunning) return false;
        data = running;
        return true;
    }
    bool GetEvaluatedActionData(InspectorActionData& data) const override {
        ++evaluatedCalls;
        if (!hasEvaluated) return false;
        data = evaluated;
        return true;
    }
    bool GetActionDataById(std::uint64_t id, InspectorActionData& data,
                           void (*check)()) const override {
        ++byIdCalls;
        if (check == nullptr) return false;
        if (id >= 21 && id <= 25) {
            data = InspectorActionData();
            data.id = id;
            data.offer = true;
            return true;
        }
        if (id != byId.id) return false;
        data = byId;
        return true;
    }

    bool hasRunning = false;
    bool hasEvaluated = true;
    InspectorActionData running;
    InspectorActionData evaluated;
    InspectorActionData byId;
    mutable int evaluatedCalls = 0;
    mutable int byIdCalls = 0;
};

// A context with the action interface whose operations it does not offer.
class BareActionContext : public InspectorContext, public InspectorActionContext {};

// The state of the "CurrentAction" dependency as the engine reads it when it checks a
// fingerprint.
std::uint32_t CurrentActionState(const InspectorContext* context) {
    const InspectorContextMaintainer maintainer(context);
    for (std::uint32_t n = 0; n < GlobalDependencyCount(); ++n) {
        const GlobalDependencyEntry entry = LookupGlobalDependency(n);
        if (std::string(reinterpret_cast<const char*>(entry.name.begin()), entry.name.Size()) !=
            "CurrentAction")
            continue;
        Fingerprinter fingerprinter;
        entry.fingerprint(fingerprinter);
        return fingerprinter.Sum();
    }
    ADD_FAILURE() << "no CurrentAction dependency";
    return 0;
}

class ActionAnswers : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (!locale.Use(GetParam())) GTEST_SKIP() << GetParam() << " is not installed";
        parameters.clear();
        context.byId.id = 12;
    }
    std::string Answer(const std::string& text) { return RelevanceAnswer(text, &context); }

    Testing::ScopedLocale locale;
    ActionContext context;
};

TEST_P(ActionAnswers, TheThreeWaysToAnAction) {
    context.evaluated.id = 5;
    context.running.id = 6;
    context.hasRunning = true;
    EXPECT_EQ(Answer("id of action"), "5");
    EXPECT_EQ(Answer("id of active action"), "6");
    EXPECT_EQ(Answer("id of action 12"), "12");
    EXPECT_EQ(Answer("exists action 13"), "False");
    context.hasRunning = false;
    context.hasEvaluated = false;
    EXPECT_EQ(Answer("exists active action"), "False");
    EXPECT_EQ(Answer("exists action"), "False");
}

TEST_P(ActionAnswers, NumbersOutsideTheIdsGiveNothing) {
    context.byId.id = 4294967296ULL;
    EXPECT_EQ(Answer("exists action 4294967296"), "False");
    EXPECT_EQ(context.byIdCalls, 0);
    EXPECT_EQ(Answer("exists action (-12)"), "False");
    EXPECT_EQ(context.byIdCalls, 0);
    context.byId.id = 4294967295ULL;
    EXPECT_EQ(Answer("id of action 4294967295"), "4294967295");
}

TEST_P(ActionAnswers, CodesThatApplyOnlyWhenConstrained) {
    struct Case {
        bool constrained;
        unsigned code;
        const char* answers; // constraint, system constraint, download failure
    };
    const Case cases[] = {
        {true, 205, "0 5 <none>"},
        {true, 214, "0 14 1"},
        {true, 150, "150 <none> <none>"},
        {true, 200, "200 <none> <none>"},
        {true, 215, "0 15 2"},
        {false, 205, "<none> <none> <none>"},
        {false, 214, "<none> <none> <none>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        context.evaluated.constrained = c.constrained;
        context.evaluated.statusCode = static_cast<std::uint8_t>(c.code);
        // A plural answers "<none>" when the property does not apply.
        const auto one = [&](const std::string& what) { return Answer(what + "s of action"); };
        EXPECT_EQ(one("constraint") + " " + one("system constraint") + " " +
                      one("download failure"),
                  c.answers);
        EXPECT_EQ(Answer("constrained of action"), c.constrained ? "True" : "False");
    }
}

TEST_P(ActionAnswers, PropertiesThatApplyOnlyToSomeActions) {
    context.evaluated.activeLineNumber = 0;
    EXPECT_EQ(Answer("active line number of action"), "0");
    context.evaluated.groupLeader = true;
    EXPECT_EQ(Answer("exists active line number of action"), "False");
    EXPECT_EQ(Answer("exists pending time of action"), "False");
    EXPECT_EQ(Answer("exists origin dravin id of action"), "False");
    EXPECT_EQ(Answer("exists exit code of action"), "False");
    context.evaluated.exitCode = -3;
    context.evaluated.exitCodeValid = true;
    context.evaluated.originId = 77;
    context.evaluated.dateTrue = Instant(1700000000LL * 1000000);
    EXPECT_EQ(Answer("exit code of action"), "-3");
    EXPECT_EQ(Answer("origin dravin id of action"), "77");
    EXPECT_EQ(Answer("pending time of action"), "Tue, 14 Nov 2023 22:13:20 +0000");
}

TEST_P(ActionAnswers, StatusWords) {
    struct Case {
        bool active, pending, constrained, leader, failed;
        unsigned runs;
        const char* word;
    };
    const Case cases[] = {
        {true, false, false, false, false, 1, "Running"},
        {false, true, true, false, false, 1, "Waiting"},
        {false, true, false, false, false, 0, "Not Executed"},
        {false, true, false, false, false, 1, "Failed"},
        {false, false, false, false, false, 1, "Executed"},
        {false, false, false, false, false, 0, "Not Relevant"},
        {false, false, false, true, true, 1, "Failed"},
        {false, true, false, true, false, 1, "Executed"},
        {true, true, true, true, true, 0, "Running"},
        {false, true, false, true, true, 1, "Failed"},
        {false, true, true, true, true, 0, "Waiting"},
        {false, false, true, true, false, 1, "Executed"},
        {false, false, false, false, true, 1, "Executed"},
        {false, false, false, true, true, 0, "Not Relevant"},
    };
    for (const Case& c : cases) {
        context.evaluated.active = c.active;
        context.evaluated.pending = c.pending;
        context.evaluated.constrained = c.constrained;
        context.evaluated.groupLeader = c.leader;
        context.evaluated.groupFailed = c.failed;
        context.evaluated.firstActiveCount = static_cast<std::uint16_t>(c.runs);
        EXPECT_EQ(Answer("status of action"), c.word);
        // The string form carries the same word.
        EXPECT_NE(Answer("action as string").find(std::string(":s=") + c.word + ":"),
                  std::string::npos)
            << c.word;
    }
}

TEST_P(ActionAnswers, TheStringFormOfAFullRecord) {
    InspectorActionData& a = context.evaluated;
    a.pending = true;
    a.id = 9;
    a.dateTrue = Instant(1500000999999);
    a.constrained = true;
    a.statusCode = 214;
    a.firstActiveCount = 1;
    a.activeCount = 1;
    a.lastChangeTime = Instant(2000000);
    a.groupLeader = true;
    a.subActionId = 10;
    a.subActionNumber = 0xFFFFFFFF;
    a.exitCode = 0;
    a.exitCodeValid = true;
    EXPECT_EQ(Answer("action as string"),
              ":pending=1:id=9:pt=1500000:constrained=1:constraint=0:sysconstraint=14:df=1:"
              "fac=1:ac=1:al=0:lal=0:lct=2:wfd=0:act=0:s=Waiting:pr=0:pl=0:aid=10:ec=0:");
}

TEST_P(ActionAnswers, Parameters) {
    EXPECT_EQ(Answer("exists parameter \"name\""), "False");
    context.evaluated.parameterLookup = &FindParameter;
    EXPECT_EQ(Answer("exists parameter \"name\""), "False");
    parameters["name"] = "value\xC3\xA9";
    EXPECT_EQ(Answer("parameter \"name\""), "value\xC3\xA9");
    EXPECT_EQ(Answer("parameter \"name\" of action"), "value\xC3\xA9");
    context.hasEvaluated = false;
    EXPECT_EQ(Answer("exists parameter \"name\""), "False");
}

TEST_P(ActionAnswers, TheHeadersOfTheActionsMessage) {
    context.evaluated.index = 3;
    EXPECT_EQ(Answer("names of headers of action"), "Subject; X-Note; x-note");
    EXPECT_EQ(Answer("values of headers \"x-note\" of action"), "a; b");
    context.evaluated.index = 4;
    EXPECT_EQ(Answer("number of headers of action"), "0");
    context.GetDravinHeader = nullptr;
    context.evaluated.index = 3;
    EXPECT_EQ(Answer("names of headers of action"), "evaluate: InspectorDravinContextError");
}

TEST_P(ActionAnswers, ResultsOfActionHoldUntilItsCountsChange) {
    context.evaluated.activeCount = 1;
    const std::uint32_t first = CurrentActionState(&context);
    context.evaluated.id = 99;
    context.evaluated.lastActiveLineNumber = 4;
    EXPECT_EQ(CurrentActionState(&context), first);
    context.evaluated.activeCount = 2;
    EXPECT_NE(CurrentActionState(&context), first);
    const std::uint32_t second = CurrentActionState(&context);
    context.evaluated.firstActiveCount = 1;
    EXPECT_NE(CurrentActionState(&context), second);
    // No current action reads as both counts 0.
    context.evaluated = InspectorActionData();
    const std::uint32_t zero = CurrentActionState(&context);
    context.hasEvaluated = false;
    EXPECT_EQ(CurrentActionState(&context), zero);
}

TEST_P(ActionAnswers, TheRelevantOffersOfASite) {
    evaluatingRelevance = false;
    EXPECT_EQ(Answer("ids of relevant offer actions of current site"), "22; 24");
    EXPECT_EQ(Answer("offers of relevant offer actions of current site"), "True; True");
    evaluatingRelevance = true;
    EXPECT_EQ(Answer("ids of relevant offer actions of current site"),
              "evaluate: CannotEvaluateNow");
    evaluatingRelevance = false;
}

TEST_P(ActionAnswers, AValueIsASnapshot) {
    context.evaluated.activeCount = 1;
    // Two properties of one value read the same copy even if the state moves in between.
    EXPECT_EQ(Answer("(active count of it, active count of it) of action"), "1, 1");
    EXPECT_EQ(context.evaluatedCalls, 1);
}

INSTANTIATE_TEST_SUITE_P(Locales, ActionAnswers, testing::Values("C.UTF-8", "C"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

TEST(ActionContexts, WithoutTheInterfaceOrItsOperations) {
    EXPECT_EQ(RelevanceAnswer("exists action", nullptr), "evaluate: NoInspectorContext");
    InspectorContext plain;
    EXPECT_EQ(RelevanceAnswer("exists action 3", &plain), "evaluate: NoInspectorContext");
    BareActionContext bare;
    EXPECT_EQ(RelevanceAnswer("exists action", &bare), "evaluate: InspectorActionContextError");
    EXPECT_EQ(RelevanceAnswer("exists action 3", &bare), "evaluate: InspectorActionContextError");
}

TEST(ActionVocabulary, Phrases) {
    EXPECT_EQ(TypeNamed("action").Fingerprint(), nullptr);
    ExpectProperties({
        {"", "action", "actions", "", "action"},
        {"", "action", "actions", "integer", "action", UnknownDependency},
        {"", "active action", "active actions", "", "action", UnknownDependency},
        {"", "parameter", "parameters", "string", "string", UnknownDependency},
        {"action", "parameter", "parameters", "string", "string", UnknownDependency},
        {"action", "id", "ids", "", "integer", UnknownDependency},
        {"action", "constraint", "constraints", "", "integer", UnknownDependency},
        {"action", "system constraint", "system constraints", "", "integer", UnknownDependency},
        {"action", "first active count", "first active counts", "", "integer",
         DependsOnlyOnParameters},
        {"action", "active count", "active counts", "", "integer", DependsOnlyOnParameters},
        {"action", "active line number", "active line numbers", "", "integer", UnknownDependency},
        {"action", "last active line number", "last active line numbers", "", "integer",
         UnknownDependency},
        {"action", "origin dravin id", "origin dravin ids", "", "integer", UnknownDependency},
        {"action", "constrained", "constraineds", "", "boolean", UnknownDependency},
        {"action", "pending", "pendings", "", "boolean", UnknownDependency},
        {"action", "waiting for download", "waiting for downloads", "", "boolean",
         UnknownDependency},
        {"action", "active", "actives", "", "boolean", UnknownDependency},
        {"action", "pending restart", "pending restarts", "", "boolean", UnknownDependency},
        {"action", "pending login", "pending logins", "", "boolean", UnknownDependency},
        {"action", "group leader", "group leaders", "", "boolean", UnknownDependency},
        {"action", "offer", "offers", "", "boolean", UnknownDependency},
        {"action", "offer accepted", "offer accepteds", "", "boolean", UnknownDependency},
        {"action", "persistent constraint", "persistent constraints", "", "integer",
         UnknownDependency},
        {"action", "pending time", "pending times", "", "time", UnknownDependency},
        {"action", "complete time", "complete times", "", "time", UnknownDependency},
        {"action", "active start time", "active start times", "", "time", UnknownDependency},
        {"action", "last active time", "last active times", "", "time", UnknownDependency},
        {"action", "last change time", "last change times", "", "time", UnknownDependency},
        {"action", "download failure", "download failures", "", "integer", UnknownDependency},
        {"action", "exit code", "exit codes", "", "integer", UnknownDependency},
        {"action", "status", "statuss", "", "string", UnknownDependency},
    });
    ExpectCasts({{"action", "string", "string", UnknownDependency}});
}

} // namespace

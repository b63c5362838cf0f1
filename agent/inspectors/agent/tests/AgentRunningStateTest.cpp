// The agent's running state in relevance over context doubles: pending restarts through the
// agent's own pending-restart context, the power level, the evaluation cycle with its averages,
// shares and tracked evaluations, the upload progress, report encryption, the wake-on-LAN subnet
// and the agent context, and the contexts that lack what the inspectors need.
#include "agent/eval/context/TarnelContext.h"
#include "agent/eval/context/TarnelServices.h"
#include "agent/eval/context/tests/NothingTarnelServices.h"
#include "agent/inspectors/agent/PowerLevel.h"
#include "agent/inspectors/usage/tests/AgentStateAnswers.h"
#include "files/inspectors/client/Client.h"
#include "foundation/core/textview/StdTextViews.h"
#include "relevance/engine/contexts/InspectorEvaluationManagerContext.h"
#include "relevance/engine/contexts/InspectorFipsContext.h"
#include "relevance/engine/contexts/InspectorLibraryContext.h"
#include "relevance/engine/contexts/InspectorStatusContext.h"
#include "relevance/engine/contexts/InspectorStorageContext.h"
#include "relevance/engine/contexts/WakeOnLanContext.h"
#include "relevance/engine/registry/InspectorContext.h"
#include "testing/ScopedLocale.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace {

using AgentStateTest::MessageOf;

std::string TextOf(const inspector_string& text) {
    return UTF8ToStd(text.Text());
}

// ---- Pending restarts ----

class RestartServices : public Testing::NothingTarnelServices {
public:
    bool IsAnyRestartPending() override { return pending; }
    std::vector<std::string> PendingRestartNames() override { return names; }
    bool pending = false;
    std::vector<std::string> names;
};

class RestartContext : public InspectorContext, public ClientPendingRestartContext {};

class PendingRestartAnswers : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (!locale.Use(GetParam())) GTEST_SKIP() << GetParam() << " is not installed";
        TarnelServices::Install(&services);
    }
    void TearDown() override { TarnelServices::Install(nullptr); }
    std::string Answer(const std::string& text) { return RelevanceAnswer(text, &context); }

    Testing::ScopedLocale locale;
    RestartServices services;
    RestartContext context;
};

TEST_P(PendingRestartAnswers, ANamedRestartIsPendingOnlyWhileARestartIs) {
    services.names = {"Patch42"};
    EXPECT_EQ(Answer("pending restart"), "False");
    services.pending = true;
    EXPECT_EQ(Answer("pending restart"), "True");
    EXPECT_EQ(Answer("pending restart \"Patch42\""), "True");
    EXPECT_EQ(Answer("pending restart \"PATCH42\""), "True");
    EXPECT_EQ(Answer("pending restart \"Patch4\""), "False");
    EXPECT_EQ(Answer("pending restart \"Patch42 \""), "False");
    // The restart happened; the name is still listed.
    services.pending = false;
    EXPECT_EQ(Answer("pending restart \"Patch42\""), "False");
    EXPECT_EQ(Answer("pending restart names"), "Patch42");
}

TEST_P(PendingRestartAnswers, TheNamesInTheAgentsOrder) {
    services.pending = true;
    services.names = {"zel-b", "\xc3\x89t\xc3\xa9", "zel-a"};
    EXPECT_EQ(Answer("pending restart names"), "zel-b; \xc3\x89t\xc3\xa9; zel-a");
    // Other bytes than ASCII letters must match exactly.
    EXPECT_EQ(Answer("pending restart \"\xc3\x89t\xc3\xa9\""), "True");
    EXPECT_EQ(Answer("pending restart \"\xc3\xa9t\xc3\xa9\""), "False");
    EXPECT_EQ(MessageOf("pending restart name", &context),
              "E: Singular expression refers to non-unique object.");
    services.names.clear();
    EXPECT_EQ(Answer("number of pending restart names"), "0");
    EXPECT_EQ(MessageOf("pending restart name", &context),
              "E: Singular expression refers to nonexistent object.");
    EXPECT_EQ(Answer("pending restart \"zel-a\""), "False");
}

TEST_P(PendingRestartAnswers, NotInAContextWithoutTheInterface) {
    for (const char* text : {"pending restart", "pending restart \"x\"", "pending restart names"})
        EXPECT_EQ(MessageOf(text, nullptr), "E: No inspector context.") << text;
}

INSTANTIATE_TEST_SUITE_P(Locales, PendingRestartAnswers, testing::Values("C.UTF-8", "C"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

// ---- Power level ----

TEST(PowerLevel, ThisComputerIsOnAFullBatteryPluggedIn) {
    EXPECT_EQ(RelevanceAnswer("power level as string"), "full battery power plugged in");
    EXPECT_EQ(RelevanceAnswer("(full of it, plugged of it) of power level"), "True, True");
    EXPECT_EQ(RelevanceAnswer("(normal of it, low of it, ups of it) of power level"),
              "False, False, False");
    EXPECT_EQ(RelevanceAnswer("power level = power level"), "bind: OperationNotDefined");
}

TEST(PowerLevel, TheStringNamesTheBatteryThenTheSupply) {
    struct Case {
        std::int32_t flags;
        const char* text;
    };
    for (const Case& c :
         {Case{129, "full battery power plugged in"}, Case{66, "normal battery power on ups"},
          Case{0, "unplugged"}, Case{4 | 64 | 128, "low battery power plugged in"},
          Case{1 | 2 | 4, "full battery power unplugged"}, Case{64, "on ups"},
          Case{-1, "full battery power plugged in"}})
        EXPECT_EQ(TextOf(AsString(power_level(c.flags, 255))), c.text) << c.flags;
}

// ---- Evaluation cycle, upload progress ----

std::array<TimeInterval, 13> times{};
TimeInterval average;
TimeInterval maximum;
std::optional<std::vector<TrackingLogEntry>> tracked;

const TimeInterval* Times() {
    return times.data();
}
TimeInterval Average() {
    return average;
}
TimeInterval Maximum() {
    return maximum;
}
const TrackingLogEntry* Tracked(std::uint32_t& count) {
    if (!tracked) return nullptr;
    count = static_cast<std::uint32_t>(tracked->size());
    return tracked->data();
}

FileLocation executable;
const FileLocation& Executable() {
    return executable;
}

class CycleContext : public InspectorContext,
                     public InspectorStorageContext,
                     public InspectorEvaluationManagerContext,
                     public InspectorStatusContext {
public:
    CycleContext() {
        GetExecutableLocation = &Executable;
        GetEvaluationTimeIntervals = &Times;
        GetAvgCycleTimeInterval = &Average;
        GetMaxCycleTimeInterval = &Maximum;
        GetTrackingLog = &Tracked;
    }
    bool GetUploadStatusString(AutoUString<UTF8>& status) const override {
        if (!progress) return false;
        status = MakeUString(StdToUTF8Ref(*progress));
        return true;
    }
    std::optional<std::string> progress;
};

// Only what the client needs.
class ClientOnly : public InspectorContext, public InspectorStorageContext {
public:
    ClientOnly() { GetExecutableLocation = &Executable; }
};

class EvaluationCycleAnswers : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (!locale.Use(GetParam())) GTEST_SKIP() << GetParam() << " is not installed";
        executable = FileLocation(StdToUTF8Ref(folder.WriteFile("ZELClient", "agent")));
        ResetClientForTesting();
        times.fill(TimeInterval(0));
        average = maximum = TimeInterval(0);
        tracked.reset();
    }
    void TearDown() override { ResetClientForTesting(); }
    std::string Answer(const std::string& text) { return RelevanceAnswer(text, &context); }

    Testing::ScopedLocale locale;
    Testing::TemporaryFolder folder;
    CycleContext context;
};

constexpr const char* cycle = " of evaluationcycle of client";

TEST_P(EvaluationCycleAnswers, AveragesAndMaximaInWholeMilliseconds) {
    average = TimeInterval(1999);
    maximum = TimeInterval(250000);
    EXPECT_EQ(Answer(std::string("average") + cycle), "1");
    EXPECT_EQ(Answer(std::string("average duration") + cycle + " = 1999 * microsecond"), "True");
    EXPECT_EQ(Answer(std::string("maximum") + cycle), "250");
    EXPECT_EQ(Answer(std::string("maximum duration") + cycle + " = 250 * millisecond"), "True");
    average = TimeInterval(0);
    maximum = TimeInterval(-3);
    for (const char* phrase : {"average", "average duration", "maximum", "maximum duration"})
        EXPECT_EQ(Answer(std::string("exists ") + phrase + cycle), "False") << phrase;
}

TEST_P(EvaluationCycleAnswers, EveryActivitysDurationAndShare) {
    const char* activities[] = {"sleep",    "relay select", "gather",       "quiet mode",
                                "archive",  "api",          "action",       "relevance",
                                "property", "report",       "client query", "other"};
    // The host's order: the total first, then sleeping ... other, with client queries 11th.
    const int slot[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    times[0] = TimeInterval(1000000);
    for (int i = 0; i < 12; ++i)
        times[static_cast<std::size_t>(slot[i])] = TimeInterval((i + 1) * 10000);
    EXPECT_EQ(Answer(std::string("total duration") + cycle + " = second"), "True");
    for (int i = 0; i < 12; ++i) {
        const std::string activity = activities[i];
        EXPECT_EQ(Answer(activity + " duration" + cycle + " = " + std::to_string((i + 1) * 10) +
                         " * millisecond"),
                  "True")
            << activity;
        EXPECT_EQ(Answer("((" + activity + " percent" + cycle + ") * 100) as integer"),
                  std::to_string((i + 1) * 100))
            << activity;
    }
    times[3] = TimeInterval(123456);
    EXPECT_EQ(Answer(std::string("gather percent") + cycle), "12.35");
    EXPECT_EQ(Answer(std::string("significance threshold of gather percent") + cycle), "0.0100");
}

TEST_P(EvaluationCycleAnswers, NothingMeasuredYet) {
    EXPECT_EQ(Answer(std::string("total duration") + cycle + " = 0 * second"), "True");
    EXPECT_EQ(Answer(std::string("sleep duration") + cycle + " = 0 * second"), "True");
    EXPECT_EQ(Answer(std::string("sleep percent") + cycle), "NaN");
    EXPECT_EQ(
        Answer(std::string("(invalid of it, divided by zero of it) of sleep percent") + cycle),
        "True, False");
    times[0] = TimeInterval(0);
    times[1] = TimeInterval(5);
    EXPECT_EQ(
        Answer(std::string("(infinite of it, divided by zero of it) of sleep percent") + cycle),
        "True, True");
    // A host without the members has measured nothing either.
    context.GetEvaluationTimeIntervals = nullptr;
    context.GetAvgCycleTimeInterval = nullptr;
    context.GetMaxCycleTimeInterval = nullptr;
    context.GetTrackingLog = nullptr;
    EXPECT_EQ(Answer(std::string("other duration") + cycle + " = 0 * second"), "True");
    EXPECT_EQ(Answer(std::string("exists average") + cycle), "False");
    EXPECT_EQ(Answer(std::string("number of track dravins") + cycle), "0");
}

TEST_P(EvaluationCycleAnswers, TrackedEvaluationsInSecondsAndMilliseconds) {
    EXPECT_EQ(Answer(std::string("number of track dravins") + cycle), "0");
    tracked = std::vector<TrackingLogEntry>{{TimeInterval(2003500), "x"},
                                            {TimeInterval(999), "x"},
                                            {TimeInterval(61000000), "\xc3\xa9t\xc3\xa9 site"},
                                            {TimeInterval(0), ""}};
    EXPECT_EQ(Answer(std::string("track dravins") + cycle),
              "2.003: x; 0.000: x; 61.000: \xc3\xa9t\xc3\xa9 site; 0.000: ");
    EXPECT_EQ(MessageOf(std::string("track dravin") + cycle, &context),
              "E: Singular expression refers to non-unique object.");
    tracked = std::vector<TrackingLogEntry>{};
    EXPECT_EQ(Answer(std::string("number of track dravins") + cycle), "0");
}

TEST_P(EvaluationCycleAnswers, TheUploadProgressIsTheHostsText) {
    EXPECT_EQ(Answer("exists upload progress of client"), "False");
    context.progress = "No Progress";
    EXPECT_EQ(Answer("upload progress of client"), "No Progress");
    context.progress = "Uploading 2 of 3: \xc3\xa9t\xc3\xa9.tar";
    EXPECT_EQ(Answer("upload progress of client"), "Uploading 2 of 3: \xc3\xa9t\xc3\xa9.tar");
}

const InspectorLibraryInfo* NoModule(const unsigned char*, std::uint32_t) {
    return nullptr;
}

class NoHostModule : public ClientOnly, public InspectorLibraryContext {
public:
    NoHostModule() { FindByName = &NoModule; }
};

TEST_P(EvaluationCycleAnswers, TheVersionNeedsTheHostApplicationsModule) {
    ClientOnly bare;
    EXPECT_EQ(MessageOf("version of client", &bare), "E: No inspector context.");
    NoHostModule noHost;
    EXPECT_EQ(RelevanceAnswer("exists version of client", &noHost), "False");
}

TEST_P(EvaluationCycleAnswers, WithoutTheInterfaces) {
    ClientOnly bare;
    for (const char* text : {"upload progress of client", "exists evaluationcycle of client",
                             "track dravins of evaluationcycle of client"})
        EXPECT_EQ(MessageOf(text, &bare), "E: No inspector context.") << text;
}

INSTANTIATE_TEST_SUITE_P(Locales, EvaluationCycleAnswers, testing::Values("C.UTF-8", "C"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

// ---- Report encryption, the wake-on-LAN subnet, the agent context ----

class CryptographyContext : public InspectorContext,
                            public InspectorFipsContext,
                            public WakeOnLanContext {
public:
    void GetFipsData(InspectorFipsData& data) const override {
        data.encryptReportDataKnown = known;
        if (!known) return;
        data.encryptReport = encrypt;
        data.desiredEncryptReport = desired;
        data.encryptReportFailureMessage = message.c_str();
    }
    bool GetCidrString(USAsciiStringOfCapacity<68>& text) const override {
        if (cidr.empty()) return false;
        text = USAsciiStringOfCapacity<68>(ConstData(std::string_view(cidr)));
        return true;
    }
    bool GetMacAddress(USAsciiStringOfCapacity<17>&) const override { return false; }
    bool GetAddress(IPAddressUnified&) const override { return false; }
    bool GetSubnetAddress(IPSubnetUnified&) const override { return false; }

    bool known = false;
    bool encrypt = false;
    bool desired = false;
    std::string message;
    std::string cidr;
};

TEST(ClientCryptography, TheReportSendersLastRecord) {
    CryptographyContext context;
    const auto answer = [&](const std::string& text) { return RelevanceAnswer(text, &context); };
    EXPECT_EQ(answer("exists client cryptography"), "False");
    context.known = true;
    EXPECT_EQ(answer("(encrypt report of it, desired encrypt report of it) of client cryptography"),
              "False, False");
    EXPECT_EQ(answer("exists encrypt report failure message of client cryptography"), "False");
    context.desired = true;
    context.message = "Failing to load encryption certificate from masthead.";
    EXPECT_EQ(answer("(encrypt report of it, desired encrypt report of it, encrypt report failure "
                     "message of it) of client cryptography"),
              "False, True, Failing to load encryption certificate from masthead.");
    context.encrypt = true;
    context.message.clear();
    EXPECT_EQ(answer("(encrypt report of it, desired encrypt report of it) of client cryptography"),
              "True, True");
    EXPECT_EQ(MessageOf("exists client cryptography", nullptr), "E: No inspector context.");
}

TEST(WakeOnLanSubnet, TheHostsSubnetText) {
    CryptographyContext context;
    EXPECT_EQ(RelevanceAnswer("exists wake on lan subnet cidr string", &context), "False");
    context.cidr = "192.168.1.0/24";
    EXPECT_EQ(RelevanceAnswer("wake on lan subnet cidr string", &context), "192.168.1.0/24");
    context.cidr = "fd00:1:2:3::/64";
    EXPECT_EQ(RelevanceAnswer("wake on lan subnet cidr string", &context), "fd00:1:2:3::/64");
    EXPECT_EQ(MessageOf("wake on lan subnet cidr string", nullptr), "E: No inspector context.");
}

TEST(AgentContext, TheSameAnswersInAnyContext) {
    CryptographyContext context;
    for (const InspectorContext* in : {static_cast<const InspectorContext*>(nullptr),
                                       static_cast<const InspectorContext*>(&context)})
        EXPECT_EQ(RelevanceAnswer("(in agent context, in proxy agent context, in pellmarch "
                                  "context)",
                                  in),
                  "True, False, False");
    EXPECT_EQ(RelevanceAnswer("in agent contexts"), "True");
}

} // namespace

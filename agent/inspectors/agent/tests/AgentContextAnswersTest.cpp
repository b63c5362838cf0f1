// The agent's running state through the agent's own inspector context and its services: the
// client's version from its version table, the upload worker's progress while it is published,
// no pending restart, the wake-on-LAN subnet of the stored adapter text, the evaluation manager's
// times and the report-encryption state the report sender records; and the agent context and
// version in the query tools' context as well.
#include "agent/crypto/fipscontext/EvalFipsContext.h"
#include "agent/eval/context/EvalContext.h"
#include "agent/eval/context/InspectorLibraryList.h"
#include "agent/eval/context/tests/NothingTarnelServices.h"
#include "agent/eval/context/tests/TarnelServicesFixture.h"
#include "agent/inspectors/usage/tests/AgentStateAnswers.h"
#include "agent/main/inspection/AgentTarnelServices.h"
#include "agent/main/inspection/tests/AgentShareTarnelServices.h"
#include "agent/main/upload/UploadManager.h"
#include "relevance/tests/RelevanceAnswers.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

using AgentStateTest::MessageOf;

class AgentStateServices : public Testing::NothingTarnelServices {
public:
    std::string WakeOnLanAdapterText() override { return adapter; }
    TimeInterval AvgCycleTime() override { return TimeInterval(1999); }
    const TimeInterval* EvaluationTimeIntervals() override { return times.data(); }

    std::string adapter;
    std::array<TimeInterval, 13> times{};
};

class AgentStateContext : public TarnelServicesFixture {
protected:
    void InstallServices() override {
        // As the programs do at start-up, once.
        static const bool listed = (AddApplicationToModuleList(), true);
        static_cast<void>(listed);
        TarnelServices::Install(&services);
    }
    std::string Answer(const std::string& text) { return RelevanceAnswer(text, &context); }

    AgentStateServices services;
};

TEST_P(AgentStateContext, TheClientsVersionIsItsVersionTables) {
    EXPECT_EQ(Answer("version of client"), ZEL_BUILD_VERSION);
    EXPECT_EQ(Answer("version of client = version \"" ZEL_BUILD_VERSION "\""), "True");
    EXPECT_EQ(Answer("version of client < version \"" ZEL_BUILD_VERSION ".1\""), "True");
    EXPECT_EQ(Answer("version of client > version \"1\""), "True");
    // The query tools' context answers the same.
    EvalContext tools(nullptr);
    SetEvalContext(tools, false);
    EXPECT_EQ(RelevanceAnswer("version of client", &tools), ZEL_BUILD_VERSION);
}

TEST_P(AgentStateContext, TheAgentContextIsTheSameInTheAgentAndInTheQueryTools) {
    EvalContext tools(nullptr);
    SetEvalContext(tools, false);
    const std::string question = "(in agent context, in proxy agent context, in pellmarch context)";
    EXPECT_EQ(Answer(question), "True, False, False");
    EXPECT_EQ(RelevanceAnswer(question, &tools), "True, False, False");
}

TEST_P(AgentStateContext, NoRestartIsPendingInTheAgent) {
    EXPECT_EQ(Answer("pending restart"), "False");
    EXPECT_EQ(Answer("pending restart \"Patch42\""), "False");
    EXPECT_EQ(Answer("number of pending restart names"), "0");
    EvalContext tools(nullptr);
    SetEvalContext(tools, false);
    EXPECT_EQ(MessageOf("pending restart", &tools), "E: No inspector context.");
}

TEST_P(AgentStateContext, TheWakeOnLanSubnetIsTheStoredAdaptersSubnet) {
    EXPECT_EQ(Answer("exists wake on lan subnet cidr string"), "False");
    services.adapter = "00-11-22-AA-BB-CC_192.168.10.0/24_192.168.10.37_1";
    EXPECT_EQ(Answer("wake on lan subnet cidr string"), "192.168.10.0/24");
    EXPECT_EQ(Answer("wake on lan subnet cidr string = registration cidr address of client"),
              "False");
    services.adapter = "garbage";
    EXPECT_EQ(Answer("exists wake on lan subnet cidr string"), "False");
}

TEST_P(AgentStateContext, TheEvaluationCycleIsTheEvaluationManagers) {
    services.times[0] = TimeInterval(4000000);
    services.times[8] = TimeInterval(1000000);
    EXPECT_EQ(Answer("average of evaluationcycle of client"), "1");
    EXPECT_EQ(Answer("(relevance percent of evaluationcycle of client * 100) as integer"), "2500");
    EXPECT_EQ(Answer("exists maximum of evaluationcycle of client"), "False");
    EXPECT_EQ(Answer("number of track dravins of evaluationcycle of client"), "0");
}

INSTANTIATE_TEST_SUITE_P(Locales, AgentStateContext, testing::Values("C.UTF-8", "C"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

class SilentUploadLog final : public UploadManagerLog {
public:
    void LogMessage(const UStringRef<UTF8>&) override {}
    void LogDebugMessage(const UStringRef<UTF8>&) override {}
};

// The agent's services from the control loop and the main driver.
class AgentServicesContext : public TarnelServicesFixture {
protected:
    void InstallServices() override {
        StoragePath::SetStorageLocation(FileLocation(StdToUTF8Ref(folder.Path())));
        Testing::InstallAgentShareTarnelServices();
    }
};

TEST_P(AgentServicesContext, TheUploadProgressIsTheUploadWorkersWhileItIsPublished) {
    SilentUploadLog log;
    UploadManagerEnvironment environment;
    environment.bufferFolder = folder.Child("Upload");
    UploadManager manager("upload", log, true, "", environment);
    EXPECT_EQ(RelevanceAnswer("exists upload progress of client", &context), "False");
    {
        PublishedUploadManager published(manager);
        EXPECT_EQ(RelevanceAnswer("upload progress of client", &context), "No Progress");
        manager.SetUploadProgress("Uploading 1 of 2", false);
        EXPECT_EQ(RelevanceAnswer("upload progress of client", &context), "Uploading 1 of 2");
    }
    EXPECT_EQ(RelevanceAnswer("exists upload progress of client", &context), "False");
}

INSTANTIATE_TEST_SUITE_P(Locales, AgentServicesContext, testing::Values("C.UTF-8", "C"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

// The report-encryption state is the process's own from the first report on, so one run of this
// test sees it before and after.
class ReportEncryptionContext : public TarnelServicesFixture {
protected:
    void InstallServices() override {}
};

TEST_P(ReportEncryptionContext, NoneBeforeTheFirstReportThenWhatTheSenderRecorded) {
    const auto answer = [&](const std::string& text) { return RelevanceAnswer(text, &context); };
    const std::string all = "(encrypt report of it, desired encrypt report of it, encrypt report "
                            "failure message of it) of client cryptography";
    EXPECT_EQ(answer("exists client cryptography"), "False");
    SetEncryptReportContext(false, false, "");
    EXPECT_EQ(answer("(encrypt report of it, desired encrypt report of it) of client "
                     "cryptography"),
              "False, False");
    EXPECT_EQ(answer("exists encrypt report failure message of client cryptography"), "False");
    // What the report sender records when the masthead's certificate cannot be loaded.
    SetEncryptReportContext(false, true, "Failing to load encryption certificate from masthead.");
    EXPECT_EQ(answer(all), "False, True, Failing to load encryption certificate from masthead.");
    SetEncryptReportContext(true, true, "");
    EXPECT_EQ(answer("encrypt report of client cryptography"), "True");
    // The query tools read the same state.
    EvalContext tools(nullptr);
    SetEvalContext(tools, false);
    EXPECT_EQ(RelevanceAnswer("encrypt report of client cryptography", &tools), "True");
}

INSTANTIATE_TEST_SUITE_P(Locale, ReportEncryptionContext, testing::Values("C"),
                         [](const testing::TestParamInfo<const char*>&) {
                             return std::string("C");
                         });

} // namespace

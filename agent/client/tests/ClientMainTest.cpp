// The driver's stop routines and its early stops: each routine's reason, shut-down entry and
// text; and ClientMain run in a child that sees a test's folders as /var/opt and /etc/opt, for a
// second instance, storage that cannot be made, a missing masthead, a failing initialisation and
// an initialisation that changes the desired FIPS mode.
#include "agent/client/ClientMain.h"
#include "agent/client/AgentInitialisation.h"
#include "agent/client/AgentServices.h"
#include "agent/client/ClientStartupSeams.h"
#include "agent/client/tests/RunInChild.h"

#include "agent/control/ControlManager.h"
#include "agent/control/StopReason.h"
#include "agent/control/instance/ClientPlatform.h"
#include "agent/crypto/CryptoInitialisationState.h"
#include "agent/crypto/CryptoSetUp.h"
#include "agent/crypto/fipscontext/EvalFipsContext.h"
#include "agent/main/entry/AgentPowerHistoryEnvironment.h"
#include "agent/settings/NamedSettingStores.h"
#include "agent/settings/PlatformOptions.h"
#include "agent/settings/power/AgentPowerHistoryLogger.h"
#include "agent/settings/power/PowerHistory.h"
#include "agent/settings/process/ExecutableLocation.h"
#include "files/storage/StoragePath.h"
#include "testing/LoopbackRelay.h"
#include "testing/PrivateOptFolders.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Every agent-log file below `folder`, concatenated.
std::string LogText(const fs::path& folder) {
    std::string text;
    std::error_code error;
    if (!fs::exists(folder, error)) return text;
    for (const auto& entry : fs::recursive_directory_iterator(folder, error)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".log") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream content;
        content << in.rdbuf();
        text += content.str();
    }
    return text;
}

class ChildFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!Testing::CanUsePrivateOptFolders(why)) GTEST_SKIP() << why;
        fs::create_directories(Storage());
        fs::create_directories(etcOpt.Child("ZELClient"));
    }

    std::string Storage() const { return varOpt.Child("ZELClient"); }
    std::string Log() const { return LogText(Storage()); }
    void PutMasthead(const std::string& content) {
        std::ofstream(etcOpt.Child("ZELClient/actionsite.azqm"), std::ios::binary) << content;
    }

    Testing::TemporaryFolder varOpt, etcOpt;
};

// ---- The stop routines, over the agent's storage as the start-up leaves it ----

int uninitializeCalls = 0;
bool NoInitialize() {
    return false;
}
void CountUninitialize() {
    ++uninitializeCalls;
}

// In the child: the agent's options and storage as the start-up sets them up.
void PrepareStorage() {
    InstallControlServices();
    PlatformStoragePathSetup();
    StoragePath::Create();
    ClientStartupSeams::SetInitialisation(NoInitialize, CountUninitialize);
}

// One routine's outcome: "reason|uninitialize calls|message".
std::string Outcome(const std::function<int(ControlManager&, std::string&)>& routine,
                    ControlManager& control) {
    uninitializeCalls = 0;
    std::string message;
    const int reason = routine(control, message);
    return std::to_string(reason) + "|" + std::to_string(uninitializeCalls) + "|" + message;
}

struct StopCase {
    const char* name;
    std::function<int(ControlManager&, std::string&)> routine;
    StopReason reason;
    bool uninitializes;
    bool shutdownEntry;
    // What follows the reason's text in the entry and the message.
    std::string detail;
};

using StopRoutineTest = ChildFixture;

TEST_F(StopRoutineTest, EachRoutineRecordsItsReasonAndEndsAsItsRowSays) {
    const std::string masthead = " '/etc/opt/ZELClient/actionsite.azqm'";
    const std::vector<StopCase> cases = {
        {"StopNoActionSite", StopNoActionSite, NoActionSite, true, true, ""},
        {"StopInitialRegFailure", StopInitialRegFailure, InitialRegFailure, true, true, ""},
        {"StopInitialResetFailure", StopInitialResetFailure, InitialResetFailure, true, true, ""},
        {"StopStorageCreationError", StopStorageCreationError, StorageCreationError, false, false,
         ""},
        {"StopDuplicateInstance", StopDuplicateInstance, DuplicateInstance, false, false, ""},
        {"StopFipsFailure", StopFipsFailure, FipsFailure, false, true, ""},
        {"StopMissingMasthead", StopMissingMasthead, MissingMasthead, false, true, masthead},
        {"StopExtractedMasthead", StopExtractedMasthead, ExtractedMasthead, false, true, masthead},
        {"StopCryptoLibraryError",
         [](ControlManager& control, std::string& message) {
             return StopCryptoLibraryError(control, message, "no libcrypto here");
         },
         CryptoLibraryError, false, true, ": no libcrypto here"},
        {"StopUEMOtaFailure", StopUEMOtaFailure, AuthenticatingRelayRegistrationFailure, true, true,
         ""},
        {"StopUnableToUpdateExpiredClientCertificate", StopUnableToUpdateExpiredClientCertificate,
         UnableToUpdateExpiredClientCertificate, true, true, ""},
    };
    for (const StopCase& row : cases) {
        SCOPED_TRACE(row.name);
        const std::string before = Log();
        const std::string outcome = Testing::RunInChild(varOpt.Path(), etcOpt.Path(), [&] {
            PrepareStorage();
            ControlManager control;
            return Outcome(row.routine, control);
        });
        const std::string text = std::string(StopReasonDescription(row.reason)) + row.detail;
        EXPECT_EQ(outcome, std::to_string(row.reason) + "|" +
                               std::to_string(row.uninitializes ? 1 : 0) + "|" + text);
        const std::string written = Log().substr(before.size());
        if (row.shutdownEntry)
            EXPECT_NE(written.find("Client shutdown (" + text + ")"), std::string::npos) << written;
        else
            EXPECT_EQ(written.find("Client shutdown"), std::string::npos) << written;
    }
}

TEST_F(StopRoutineTest, AnEarlierReasonIsReturnedWithItsText) {
    const std::string outcome = Testing::RunInChild(varOpt.Path(), etcOpt.Path(), [] {
        PrepareStorage();
        ControlManager control;
        control.SetStopRequest(ServiceStop);
        ControlManager other;
        other.SetStopRequest(InitialRegFailure);
        return Outcome(StopNoActionSite, control) + "\n" + Outcome(StopUEMOtaFailure, other);
    });
    EXPECT_EQ(outcome, "0|1|Service manager stop request\n2|1|" +
                           std::string(StopReasonDescription(InitialRegFailure)));
    EXPECT_NE(Log().find("Client shutdown (Service manager stop request)"), std::string::npos);
}

// ---- ClientMain ----

struct RunResult {
    int reason = -1;
    std::string message;
    // The last system power event after the run (0: none).
    int lastPowerEvent = 0;
    std::string failure;
};

// Runs ClientMain in a child; `prepare` runs there first.
// With `trackPower` the power history is enabled first, as the initialisation enables it.
RunResult RunClientMain(const std::string& varOpt, const std::string& etcOpt,
                        const std::function<void()>& prepare = {}, bool trackPower = false) {
    const std::string out = Testing::RunInChild(varOpt, etcOpt, [&] {
        if (prepare) prepare();
        AgentPowerHistoryLogger logger;
        AgentPowerHistoryEnvironment environment;
        PowerHistory history(logger, environment);
        if (trackPower)
            history.Initialize(TimeInterval::Day(), TimeInterval::Minute(), TimeInterval::Minute(),
                               TimeInterval::Minute() * 2, TimeInterval::Minute(), 100, true,
                               FileLocation(U8("/var/opt/PowerHistory.db")));
        std::string message;
        const int reason = ClientMain(nullptr, message, history);
        const auto& events = history.GetSystemPowerEvents();
        const int last = events.empty() ? 0 : static_cast<int>(events.back().type);
        return std::to_string(reason) + "\n" + std::to_string(last) + "\n" + message;
    });
    RunResult result;
    if (out[0] == '!') {
        result.failure = out.substr(1);
        return result;
    }
    std::istringstream lines(out);
    std::string reason, last;
    std::getline(lines, reason);
    std::getline(lines, last);
    result.reason = std::stoi(reason);
    result.lastPowerEvent = std::stoi(last);
    std::getline(lines, result.message, '\0');
    return result;
}

using EarlyStopTest = ChildFixture;

TEST_F(EarlyStopTest, ASecondInstanceStopsWith26AndWritesNoLog) {
    // A first agent holds the single-instance lock while a second one starts in its own process.
    const std::string out = Testing::RunInChild(varOpt.Path(), etcOpt.Path(), [] {
        PlatformStoragePathSetup();
        if (!IsOnlyInstance()) return std::string("!the first instance did not get the lock");
        int pipeFds[2];
        if (::pipe(pipeFds) != 0) return std::string("!pipe");
        const pid_t second = ::fork();
        if (second == 0) {
            AgentPowerHistoryLogger logger;
            AgentPowerHistoryEnvironment environment;
            PowerHistory history(logger, environment);
            std::string message;
            const std::string reply =
                std::to_string(ClientMain(nullptr, message, history)) + "|" + message;
            (void)!::write(pipeFds[1], reply.data(), reply.size());
            ::_exit(0);
        }
        ::close(pipeFds[1]);
        std::string reply;
        char buffer[512];
        ssize_t got;
        while ((got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
            reply.append(buffer, got);
        ::close(pipeFds[0]);
        ::waitpid(second, nullptr, 0);
        return reply;
    });
    EXPECT_EQ(out, "26|An instance of ZELClient.exe is already running");
    EXPECT_EQ(Log(), "");
}

TEST_F(EarlyStopTest, StorageThatCannotBeMadeStopsWith20AndWritesNoLog) {
    // The agent's data folder is taken by a plain file.
    std::ofstream(Storage() + "/__ZELData") << "in the way";
    const RunResult run = RunClientMain(varOpt.Path(), etcOpt.Path());
    ASSERT_EQ(run.failure, "");
    EXPECT_EQ(run.reason, StorageCreationError);
    EXPECT_EQ(run.message, StopReasonDescription(StorageCreationError));
    EXPECT_EQ(Log(), "");
}

TEST_F(EarlyStopTest, AMissingMastheadStopsWith29NamingThePath) {
    const RunResult run = RunClientMain(varOpt.Path(), etcOpt.Path());
    ASSERT_EQ(run.failure, "");
    EXPECT_EQ(run.reason, MissingMasthead);
    const std::string ending = " '/etc/opt/ZELClient/actionsite.azqm'";
    ASSERT_GE(run.message.size(), ending.size());
    EXPECT_EQ(run.message.substr(run.message.size() - ending.size()), ending);
    EXPECT_EQ(run.message, std::string(StopReasonDescription(MissingMasthead)) + ending);
    const std::string log = Log();
    EXPECT_NE(log.find("Starting client version 10.0.16.61"), std::string::npos) << log;
    EXPECT_NE(log.find("Client shutdown (" + run.message + ")"), std::string::npos) << log;
}

bool FailingInitialize() {
    ControlManager::The().SetStopRequest(ActionSiteMastheadLoadFailure);
    return false;
}
void NoteUninitialize() {}

TEST_F(EarlyStopTest, AFailedInitialisationStillFlushesThePowerHistoryAndWritesTheShutdown) {
    Testing::LoopbackRelay relay;
    fs::copy_file(relay.MastheadPath(), etcOpt.Child("ZELClient/actionsite.azqm"));
    const RunResult run = RunClientMain(
        varOpt.Path(), etcOpt.Path(),
        [] { ClientStartupSeams::SetInitialisation(FailingInitialize, NoteUninitialize); }, true);
    ASSERT_EQ(run.failure, "");
    EXPECT_EQ(run.reason, ActionSiteMastheadLoadFailure);
    EXPECT_EQ(run.message, StopReasonDescription(ActionSiteMastheadLoadFailure));
    EXPECT_EQ(run.lastPowerEvent, OffEvent);
    const std::string log = Log();
    EXPECT_EQ(log.find("Unhandled error"), std::string::npos) << log;
    EXPECT_NE(log.find("Client shutdown (" + run.message + ")"), std::string::npos) << log;
}

TEST_F(EarlyStopTest, ACryptoLibraryThatCannotBeLoadedStopsWith33AndItsText) {
    // The child is a fork of this process: once an earlier test of the process has set the
    // library up (or marked it so), the child's start-up binds nothing and cannot fail. The
    // installed program's own run covers the case in a fresh process
    // (ZELClientProgramTest.ACryptoLibraryThatCannotBeFoundStopsTheStartWith33).
    if (IsOpenSSLInitialized())
        GTEST_SKIP() << "the crypto library is already set up in this process";
    Testing::LoopbackRelay relay;
    fs::copy_file(relay.MastheadPath(), etcOpt.Child("ZELClient/actionsite.azqm"));
    Testing::TemporaryFolder noLibraries;
    const std::string folder = noLibraries.Path();
    const RunResult run = RunClientMain(varOpt.Path(), etcOpt.Path(),
                                        [folder] { ::setenv("ZEL_LIBPATH", folder.c_str(), 1); });
    ASSERT_EQ(run.failure, "");
    EXPECT_EQ(run.reason, CryptoLibraryError);
    const std::string prefix = std::string(StopReasonDescription(CryptoLibraryError)) + ": ";
    EXPECT_EQ(run.message.substr(0, prefix.size()), prefix);
    EXPECT_NE(run.message.find(folder + "/libZELcrypto.so"), std::string::npos) << run.message;
    EXPECT_NE(Log().find("Client shutdown (" + run.message + ")"), std::string::npos) << Log();
}

TEST_F(EarlyStopTest, AnUnexpectedErrorAfterTheOptionsAreLoadedStopsWith7) {
    // A masthead file that is not a signed masthead: reading its FIPS requirement throws.
    PutMasthead("not a masthead\n");
    const RunResult run = RunClientMain(varOpt.Path(), etcOpt.Path());
    ASSERT_EQ(run.failure, "");
    EXPECT_EQ(run.reason, UnexpectedError);
    EXPECT_EQ(run.message, StopReasonDescription(UnexpectedError));
    const std::string log = Log();
    EXPECT_NE(log.find("Unhandled error: "), std::string::npos) << log;
    EXPECT_NE(log.find("Client shutdown (Unexpected error)"), std::string::npos) << log;
}

// Initialize as the agent runs it, after which the desired FIPS mode changes as the refresh after
// a replaced action masthead changes it: the setting now requires FIPS mode, which the running
// crypto library is not in.
bool InitializeThenRequireFips() {
    if (!Initialize()) return false;
    if (!ZELClientSettingStore().SetString(U8("_ZELClient_Cryptography_FipsMode"), U8("required")))
        return false;
    return RefreshFipsModeFromConfiguration(UnixPlatform::ActionMasthead(), nullptr, 0) &&
           GetDesiredFipsMode() && !IsInDesiredFipsMode();
}

extern "C" void StopOnTerm(int) {
    ControlManager::The().SetStopRequestFromSignal(ServiceStop);
}

TEST_F(EarlyStopTest, AFipsModeChangedByTheInitialisationRestartsTheAgentThroughItsAction) {
    Testing::LoopbackRelay relay;
    fs::copy_file(relay.MastheadPath(), etcOpt.Child("ZELClient/actionsite.azqm"));
    // As installed: the settings file, empty.
    std::ofstream(Storage() + "/zelclient.config");
    // The agent's program as the restart action starts it: the stand-in notes its arguments and
    // stops the agent as "-restart" does, through the service manager's signal.
    Testing::TemporaryFolder program;
    const std::string stub = program.Child("ZELClient");
    const std::string noted = program.Child("arguments");
    const RunResult run = RunClientMain(varOpt.Path(), etcOpt.Path(), [&] {
        std::ofstream(stub) << "#!/bin/sh\necho \"$@\" > '" << noted << "'\nkill -TERM "
                            << ::getpid() << "\n";
        ::chmod(stub.c_str(), 0755);
        std::string first = stub;
        char* arguments[] = {first.data(), nullptr};
        ExecutableLocation(1, arguments);
        struct sigaction action {};
        action.sa_handler = StopOnTerm;
        ::sigaction(SIGTERM, &action, nullptr);
        ClientStartupSeams::SetInitialisation(InitializeThenRequireFips, Uninitialize);
    });
    ASSERT_EQ(run.failure, "");
    const std::string log = Log();
    // A stop by the service manager is an ordinary end: no reason, the stop's own text.
    EXPECT_EQ(run.reason, NoStopReason) << log;
    EXPECT_EQ(run.message, StopReasonDescription(ServiceStop));
    EXPECT_NE(log.find("Starting self imposed client restart."), std::string::npos) << log;
    EXPECT_EQ(log.find("Client shutdown"), std::string::npos) << log;
    std::ifstream in(noted);
    std::string arguments;
    std::getline(in, arguments);
    EXPECT_EQ(arguments, "-restart");
}

} // namespace

// The fast-query worker in this form: one instance at a time, made paused or running, the
// configuration it keeps, no work in processing, and the end of its thread when destroyed.
#include "agent/eval/fastquery/FastEvaluationManager.h"

#include "agent/crypto/signatures/SignatureSets.h"
#include "foundation/core/textview/StdTextViews.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

// A sleep that really waits a hundredth of its length, so that the controller's one-second
// checks and the worker's cycles take turns quickly.
class QuickSleep final : public WorkerSleep {
public:
    void MilliSecondSleep(std::uint32_t milliseconds) override {
        std::this_thread::sleep_for(std::chrono::microseconds(milliseconds * 10));
    }
};

class RecordingLog : public FastEvaluationLog {
public:
    void Write(std::string_view text, bool) override { lines.emplace_back(text); }
    std::vector<std::string> lines;
};

TEST(FastEvaluationManager, OneInstanceAtATimeThatTheCallerOwns) {
    QuickSleep sleep;
    EXPECT_FALSE(FastEvaluationManager::IsInitialized());
    auto manager =
        FastEvaluationManager::Init(std::make_unique<RecordingLog>(), "ovk-blacklist", true, sleep);
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(FastEvaluationManager::IsInitialized());
    EXPECT_EQ(&FastEvaluationManager::The(), manager.get());
    EXPECT_EQ(manager->GetInspectorBlacklist(), "ovk-blacklist");
    EXPECT_THROW(FastEvaluationManager::Init(nullptr, "", true, sleep),
                 FastEvaluationManagerExists);
    EXPECT_EQ(&FastEvaluationManager::The(), manager.get());

    manager.reset();
    EXPECT_FALSE(FastEvaluationManager::IsInitialized());
    manager = FastEvaluationManager::Init(nullptr, "", false, sleep);
    EXPECT_TRUE(FastEvaluationManager::IsInitialized());
    manager.reset();
    EXPECT_FALSE(FastEvaluationManager::IsInitialized());
}

TEST(FastEvaluationManager, StartsPausedAndIsResumedAndPausedByItsController) {
    QuickSleep sleep;
    auto manager = FastEvaluationManager::Init(nullptr, "", true, sleep);
    EXPECT_TRUE(manager->Pause(100));
    EXPECT_TRUE(manager->IsPaused());
    FastEvaluationWorker& worker = *manager;
    EXPECT_TRUE(worker.Resume(100));
    EXPECT_FALSE(manager->IsPaused());
    EXPECT_TRUE(manager->Pause(100));
    EXPECT_TRUE(manager->IsPaused());
    EXPECT_EQ(manager->WorkInProcessing(), 0);
    // Nothing pending: the call returns at once.
    EXPECT_LT(manager->DoClientQueryWork(TimeInterval::Millisecond() * 100),
              TimeInterval::Millisecond() * 100);
}

TEST(FastEvaluationManager, KeepsItsConfiguration) {
    QuickSleep sleep;
    auto manager = FastEvaluationManager::Init(nullptr, "", true, sleep);
    FastEvaluationWorker& worker = *manager;
    worker.SetComputerId(4242);
    worker.SetReportUrl("http://127.0.0.1:52311/cgi-bin/vavoravozovu/PostResults.exe");
    worker.SetRelayUrl("http://127.0.0.1:52311");
    worker.SetCarbonCopyLocation(FileLocation(U8("/var/opt/ZEL/cc")));
    worker.SetFastEvalCompatible(true);
    worker.SetReportEncryption(2);
    worker.SetEncryptionCertificate(AutoX509());
    worker.SetMastheadSignatures(std::make_shared<PKCS7SignatureSet>());
    worker.SetStorageLocation(FileLocation(U8("/var/opt/ZEL")));
    worker.SetAdministrators({"jane", "J\xC3\xB6rg"});
    worker.SetOvkIdleTimeout(300);
    worker.SetOvkBudgetingValues(10, 20, 30);
    worker.SetOperatorMaxQueryTime(60, 30);
    worker.SetAuthHandler(AuthenticationHandler());
    worker.SetClientAuthenticationCredentials(ClientAuthenticationCredentials());

    const FastEvaluationConfiguration kept = manager->GetConfiguration();
    EXPECT_EQ(kept.computerId, 4242u);
    EXPECT_EQ(kept.reportUrl, "http://127.0.0.1:52311/cgi-bin/vavoravozovu/PostResults.exe");
    EXPECT_EQ(kept.relayUrl, "http://127.0.0.1:52311");
    EXPECT_TRUE(kept.fastEvalCompatible);
    EXPECT_EQ(kept.reportEncryption, 2u);
    EXPECT_FALSE(kept.haveEncryptionCertificate);
    EXPECT_TRUE(kept.haveMastheadSignatures);
    EXPECT_EQ(kept.administrators, (std::vector<std::string>{"jane", "J\xC3\xB6rg"}));
    EXPECT_EQ(kept.ovkIdleTimeout, 300u);
    EXPECT_EQ(kept.ovkSleep, 10u);
    EXPECT_EQ(kept.ovkWork, 20u);
    EXPECT_EQ(kept.ovkInterruptSeconds, 30u);
    EXPECT_EQ(kept.masterOperatorMaxQueryTime, 60u);
    EXPECT_EQ(kept.nonMasterOperatorMaxQueryTime, 30u);
}

} // namespace

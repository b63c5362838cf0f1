// The loop's control of the workers: their pauses, and the upload, fast-evaluation and HTTPS
// server workers configured from the options.
#include "agent/client/AgentLoopServices.h"

#include "agent/control/options/OptionsManager.h"
#include "agent/main/upload/UploadManager.h"
#include "agent/main/workers/WorkerSetup.h"
#include "agent/net/http/auth/AuthenticationHandler.h"
#include "agent/registration/ClientAuthentication.h"
#include "agent/ui/UIMain.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/threads/BackgroundWorker.h"

namespace {

class AgentWorkerControl final : public WorkerControl {
public:
    bool IsPaused(BackgroundWorker& worker) override { return worker.IsPaused(); }
    void Pause(BackgroundWorker& worker, unsigned long seconds) override { worker.Pause(seconds); }
    void Resume(BackgroundWorker& worker, unsigned long seconds) override {
        worker.Resume(seconds);
    }
    void SetAuthenticationFromOptions(AuthenticationHandler& authentication) override {
        OptionsManager& options = OptionsManager::The();
        authentication.Set(
            StdToUTF8Ref(options.GetProxyUser()), StdToUTF8Ref(options.GetProxyPass()),
            StdToUTF8Ref(options.GetProxyDomain()), {}, {}, StdToUTF8Ref(options.GetProxyServer()),
            options.GetProxyPort(), options.GetEncryptedProxyCredInUse(), options.GetRequireTLS12(),
            options.GetIPFamilyPreferred());
    }
    void ConfigureUploadWorker(UploadManager* uploadManager) override {
        if (uploadManager == nullptr) return;
        AuthenticationHandler handler;
        SetAuthenticationFromOptions(handler);
        uploadManager->SetAuthHandler(handler);
        uploadManager->SetClientAuthenticationCredentials(
            ClientAuthentication::The().GetClientAuthenticationCredentials());
        ConfigureUploadManager(uploadManager);
    }
    void SetUploadRelayUrl(UploadManager* uploadManager, const std::string& url) override {
        if (uploadManager != nullptr) uploadManager->SetParentRelayURL(url);
    }
    void ConfigureAndResumeFastEvaluation(const std::string& reportUrl,
                                          const std::string& baseRelayUrl) override {
        ConfigureAndResumeFastEvaluationManager(OptionsManager::The(), reportUrl, baseRelayUrl);
    }
    void ConfigureAndResumeHttpServer() override {
        ConfigureAndResumeHttpServerManager(OptionsManager::The());
    }
    void SetFastQueryNoticesTaken(bool taken) override { ::SetFastQueryNoticesTaken(taken); }
};

} // namespace

std::unique_ptr<WorkerControl> MakeAgentWorkerControl() {
    return std::make_unique<AgentWorkerControl>();
}

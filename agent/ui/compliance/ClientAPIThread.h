// ClientAPIThread: the compliance interface's polling thread. Each round it reads the request
// file, answers it at once with a response file, hands `Open` and `Close` requests to the main
// thread and answers `Progress` requests from the state the main thread reports. Requests and
// results cross between the two threads only through the fields here, under `lock_`.
#pragma once

#include "agent/ui/compliance/ClientComplianceFiles.h"
#include "foundation/io/platformhelpers/AccessLock.h"
#include "foundation/threads/Threadable.h"

#include <atomic>
#include <cstdint>

class ClientAPIThread : public Threadable {
public:
    explicit ClientAPIThread(std::uint32_t pollingMilliseconds)
        : pollingInterval_(pollingMilliseconds) {}

    // Clears files left over (when the lock file is free), then polls until the agent stops.
    void Main() override;
    // The start-up cleanup: with the lock obtained, deletes the request and response files.
    static void CleanUpAtStart();
    // One round: reads and answers the request file, if there is a usable one.
    void PollOnce();

    // The request read and not yet taken by the main thread, once.
    bool GetNewRequest(ClientComplianceRequest& out);
    bool HasNewRequest() const { return newRequest_.load(); }
    // Reports of the main thread; ignored while a newer request waits to be taken.
    void SetProgressPercent(std::uint32_t percent);
    void SetError(std::int32_t error);
    void SetCompleteResponse(const ClientComplianceResponse& response);

    void SetPollingIntervalMilliseconds(std::uint32_t milliseconds);
    std::uint32_t GetPollingIntervalMilliseconds();
    void Pause();
    void Resume();

private:
    void AnswerProgress();

    ClientComplianceRequest currentRequest_ = CreateComplianceRequestProgress();
    AccessLock lock_;
    ClientComplianceResponse completeResponse_{ClientComplianceType::Progress};
    std::uint32_t progressPercent_ = 0;
    bool complete_ = false;
    std::atomic<bool> newRequest_{false};
    std::int32_t error_ = 0;
    bool paused_ = false;
    std::uint32_t pollingInterval_;
};

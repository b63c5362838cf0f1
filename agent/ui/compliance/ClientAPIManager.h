// ClientAPIManager: the local compliance interface, through which local programs put requests
// into a request folder and read the answers from a response folder. This first form takes no
// requests: it never has work, never asks for an action's relevance, and keeps only whether it is
// paused and whether an evaluation cycle has completed. The operations are virtual so that a test
// can install its own manager (Install). Main thread only.
#pragma once

#include "foundation/core/time/TimeInterval.h"

#include <cstdint>

class ClientAPIManager {
public:
    ClientAPIManager() = default;
    virtual ~ClientAPIManager();
    ClientAPIManager(const ClientAPIManager&) = delete;
    ClientAPIManager& operator=(const ClientAPIManager&) = delete;

    // The installed manager; the agent's own, made on the first call, until one is installed.
    static ClientAPIManager& The();
    // Puts `manager` in place of the agent's own (null: back to it); the caller keeps it alive.
    static void Install(ClientAPIManager* manager);

    // Requests wait to be answered.
    virtual bool HasWork() const { return false; }
    // A request asks for an answer quickly: evaluation should go at normal speed.
    virtual bool IsProcessingRequestFast() const { return false; }
    // Up to `budget` of request work; answers the time it would like to wait.
    virtual TimeInterval DoWork(TimeInterval budget);
    // An evaluation cycle has completed.
    virtual void SetEvaluationComplete() { evaluationComplete = true; }
    bool IsEvaluationComplete() const { return evaluationComplete; }
    // The id of an action whose relevance a request asked about (0: none).
    virtual std::uint64_t GetPendingActionID() { return 0; }

    // Gives the request thread the polling interval of the setting
    // "_ZELClient_ClientAPI_PollingIntervalMilliseconds" when the thread runs; this form has no
    // thread, so there is nothing to tell.
    virtual void UpdatePollingIntervalMilliseconds() {}

    virtual void Pause() { paused = true; }
    virtual void Resume() { paused = false; }
    bool IsPaused() const { return paused; }

private:
    bool paused = false;
    bool evaluationComplete = false;
};

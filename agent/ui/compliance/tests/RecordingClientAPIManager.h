// A stand-in compliance interface for tests of the driver: it records each call as
// "name:arguments", in order, and answers with the pending action and the fast-request flag it is
// given. ScopedClientAPIManager installs it for its scope and puts the agent's own back
// afterwards.
#pragma once

#include "agent/ui/compliance/ClientAPIManager.h"

#include <string>
#include <vector>

class RecordingClientAPIManager : public ClientAPIManager {
public:
    bool HasWork() const override { return pendingAction != 0; }
    bool IsProcessingRequestFast() const override { return fast; }
    TimeInterval DoWork(TimeInterval budget) override {
        calls.push_back("do-work:" + std::to_string(budget.Microseconds()));
        return TimeInterval();
    }
    void SetEvaluationComplete() override {
        calls.emplace_back("evaluation-complete");
        ClientAPIManager::SetEvaluationComplete();
    }
    std::uint64_t GetPendingActionID() override {
        calls.emplace_back("pending-action");
        return pendingAction;
    }
    void Pause() override {
        calls.emplace_back("pause");
        ClientAPIManager::Pause();
    }
    void Resume() override {
        calls.emplace_back("resume");
        ClientAPIManager::Resume();
    }

    std::vector<std::string> calls;
    std::uint64_t pendingAction = 0;
    bool fast = false;
};

class ScopedClientAPIManager {
public:
    explicit ScopedClientAPIManager(ClientAPIManager& manager) {
        ClientAPIManager::Install(&manager);
    }
    ~ScopedClientAPIManager() { ClientAPIManager::Install(nullptr); }
    ScopedClientAPIManager(const ScopedClientAPIManager&) = delete;
    ScopedClientAPIManager& operator=(const ScopedClientAPIManager&) = delete;
};

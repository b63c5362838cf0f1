// A background-evaluation guard for the manager's tests whose clauses are the words "true" and
// "false": relevant when every clause is "true".
#pragma once

#include "agent/main/GuardReceiverBase.h"
#include "agent/sites/advice/BackgroundServices.h"
#include "agent/sites/advice/tests/QuietBackgroundServices.h"

#include <memory>
#include <string>
#include <vector>

namespace ManagerTesting {

class WordGuard : public ContentGuard {
public:
    void Start() override { clauses.emplace_back(); }
    void Receive(ConstData bytes) override {
        clauses.back().append(reinterpret_cast<const char*>(bytes.Start()), bytes.Size());
    }
    void ReceiveEnd() override {}
    void Reset() override { clauses.clear(); }
    void TestFingerprinted() override { result = Evaluate(); }
    void Test(const GuardResult&) override { result = Evaluate(); }
    const GuardResult& Result() const override { return result; }
    void ClearCaches(bool) override {}

private:
    GuardResult Evaluate() const {
        GuardResult evaluated{true, false, InspectionFingerprint::Opaque()};
        for (const std::string& clause : clauses)
            evaluated.relevant = evaluated.relevant && clause == "true";
        return evaluated;
    }
    std::vector<std::string> clauses;
    GuardResult result;
};

struct WordServices : QuietBackgroundServices {
    std::unique_ptr<ContentGuard> MakeGuard(InspectorContext*) override {
        return std::make_unique<WordGuard>();
    }
};

} // namespace ManagerTesting

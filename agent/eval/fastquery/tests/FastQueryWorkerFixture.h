// What the fast-query worker tests share: a log that keeps both kinds of lines, seam doubles
// that queue notices and record reports and client-context evaluations, a manager made paused
// with `ovk` (or another co-process) as its program, and waits on the log.
#pragma once

#include "agent/crypto/CryptoInitialisationState.h"
#include "agent/crypto/revocations/RevocationStore.h"
#include "agent/eval/fastquery/FastEvaluationManager.h"
#include "agent/eval/fastquery/tests/QueryDocuments.h"
#include "agent/sites/filelist/tests/FileListTestSupport.h"
#include "files/storage/StoragePath.h"
#include "foundation/core/textview/StdTextViews.h"
#include "testing/LoopbackRelay.h"
#include "testing/ScopedLocale.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace FastQueryTesting {

using namespace std::chrono_literals;

// Both logs' lines in order, "debug: " marking the debug log's; a hook sees each line as it is
// written.
class KeptLog final : public FastEvaluationLog {
public:
    void Write(std::string_view text, bool debug) override {
        std::function<void(const std::string&)> seen;
        {
            const std::lock_guard<std::mutex> hold(lock);
            lines.push_back((debug ? "debug: " : "") + std::string(text));
            seen = hook;
        }
        if (seen) seen(std::string(text));
    }
    std::vector<std::string> Lines() const {
        const std::lock_guard<std::mutex> hold(lock);
        return lines;
    }
    bool Has(const std::string& line) const {
        const std::vector<std::string> all = Lines();
        return std::find(all.begin(), all.end(), line) != all.end();
    }
    std::size_t Count(const std::string& line) const {
        const std::vector<std::string> all = Lines();
        return static_cast<std::size_t>(std::count(all.begin(), all.end(), line));
    }
    void Clear() {
        const std::lock_guard<std::mutex> hold(lock);
        lines.clear();
    }
    void SetHook(std::function<void(const std::string&)> given) {
        const std::lock_guard<std::mutex> hold(lock);
        hook = std::move(given);
    }

private:
    mutable std::mutex lock;
    std::vector<std::string> lines;
    std::function<void(const std::string&)> hook;
};

// The seam: queued notices, recorded reports (accepted as `reportAccepted` says) and a client
// context that answers from a table.
class SeamDouble final : public FastQueryServices {
public:
    bool TakeNotice(FastQueryNotice& notice) override {
        const std::lock_guard<std::mutex> hold(lock);
        if (notices.empty()) return false;
        notice = notices.front();
        notices.pop_front();
        return true;
    }
    bool SendReport(const FastQuery& query, FastEvaluationManagerData&) override {
        const std::lock_guard<std::mutex> hold(lock);
        reports.push_back(query);
        return reportAccepted;
    }
    bool HasRestartCommand() override { return false; }
    bool PowerSaving() override { return false; }
    bool RequiredForReportAndUTF8() override { return false; }
    void BeginClientEvaluation(std::uint32_t seconds) override {
        if (noActionSite) throw std::runtime_error("no action site");
        timeLimits.push_back(seconds);
        inCall = true;
    }
    ClientExpressionResult EvaluateInClientContext(const std::string& expression,
                                                   const std::string& timerName) override {
        EXPECT_TRUE(inCall);
        evaluated.push_back(expression);
        timerNames.push_back(timerName);
        std::this_thread::sleep_for(delay);
        if (expression == "escape") throw std::runtime_error("escaped");
        const auto found = answers.find(expression);
        if (found != answers.end()) return found->second;
        ClientExpressionResult result;
        result.values = {expression + " value"};
        return result;
    }
    void EndClientEvaluation() override {
        inCall = false;
        timeLimits.push_back(0);
    }

    void Queue(FastQueryNotice notice) {
        const std::lock_guard<std::mutex> hold(lock);
        notices.push_back(notice);
    }
    std::vector<FastQuery> Reports() {
        const std::lock_guard<std::mutex> hold(lock);
        return reports;
    }

    std::mutex lock;
    std::deque<FastQueryNotice> notices;
    std::vector<FastQuery> reports;
    bool reportAccepted = true;
    bool noActionSite = false;
    bool inCall = false;
    std::chrono::milliseconds delay{0};
    std::vector<std::uint32_t> timeLimits;
    std::vector<std::string> evaluated;
    std::vector<std::string> timerNames;
    std::map<std::string, ClientExpressionResult> answers;
};

// A sleep that really waits a tenth of its length.
class QuickSleep final : public WorkerSleep {
public:
    void MilliSecondSleep(std::uint32_t milliseconds) override {
        std::this_thread::sleep_for(std::chrono::microseconds(milliseconds * 100));
    }
};

inline FastQueryNotice CommandNotice(std::uint32_t id, std::uint32_t operatorId = 0) {
    FastQueryNotice notice;
    notice.type = 21;
    notice.command = true;
    notice.queryId = id;
    notice.operatorId = operatorId;
    return notice;
}

inline QuestionAnswer Values(std::vector<AnswerValue> values) {
    QuestionAnswer answer;
    answer.values = std::move(values);
    return answer;
}

// A paused manager whose co-process is `ovk` beside a program folder of the test's own.
class WorkerTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        CryptoInitialisationState::The().MarkInitialized("libZELcrypto");
        X509RevocationStore::The().Clear();
        namespace fs = std::filesystem;
        fs::create_directories(programFolder.Child("bin"));
        fs::create_symlink(Testing::BuildPath(ZEL_OVK_PROGRAM), programFolder.Child("bin/ovk"));
        StoragePath::SetExecutableLocation(
            FileLocation(StdToUTF8Ref(programFolder.Child("bin/ZELClient"))));
        auto kept = std::make_unique<KeptLog>();
        log = kept.get();
        manager = FastEvaluationManager::Init(std::move(kept), "", true, sleep);
        // Once a pause is acknowledged the worker thread has taken up its first pause, which
        // gives up the co-process: from then on the test's own thread may use it.
        ASSERT_TRUE(manager->Pause(30));
        log->Clear();
        manager->SetServices(&seam);
        manager->SetStorageLocation(FileLocation(StdToUTF8Ref(storage.Path())));
        manager->SetOperatorMaxQueryTime(60, 10);
        manager->SetOvkBudgetingValues(480, 10, 600);
    }
    void TearDown() override {
        manager.reset();
        X509RevocationStore::The().Clear();
    }

    // Waits (at most `timeout`) until the log holds `line`.
    bool WaitForLine(const std::string& line, std::chrono::seconds timeout = 60s) const {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end) {
            if (log->Has(line)) return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    Testing::ScopedLocale locale{GetParam()};
    Testing::TemporaryFolder programFolder, storage;
    QuickSleep sleep;
    SeamDouble seam;
    KeptLog* log = nullptr;
    std::unique_ptr<FastEvaluationManager> manager;
};

} // namespace FastQueryTesting

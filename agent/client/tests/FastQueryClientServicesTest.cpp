// The fast-query worker's seam in the running agent: its log lines reach the main thread's queue
// as given, the notices the UDP bridge queued become the worker's notices, and the worker waits
// longer between its turns while the user-interface manager is in a power-save mode.
#include "agent/client/FastQueryClientServices.h"

#include "agent/control/ClientBusyTracker.h"
#include "agent/control/ThreadKiller.h"
#include "agent/eval/fastquery/FastEvaluationManager.h"
#include "agent/ui/UIData.h"
#include "agent/ui/UIDataQueue.h"
#include "agent/ui/UIMain.h"
#include "agent/ui/manager/IOMan.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace {

TEST(ClientFastEvaluationLog, QueuesEachLineAsGivenForItsLog) {
    UIDataQueue queue;
    ClientFastEvaluationLog log(queue);
    log.LogDebugMessage("Query - OVK is not running, starting it.");
    log.LogMessage("Starting processing query id 7");
    std::unique_ptr<UIData> item;
    ASSERT_TRUE(queue.ReadMessage(item));
    ASSERT_EQ(item->Type(), UILogData::messageType);
    EXPECT_EQ(static_cast<const UILogData&>(*item).text,
              "Query - OVK is not running, starting it.");
    EXPECT_TRUE(static_cast<const UILogData&>(*item).debug);
    ASSERT_TRUE(queue.ReadMessage(item));
    EXPECT_EQ(static_cast<const UILogData&>(*item).text, "Starting processing query id 7");
    EXPECT_FALSE(static_cast<const UILogData&>(*item).debug);
}

TEST(AgentFastQueryServices, NoticesFromTheBridgesQueue) {
    AgentFastQueryServices services;
    FastQueryNotice notice;
    std::unique_ptr<UIData> command =
        std::make_unique<UICommandData>(static_cast<ClientCommandID>(23), 7, 5);
    GetIOManToFastQManQueue().WriteMessage(command);
    std::unique_ptr<UIData> line = std::make_unique<UILogData>(TimeObject(), "a line", false);
    GetIOManToFastQManQueue().WriteMessage(line);
    ASSERT_TRUE(services.TakeNotice(notice));
    EXPECT_EQ(notice.type, 21u);
    EXPECT_TRUE(notice.command);
    EXPECT_EQ(notice.queryId, 7u);
    EXPECT_EQ(notice.operatorId, 5u);
    ASSERT_TRUE(services.TakeNotice(notice));
    EXPECT_EQ(notice.type, 22u);
    EXPECT_FALSE(notice.command);
    EXPECT_FALSE(services.TakeNotice(notice));
}

// The worker's waits, each cycle of 100 ms passed in a millisecond, and its turns (a turn begins
// by asking for a notice), in the order they happen: 'c' for a cycle, 't' for a turn.
class CycleRecorder final : public WorkerSleep {
public:
    void MilliSecondSleep(std::uint32_t milliseconds) override {
        // The controller waits in steps of a second; only the worker's cycles are counted.
        if (milliseconds < 1000) Note('c');
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds < 1000 ? 1 : 10));
    }
    void Note(char event) {
        {
            const std::lock_guard<std::mutex> hold(lock);
            events += event;
        }
        changed.notify_all();
    }
    std::size_t Mark() {
        const std::lock_guard<std::mutex> hold(lock);
        return events.size();
    }
    // The cycles between the first two turns that begin after `mark`; -1 when they do not come.
    int CyclesBetweenTurnsAfter(std::size_t mark) {
        std::unique_lock<std::mutex> hold(lock);
        std::size_t first = std::string::npos, second = std::string::npos;
        const bool seen = changed.wait_for(hold, std::chrono::seconds(20), [&] {
            first = events.find('t', mark);
            second = first == std::string::npos ? first : events.find('t', first + 1);
            return second != std::string::npos;
        });
        return seen ? static_cast<int>(second - first - 1) : -1;
    }

private:
    std::mutex lock;
    std::condition_variable changed;
    std::string events;
};

// The agent's seam, noting each turn of the worker.
class TurnNotingServices final : public FastQueryServices {
public:
    explicit TurnNotingServices(CycleRecorder& recorder) : recorder(recorder) {}
    bool TakeNotice(FastQueryNotice& notice) override {
        recorder.Note('t');
        return agent.TakeNotice(notice);
    }
    bool SendReport(const FastQuery& query, FastEvaluationManagerData& data) override {
        return agent.SendReport(query, data);
    }
    bool HasRestartCommand() override { return agent.HasRestartCommand(); }
    bool PowerSaving() override { return agent.PowerSaving(); }
    bool RequiredForReportAndUTF8() override { return agent.RequiredForReportAndUTF8(); }
    void BeginClientEvaluation(std::uint32_t seconds) override {
        agent.BeginClientEvaluation(seconds);
    }
    ClientExpressionResult EvaluateInClientContext(const std::string& expression,
                                                   const std::string& timerName) override {
        return agent.EvaluateInClientContext(expression, timerName);
    }
    void EndClientEvaluation() override { agent.EndClientEvaluation(); }

private:
    CycleRecorder& recorder;
    AgentFastQueryServices agent;
};

// A computer without console sessions: the manager starts no program.
class NoSessions final : public IOManSessionSource {
public:
    void Initialize() override {}
    void Shutdown() override {}
    void RefreshList() override {}
    void GetLoginCounts(unsigned& local, unsigned& remote) override { local = remote = 0; }
    std::list<SessionInfo> GetList() override { return {}; }
};

// The power-save modes reach the worker from the user-interface manager, which the main thread
// tells of them: in a light or deep power save the worker's turns are ten cycles apart (one
// second), otherwise one.
TEST(AgentFastQueryServices, APowerSaveModeOfTheUserInterfaceManagerSpacesTheWorkersTurns) {
    NoSessions sessions;
    IOManEnvironment environment;
    environment.sessions = &sessions;
    ClientBusyTracker busy;
    UIMainInitialize(IOManSettings(), busy, environment);
    // The manager's threads end with the test, also when a check below ends it early.
    struct Ended {
        ~Ended() {
            ThreadKiller::Kill();
            TerminateUI();
            ThreadKiller::ResetForTest();
        }
    } ended;
    ASSERT_NE(GetIOMan(), nullptr);
    {
        CycleRecorder recorder;
        TurnNotingServices services(recorder);
        std::unique_ptr<FastEvaluationManager> worker =
            FastEvaluationManager::Init(nullptr, "", true, recorder);
        worker->SetServices(&services);
        ASSERT_TRUE(worker->Resume(30));
        EXPECT_EQ(recorder.CyclesBetweenTurnsAfter(recorder.Mark()), 1) << "before any mode";

        const struct {
            const char* name;
            std::function<std::unique_ptr<UIData>()> make;
            std::uint32_t state;
            int cycles;
        } steps[] = {
            {"deep", [] { return std::make_unique<UIStartDeepPowerSaveModeData>(); }, 2, 10},
            {"end", [] { return std::make_unique<UIStartNormalPowerSaveModeData>(); }, 0, 1},
            {"light", [] { return std::make_unique<UIStartLightPowerSaveModeData>(); }, 1, 10},
            {"end again", [] { return std::make_unique<UIStartNormalPowerSaveModeData>(); }, 0, 1},
        };
        for (const auto& step : steps) {
            SCOPED_TRACE(step.name);
            WriteToIOMan(step.make());
            for (int wait = 0; wait < 3000 && GetIOMan()->GetPowerSaveState() != step.state; ++wait)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ASSERT_EQ(GetIOMan()->GetPowerSaveState(), step.state);
            EXPECT_EQ(recorder.CyclesBetweenTurnsAfter(recorder.Mark()), step.cycles);
        }
        worker.reset();
    }
}

} // namespace

// The running action over recording services and context: the action state's calls and lines,
// the site and debug logs, a site folder of the test's own, and a driver that calls DoWork until
// the action completes.
#pragma once

#include "agent/actions/context/tests/RecordingEvaluationContext.h"
#include "agent/actions/running/ActiveAction.h"
#include "agent/actions/running/RunningActionServices.h"
#include "agent/actions/script/ActionShellCommand.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/core/time/TimeInterval.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace Testing {

class RecordingRunningActionServices : public RunningActionServices {
public:
    std::vector<std::string> calls;
    std::map<std::uint32_t, std::uint16_t> lines;
    std::vector<std::string> siteLog;
    std::vector<std::string> debug;
    FileLocation folder;
    bool stop = false;

    void ActionStarted(std::uint32_t index) override { Call("Started:" + std::to_string(index)); }
    void ActionLine(std::uint32_t index, std::uint16_t line) override { lines[index] = line; }
    void MarkFailed(std::uint32_t index) override { Call("MarkFailed:" + std::to_string(index)); }
    void ActionEnded(std::uint32_t index, std::uint8_t reason) override {
        Call("Ended:" + std::to_string(index) + "," + std::to_string(reason));
    }
    void SetActiveAction(std::uint64_t id, std::uint8_t reason) override {
        Call("Active:" + std::to_string(id) + "," + std::to_string(reason));
    }
    void OffersChanged() override { Call("OffersChanged"); }
    bool StopRequested() override { return stop; }
    void BalanceCpu() override {}
    void SiteLogEntry(const Site*, std::string_view text) override { siteLog.emplace_back(text); }
    void DebugMessage(std::string_view text) override { debug.emplace_back(text); }
    FileLocation SiteFolder(const Site*) override { return folder; }
    const SiteMap* SiteMapOf(const Site*) override { return nullptr; }
    Site* SiteOfAdviceIndex(std::uint32_t) override { return nullptr; }

private:
    void Call(std::string text) { calls.push_back(std::move(text)); }
};

inline MIMEType ScriptType(std::string subtype) {
    for (char& c : subtype)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    const MIMEType type(
        MIMEType::Lookup(MIMEMajorType::application, ConstData(std::string_view(subtype))));
    EXPECT_NE(type.Value(),
              MIMEType(MIMEType::Lookup(MIMEMajorType::application, ConstData("no-such-subtype")))
                  .Value())
        << subtype;
    return type;
}

class RunningActionFixture : public ::testing::Test {
protected:
    RunningActionFixture() {
        services.folder = FileLocation(StdToUTF8Ref(site.Path()));
        RunningActionServices::Install(&services);
        context.log = &log;
    }
    ~RunningActionFixture() override { RunningActionServices::Install(nullptr); }

    std::unique_ptr<ActiveAction> Make(const std::string& script,
                                       const char* type = "x-Dravin-Windows-Shell",
                                       std::uint32_t adviceIndex = 5,
                                       ActionParameterTable* parameters = nullptr) {
        return std::make_unique<ActiveAction>(42, adviceIndex, script, ScriptType(type), nullptr, 9,
                                              parameters, configuration, 0, false, 0, false,
                                              downloads, &context);
    }

    // Calls DoWork until the action completes (at most `calls` times, waiting between calls).
    int Drive(ActiveAction& action, int calls = 2000) {
        TimeInterval interval;
        int made = 0;
        while (!action.completed && made < calls) {
            action.DoWork(interval);
            ++made;
            if (!action.completed && action.state == ActiveAction::waiting)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return made;
    }

    std::uint16_t StateLine() { return services.lines[5]; }

    Testing::TemporaryFolder site;
    RecordingRunningActionServices services;
    RecordingLog log;
    RecordingEvaluationContext context;
    DownloadConfiguration configuration;
    DownloadList downloads;
};

} // namespace Testing

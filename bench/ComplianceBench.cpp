// A compliance document of 1,000 items evaluated as the agent's service loop does it: steps of
// at most 100 ms each, the relevance engine behind the manager's services, the polling round
// answering the requester's files. Reported: items per second over the whole request, the worst
// overrun of a step beyond its budget ("worst_overrun_ms"), and ovk answering the same 1,000
// expressions from a file ("ovk_s", "ratio": ovk's time over ours, above 1 we are faster).
#include "agent/ui/compliance/ClientAPIManager.h"
#include "agent/ui/compliance/ClientAPIThread.h"
#include "bench/ToolComparison.h"
#include "files/storage/StoragePath.h"
#include "foundation/core/textview/StdTextViews.h"
#include "relevance/engine/evaluation/InspectorExpression.h"
#include "relevance/engine/evaluation/InspectorExpressionFunctions.h"

#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int cItems = 1000;

struct DeleteExpression {
    void operator()(InspectorExpression* expression) const {
        Delete_Inspector_Expression(expression);
    }
};

// A cold mix of the core language: arithmetic, comparisons, text joins and text properties,
// every expression different.
std::string Expression(int i) {
    const std::string n = std::to_string(i);
    switch (i % 4) {
    case 0:
        return n + " * 3 + " + n + " / 7 - 12";
    case 1:
        return n + " > 500 and " + n + " < 750";
    case 2:
        return "\"item-" + n + "\" & \" of \" & \"items\"";
    default:
        return "length of \"item number " + n + "\"";
    }
}

// Evaluation by the relevance engine without inspectors of the agent.
class EngineServices : public ClientAPIServices {
public:
    EngineServices() : expression_(Create_New_Inspector_Expression(nullptr)) {}
    std::uint32_t PollingIntervalMilliseconds() override { return 200; }
    bool FindSiteFolder(const std::string&, FileLocation& folder) override {
        folder = site;
        return true;
    }
    ComplianceEvaluation Evaluate(const std::string&, const std::string&,
                                  const std::string& text) override {
        ComplianceEvaluation result;
        const auto start = std::chrono::steady_clock::now();
        try {
            InspectorExpression* expression = expression_.get();
            Reset_Inspector_Expression(expression);
            Add_Text_To_Inspector_Expression(expression, StdToUTF8Ref(text));
            End_Text_Of_Inspector_Expression(expression);
            Coerce_Inspector_Expression(expression, "string", "string");
            for (const void* value = First_Value_Of_Inspector_Expression(expression);
                 value != nullptr; value = Next_Value_Of_Inspector_Expression(expression))
                result.values.emplace_back("value");
            result.typeName = "string";
            result.outcome = ComplianceEvaluation::Outcome::Values;
        } catch (...) {
            result.message = "failed";
        }
        result.microseconds =
            static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                           std::chrono::steady_clock::now() - start)
                                           .count());
        return result;
    }
    std::size_t ContentCount() override { return 0; }
    bool ContentFilesMissing() override { return false; }
    void RequestGatherAll() override {}
    bool IsGatherAllPending() override { return false; }
    void RestartEvaluation(bool) override {}
    void Balance() override {}
    void DebugMessage(const std::string&) override {}

    FileLocation site;

private:
    std::unique_ptr<InspectorExpression, DeleteExpression> expression_;
};

void BM_ComplianceThousandItemsInSteps(benchmark::State& state) {
    const benchtools::BenchFolder folder("zel-compliance-bench");
    StoragePath::SetStorageLocation(FileLocation(StdToUTF8Ref(folder.Path())));
    const std::string site = folder.Path() + "/site-a";
    std::filesystem::create_directories(site + "/__Compliance");
    // The response folder, as the installation makes it.
    std::filesystem::create_directories(folder.Path() + "/ResponseDir");
    std::string document = "<ZELClientComplianceDocument>";
    std::string questions;
    for (int i = 0; i < cItems; ++i) {
        std::string escaped;
        for (const char c : Expression(i))
            escaped += c == '&'   ? std::string("&amp;")
                       : c == '<' ? std::string("&lt;")
                                  : std::string(1, c);
        document += "<ComplianceItem><Designator>d" + std::to_string(i) +
                    "</Designator><Expression>" + escaped + "</Expression></ComplianceItem>";
        questions += "Q: " + Expression(i) + "\n";
    }
    std::ofstream(site + "/__Compliance/c.xml") << document << "</ZELClientComplianceDocument>";
    const std::string questionFile = folder.Path() + "/questions.txt";
    std::ofstream(questionFile) << questions;

    EngineServices services;
    services.site = FileLocation(StdToUTF8Ref(site));
    ClientAPIManager manager;
    manager.Start(services, false);
    const TimeInterval budget = TimeInterval::Millisecond() * 100;
    double worstOverrun = 0;
    std::size_t items = 0;
    std::int32_t error = 0;
    const double ours = benchtools::TimeOurs(state, [&] {
        ClientComplianceRequestIOWrite(CreateComplianceRequestOpen("http://site-a/", "c.xml", 0));
        manager.Thread()->PollOnce();
        manager.DoWork(budget);
        while (manager.HasWork()) {
            const auto start = std::chrono::steady_clock::now();
            manager.DoWork(budget);
            const double ms = benchtools::Seconds(std::chrono::steady_clock::now() - start) * 1e3;
            worstOverrun = std::max(worstOverrun, ms - 100.0);
        }
        ClientComplianceRequestIOWrite(CreateComplianceRequestProgress());
        manager.Thread()->PollOnce();
        const ClientComplianceResponse answer = ClientComplianceResponseIORead();
        items = answer.GetComplianceCount();
        error = answer.progressError;
        return items;
    });
    if (items != static_cast<std::size_t>(cItems)) {
        const std::string why =
            "answered " + std::to_string(items) + " items, error " + std::to_string(error);
        state.SkipWithError(why.c_str());
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    for (std::int64_t i = 0; i < state.iterations(); ++i)
        benchtools::RunIntoPipe({OVK_PROGRAM, questionFile});
    const double theirs = benchtools::Seconds(std::chrono::steady_clock::now() - start) /
                          static_cast<double>(state.iterations());
    benchtools::ReportTool(state, "ovk", theirs, ours);
    state.counters["items_per_s"] = cItems / ours;
    state.counters["worst_overrun_ms"] = std::max(worstOverrun, 0.0);
}
BENCHMARK(BM_ComplianceThousandItemsInSteps)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

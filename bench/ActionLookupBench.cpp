// "action <id>" over an action context of 10,000 content messages whose by-id lookup walks the
// records in content-list order, as the agent's action manager does. The counter "per_lookup"
// is the time of one evaluation of the clause, and "lookups" counts the by-id calls that the
// evaluations made, so that a result held by the engine shows as fewer calls than evaluations.
#include "relevance/engine/evaluation/InspectorExpression.h"
#include "relevance/engine/evaluation/InspectorExpressionFunctions.h"
#include "relevance/engine/registry/InspectorActionContext.h"
#include "relevance/engine/registry/InspectorContext.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t cMessages = 10000;

class ManyActionsContext : public InspectorContext, public InspectorActionContext {
public:
    ManyActionsContext() {
        records.resize(cMessages);
        for (std::uint32_t i = 0; i < cMessages; ++i) {
            records[i].id = 1000 + i;
            records[i].index = i;
            records[i].offer = i % 7 == 0;
            records[i].activeCount = static_cast<std::uint16_t>(i % 3);
        }
    }
    bool GetActionDataById(std::uint64_t id, InspectorActionData& data,
                           void (*check)()) const override {
        ++lookups;
        for (std::size_t i = 0; i < records.size(); ++i) {
            if (check != nullptr && i % 256 == 0) check();
            if (records[i].id != id) continue;
            data = records[i];
            return true;
        }
        return false;
    }

    std::vector<InspectorActionData> records;
    mutable std::uint64_t lookups = 0;
};

struct DeleteExpression {
    void operator()(InspectorExpression* expression) const {
        Delete_Inspector_Expression(expression);
    }
};

// The clause over the action at the given position of the list: 0, the middle, the last, and an
// id that no message has (the whole list walked in vain).
void BM_ActionById(benchmark::State& state) {
    static ManyActionsContext context;
    const std::uint64_t id = 1000 + static_cast<std::uint64_t>(state.range(0));
    const std::string clause = "exists action " + std::to_string(id);
    std::unique_ptr<InspectorExpression, DeleteExpression> expression(
        Create_New_Inspector_Expression(&context));
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(clause.data());
    Add_Text_To_Inspector_Expression(expression.get(),
                                     UStringRef<UTF8>(bytes, bytes + clause.size()));
    End_Text_Of_Inspector_Expression(expression.get());
    const std::uint64_t before = context.lookups;
    std::size_t values = 0;
    for (auto _ : state) {
        for (const void* value = First_Value_Of_Inspector_Expression(expression.get());
             value != nullptr; value = Next_Value_Of_Inspector_Expression(expression.get()))
            ++values;
        benchmark::DoNotOptimize(values);
    }
    state.counters["lookups"] = static_cast<double>(context.lookups - before);
    state.counters["per_lookup"] = benchmark::Counter(
        1, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ActionById)
    ->Arg(0)
    ->Arg(cMessages / 2)
    ->Arg(cMessages - 1)
    ->Arg(cMessages)
    ->Unit(benchmark::kMicrosecond);

} // namespace

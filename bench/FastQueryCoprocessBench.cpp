// The fast-query worker's co-process: 1,000 expressions of the core language sent one request
// each to `ovk -qc` over the child-worker pipes and their answers parsed, as the agent evaluates a
// query's questions, beside `ovk` reading the same 1,000 questions from a file into a pipe ("ratio"
// is the co-process's speed over the file run's: above 1 faster). The co-process is started by
// the first request and kept, as the agent keeps it. The time unit is milliseconds per 1,000.
// `ovk` reading a file needs a masthead: run with ZELClientActionMastheadPath naming one (a test
// deployment's actionsite.azqm), or its side ends at once.
#include "agent/eval/fastquery/FastEvaluationManager.h"
#include "bench/ToolComparison.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int cExpressions = 1000;

// A cold mix: arithmetic, comparisons, text joins and text properties, each with its own numbers.
std::vector<std::string> Expressions() {
    std::vector<std::string> expressions;
    for (int i = 0; i < cExpressions; ++i) {
        const std::string n = std::to_string(i * 7 + 3);
        switch (i % 4) {
        case 0:
            expressions.push_back(n + " * 3 + " + n + " / 7 - 12");
            break;
        case 1:
            expressions.push_back(n + " > 5000 and " + n + " < 7500");
            break;
        case 2:
            expressions.push_back("\"item-" + n + "\" & \" of \" & \"questions\"");
            break;
        default:
            expressions.push_back("length of \"question number " + n + "\"");
            break;
        }
    }
    return expressions;
}

class DroppedLog final : public FastEvaluationLog {
public:
    void Write(std::string_view, bool) override {}
};

// Runs `ovk` on the file with its output into a pipe read to the end.
void RunOvk(const std::string& file) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string program = OVK_PROGRAM, path = file;
    char* argv[] = {program.data(), path.data(), nullptr};
    pid_t pid = 0;
    const int failed = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    if (failed != 0) throw std::runtime_error("cannot start ovk");
    char block[65536];
    while (::read(ends[0], block, sizeof block) > 0) {
    }
    ::close(ends[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
}

void BM_CoprocessThousandExpressions(benchmark::State& state) {
    const std::vector<std::string> expressions = Expressions();
    auto manager = FastEvaluationManager::Init(std::make_unique<DroppedLog>(), "", true);
    manager->SetOvkProgram(OVK_PROGRAM);
    // After its first pause the worker thread leaves the co-process to this thread.
    if (!manager->Pause(30)) throw std::runtime_error("the worker does not pause");
    // The agent's default budget settings: 10 ms of work in every 490 ms, interrupts every 600 s.
    manager->SetOvkBudgetingValues(480, 10, 600);
    std::string questions;
    for (const std::string& expression : expressions)
        questions += "Q: " + expression + "\n";
    const std::string file = (std::filesystem::temp_directory_path() /
                              ("zel-fastquery-bench-" + std::to_string(::getpid()) + ".txt"))
                                 .string();
    std::ofstream(file, std::ios::binary) << questions;
    const double ours = benchtools::TimeOurs(state, [&] {
        std::vector<QuestionAnswer> answers;
        manager->SubmitQuestionsToOVK(1, expressions, true, answers);
        if (answers.size() != expressions.size()) throw std::runtime_error("answers missing");
        return 0;
    });
    const auto start = std::chrono::steady_clock::now();
    for (std::int64_t i = 0; i < state.iterations(); ++i)
        RunOvk(file);
    const double theirs = benchtools::Seconds(std::chrono::steady_clock::now() - start) /
                          static_cast<double>(state.iterations());
    benchtools::ReportTool(state, "ovk reading a file", theirs, ours);
    state.counters["us_per_expression"] = ours * 1e6 / cExpressions;
    std::filesystem::remove(file);
}
BENCHMARK(BM_CoprocessThousandExpressions)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

} // namespace

// The memory the agent takes to write a large text with "createfile until" and "appendfile": the
// agent program as installed against the loopback relay (bench/AgentHarness.h), at rest after
// its first report, runs one action whose command writes a text that relevance substitution
// makes from a file of the benchmark (ZEL_BENCH_TEXT_MB megabytes, 200 by default, in lines of
// 100 bytes). The agent's peak resident memory is reset at rest (clear_refs) and read after the
// action (VmHWM): "peak_above_idle_MB" is that peak less the resident memory at rest, and
// "x_text" the peak over the size of the text the command wrote (the aim: at most 1.5). Cases:
// createfile with the text as one value (the concatenation of the file's lines) and as one value
// per line, and appendfile with the text as one value. "file_ok" is 1 when the written file
// holds exactly the text and its line feed. Needs root (the mount namespace); reaches nothing but
// 127.0.0.1.
//
//     sudo build/release/bench/bench_createfile_memory
#include "testing/JsonText.h"
#include "bench/AgentHarness.h"

#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

using namespace agentbench;

constexpr const char* cTextFile = "/var/opt/ZELBench/text.txt";
constexpr const char* cGoFile = "/var/opt/ZELBench/go";

// Writes the text file of `megabytes` MB under `root`'s /var/opt; the text the concatenation of
// its lines makes.
std::string WriteText(const std::string& root, int megabytes) {
    fs::create_directories(root + "/var-opt/ZELBench");
    std::ofstream file(root + "/var-opt/ZELBench/text.txt", std::ios::binary);
    std::string joined;
    const std::size_t lines = static_cast<std::size_t>(megabytes) * 1024 * 1024 / 100;
    joined.reserve(lines * 99);
    for (std::size_t i = 0; i < lines; ++i) {
        std::string line = std::to_string(i);
        line.resize(99, static_cast<char>('a' + i % 26));
        file << line << '\n';
        joined += line;
    }
    return joined;
}

// The file `name` in the action site's folders (where the action ran), or "" when none.
std::string FindWritten(const std::string& root, const std::string& name) {
    std::error_code error;
    for (const auto& entry :
         fs::recursive_directory_iterator(root + "/var-opt/ZELClient/__ZELData", error))
        if (entry.path().filename() == name) return entry.path();
    return "";
}

struct Case {
    const char* command;
    // The file the command writes, and the script (what stands for the text file's path).
    const char* written;
    std::string script;
};

void BM_LargeText(benchmark::State& state, Case c) {
    if (!CanRunAgent(state)) return;
    const char* sized = std::getenv("ZEL_BENCH_TEXT_MB");
    const int megabytes = sized != nullptr && std::atoi(sized) > 0 ? std::atoi(sized) : 200;
    for (auto _ : state) {
        benchtools::BenchFolder folder("zel-createfile-memory");
        const std::string text = WriteText(folder.Path(), megabytes);
        std::unique_ptr<Relay> relay;
        std::string why;
        const pid_t agent =
            StartAtRest(folder,
                        ActionContent(1, true, std::string("exists file \"") + cGoFile + "\"",
                                      Testing::JsonEscaped(c.script)),
                        relay, why);
        if (agent < 0) {
            state.SkipWithError(why.c_str());
            return;
        }
        std::this_thread::sleep_for(std::chrono::seconds(5));
        const double idle = StatusMB(agent, "VmRSS:");
        std::ofstream("/proc/" + std::to_string(agent) + "/clear_refs") << "5";
        std::ofstream(folder.Path() + "/var-opt/ZELBench/go") << "go\n";
        const auto started = Clock::now();
        int ended = -1;
        const bool done =
            WaitForLog(folder.Path(), agent, ") ending action", std::chrono::minutes(10), ended);
        const double seconds = benchtools::Seconds(Clock::now() - started);
        const double peak = StatusMB(agent, "VmHWM:");
        const double after = StatusMB(agent, "VmRSS:");
        const std::string written = FindWritten(folder.Path(), c.written);
        // Both commands end the text's line with a line feed.
        const bool fileOk = !written.empty() && ReadText(written) == text + "\n";
        Stop(agent);
        if (!done) {
            state.SkipWithError(Failure("the action did not end", ended, folder.Path()).c_str());
            return;
        }
        const double textMB = static_cast<double>(text.size()) / (1024 * 1024);
        state.SetIterationTime(seconds);
        state.counters["text_MB"] = textMB;
        state.counters["idle_rss_MB"] = idle;
        state.counters["peak_above_idle_MB"] = peak - idle;
        state.counters["x_text"] = (peak - idle) / textMB;
        state.counters["rss_after_MB"] = after;
        state.counters["file_ok"] = fileOk ? 1 : 0;
    }
}

void RegisterAll() {
    const std::string file = cTextFile;
    const Case cases[] = {
        {"createfile_one_value", "__createfile",
         "createfile until END_OF_TEXT\n{concatenation of lines of file \"" + file +
             "\"}\nEND_OF_TEXT\n"},
        {"createfile_value_per_line", "__createfile",
         "createfile until END_OF_TEXT\n{lines of file \"" + file + "\"}\nEND_OF_TEXT\n"},
        {"appendfile_one_value", "__appendfile",
         "appendfile {concatenation of lines of file \"" + file + "\"}\n"},
    };
    for (const Case& c : cases)
        benchmark::RegisterBenchmark((std::string("BM_LargeText/") + c.command).c_str(),
                                     BM_LargeText, c)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kSecond);
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RegisterAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The ovk program started as a user starts it, with its output thrown away: the start-up cost
// (one question from a file) and the throughput of a file of 10,000 questions over the core
// language (arithmetic, comparisons, text concatenation and text properties). The program runs
// against this computer's agent folders read-only; the default storage folder need not exist.
// The time unit is milliseconds per run; the "questions/s" counter is the rate of questions.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int cManyQuestions = 10000;

// A question file under /tmp, removed at the end of the run.
class QuestionFile {
public:
    explicit QuestionFile(const std::string& text) {
        char name[] = "/tmp/zel-ovk-bench-XXXXXX";
        const int fd = ::mkstemp(name);
        if (fd < 0) throw std::runtime_error("cannot make a temporary file");
        ::close(fd);
        path_ = name;
        std::ofstream(path_, std::ios::binary) << text;
    }
    ~QuestionFile() { std::filesystem::remove(path_); }
    QuestionFile(const QuestionFile&) = delete;
    QuestionFile& operator=(const QuestionFile&) = delete;

    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

std::string ManyQuestions() {
    std::string text;
    for (int i = 0; i < cManyQuestions; ++i) {
        const std::string n = std::to_string(i);
        switch (i % 4) {
        case 0:
            text += "Q: " + n + " * 3 + " + n + " / 7 - 12\n";
            break;
        case 1:
            text += "Q: " + n + " > 5000 and " + n + " < 7500\n";
            break;
        case 2:
            text += "Q: \"item-" + n + "\" & \" of \" & \"questions\"\n";
            break;
        default:
            text += "Q: length of \"question number " + n + "\"\n";
            break;
        }
    }
    return text;
}

// Runs ovk on the file with standard output and standard error on /dev/null.
void RunOvk(const std::string& file) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string program = OVK_PROGRAM;
    std::string argument = file;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    const int failed = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) throw std::runtime_error("cannot start " + program);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("ovk failed on " + file);
}

void Measure(benchmark::State& state, const std::string& text, int questions) {
    const QuestionFile file(text);
    for (auto _ : state)
        RunOvk(file.Path());
    state.counters["questions/s"] =
        benchmark::Counter(static_cast<double>(questions) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}

void BM_OvkStartUpOneQuestion(benchmark::State& state) {
    Measure(state, "Q: 1+1\n", 1);
}
BENCHMARK(BM_OvkStartUpOneQuestion)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OvkTenThousandQuestions(benchmark::State& state) {
    Measure(state, ManyQuestions(), cManyQuestions);
}
BENCHMARK(BM_OvkTenThousandQuestions)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

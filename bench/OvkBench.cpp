// The ovk program started as a user starts it, its answers read from a pipe as a script reading
// them would: the start-up cost (one question from a file) and the throughput of a file of 10,000
// questions over the core language (arithmetic, comparisons, text concatenation and text
// properties), beside Python evaluating the equivalent expressions from a file into a pipe the
// same way ("ratio" is the speed of ovk over Python's: 1 is as fast, above 1 faster). The program
// runs against this computer's agent folders read-only; the default storage folder need not
// exist. The time unit is milliseconds per run; "us_per_question" is ovk's time per question.
#include "bench/ToolComparison.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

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

// The questions, and the same expressions in Python for the peer.
struct QuestionTexts {
    std::string ovk;
    std::string python;
};

QuestionTexts ManyQuestions() {
    QuestionTexts texts;
    for (int i = 0; i < cManyQuestions; ++i) {
        const std::string n = std::to_string(i);
        switch (i % 4) {
        case 0:
            texts.ovk += "Q: " + n + " * 3 + " + n + " / 7 - 12\n";
            texts.python += n + " * 3 + " + n + " // 7 - 12\n";
            break;
        case 1:
            texts.ovk += "Q: " + n + " > 5000 and " + n + " < 7500\n";
            texts.python += n + " > 5000 and " + n + " < 7500\n";
            break;
        case 2:
            texts.ovk += "Q: \"item-" + n + "\" & \" of \" & \"questions\"\n";
            texts.python += "\"item-" + n + "\" + \" of \" + \"questions\"\n";
            break;
        default:
            texts.ovk += "Q: length of \"question number " + n + "\"\n";
            texts.python += "len(\"question number " + n + "\")\n";
            break;
        }
    }
    return texts;
}

// Reads a line of Python per question and prints its value as ovk prints an answer.
const char cPythonEvaluator[] = "import sys\n"
                                "out = sys.stdout\n"
                                "for line in open(sys.argv[1]):\n"
                                "    out.write('Q: ' + line)\n"
                                "    out.write('A: ' + str(eval(line)) + '\\n')\n";

void RunOvk(const std::string& file) {
    benchtools::RunIntoPipe({OVK_PROGRAM, file});
}

void BM_OvkStartUpOneQuestion(benchmark::State& state) {
    const QuestionFile file("Q: 1+1\n");
    for (auto _ : state)
        RunOvk(file.Path());
}
BENCHMARK(BM_OvkStartUpOneQuestion)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OvkTenThousandQuestions(benchmark::State& state) {
    const QuestionTexts texts = ManyQuestions();
    const QuestionFile ovkFile(texts.ovk);
    const QuestionFile pythonFile(texts.python);
    const QuestionFile evaluator(cPythonEvaluator);
    const double ours = benchtools::TimeOurs(state, [&] {
        RunOvk(ovkFile.Path());
        return 0;
    });
    const auto start = std::chrono::steady_clock::now();
    for (std::int64_t i = 0; i < state.iterations(); ++i)
        benchtools::RunIntoPipe({"/usr/bin/python3", evaluator.Path(), pythonFile.Path()});
    const double theirs = benchtools::Seconds(std::chrono::steady_clock::now() - start) /
                          static_cast<double>(state.iterations());
    benchtools::ReportTool(state, "python3", theirs, ours);
    state.counters["us_per_question"] = ours * 1e6 / cManyQuestions;
}
BENCHMARK(BM_OvkTenThousandQuestions)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

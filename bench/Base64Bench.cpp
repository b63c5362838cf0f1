// Base64 encoding and decoding through the streaming filters, beside coreutils `base64` on the
// same 64 MiB of data (run as a child process on a temporary file; its time is measured by wall
// clock). Compare the MB/s columns of the matching rows.
#include "foundation/formats/base64/Base64.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t dataSize = 64u << 20;

const std::vector<unsigned char>& RandomBytes() {
    static const std::vector<unsigned char> bytes = [] {
        std::vector<unsigned char> v(dataSize);
        std::mt19937_64 random(42);
        for (auto& b : v)
            b = static_cast<unsigned char>(random());
        return v;
    }();
    return bytes;
}

const std::string& EncodedText() {
    static const std::string text =
        Base64Encode(ConstData(RandomBytes().data(), RandomBytes().size()));
    return text;
}

// A temporary file holding `content`, removed at exit.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::string& content) {
        char name[] = "/tmp/zelbench.XXXXXX";
        int fd = mkstemp(name);
        if (fd < 0) std::abort();
        close(fd);
        path_ = name;
        std::ofstream(path_, std::ios::binary)
            .write(content.data(), static_cast<std::streamsize>(content.size()));
    }
    ~TemporaryFile() { std::remove(path_.c_str()); }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

void RunTool(benchmark::State& state, const std::string& command, std::size_t bytes) {
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError(("command failed: " + command).c_str());
            return;
        }
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

} // namespace

static void BM_Base64Encode(benchmark::State& state) {
    const auto& bytes = RandomBytes();
    for (auto _ : state)
        benchmark::DoNotOptimize(Base64Encode(ConstData(bytes.data(), bytes.size())));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_Base64Encode)->Unit(benchmark::kMillisecond);

static void BM_Base64Decode(benchmark::State& state) {
    const auto& text = EncodedText();
    for (auto _ : state)
        benchmark::DoNotOptimize(Base64Decode(ConstData(text)));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Base64Decode)->Unit(benchmark::kMillisecond);

static void BM_CoreutilsBase64Encode(benchmark::State& state) {
    const auto& bytes = RandomBytes();
    TemporaryFile file(std::string(bytes.begin(), bytes.end()));
    RunTool(state, "base64 -w0 " + file.Path() + " > /dev/null", bytes.size());
}
BENCHMARK(BM_CoreutilsBase64Encode)->UseManualTime()->Unit(benchmark::kMillisecond);

static void BM_CoreutilsBase64Decode(benchmark::State& state) {
    TemporaryFile file(EncodedText());
    RunTool(state, "base64 -d " + file.Path() + " > /dev/null", EncodedText().size());
}
BENCHMARK(BM_CoreutilsBase64Decode)->UseManualTime()->Unit(benchmark::kMillisecond);

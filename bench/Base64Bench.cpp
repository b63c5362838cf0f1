// Base64 encoding and decoding through the streaming filters, beside coreutils `base64` on the
// same 64 MiB of data (run as a child process on a temporary file; its time is measured by wall
// clock), with the ratio of the two speeds.
#include "foundation/formats/base64/Base64.h"

#include "bench/ToolComparison.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <malloc.h>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t dataSize = 64u << 20;

// Freed memory stays with the process between iterations, as in the JSON benchmark: otherwise
// glibc hands each 87 MiB result back to the system and every iteration pays again for the
// first touch of its pages, which on virtual machines measures the host, not the code.
const bool keepFreedMemory = [] {
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    return true;
}();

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

} // namespace

// Our filter and coreutils base64 on the same bytes, side by side in one run; "ratio" is the
// speed of ours over the tool's (1 is as fast, above 1 faster). The tool's time includes its
// start-up and reading the file, ours works in memory.
static void BM_Base64EncodeBesideCoreutils(benchmark::State& state) {
    const auto& bytes = RandomBytes();
    TemporaryFile file(std::string(bytes.begin(), bytes.end()));
    benchtools::CompareWithCommand(
        state, "base64", "base64 -w0 " + file.Path() + " > /dev/null",
        [&] { return Base64Encode(ConstData(bytes.data(), bytes.size())); });
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_Base64EncodeBesideCoreutils)->Unit(benchmark::kMillisecond)->Iterations(5);

static void BM_Base64DecodeBesideCoreutils(benchmark::State& state) {
    const auto& text = EncodedText();
    TemporaryFile file(text);
    benchtools::CompareWithCommand(state, "base64", "base64 -d " + file.Path() + " > /dev/null",
                                   [&] { return Base64Decode(ConstData(text)); });
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Base64DecodeBesideCoreutils)->Unit(benchmark::kMillisecond)->Iterations(5);

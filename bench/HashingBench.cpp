// File hashing through the crypto inspector context (2048-byte pieces with an interruption check
// after each), with SHA-256 and SHA-1 over a 1 GiB file, beside sha256sum and sha1sum on the same
// file. The counters give the mean seconds of both and the ratio of their speeds (ours over the
// tool's: 1 is as fast, above 1 faster). A second pair hashes the same file through the same
// receiver in 64 KiB reads, to show what the piece size costs.
#include "foundation/formats/hashing/OpenSSLHashReceiver.h"
#include "foundation/io/fileio/FileReadingLoop.h"
#include "foundation/io/fileio/FileReadingPath.h"
#include "relevance/engine/contexts/OpenSSLCryptoInspectorContext.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr std::uint64_t fileSize = std::uint64_t{1} << 30;

// A 1 GiB file of varied bytes in a new temporary folder, made once for the whole run.
class BenchFile {
public:
    BenchFile() {
        char folder[] = "/tmp/zel-hashing-bench-XXXXXX";
        if (!mkdtemp(folder)) throw std::runtime_error("cannot make a temporary folder");
        folder_ = folder;
        path_ = folder_ + "/one-gibibyte";
        std::ofstream out(path_, std::ios::binary);
        std::vector<char> block(1 << 20);
        for (std::uint64_t written = 0; written < fileSize; written += block.size()) {
            for (std::size_t i = 0; i < block.size(); ++i)
                block[i] = static_cast<char>((written + i) * 2654435761u >> 13);
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
        if (!out.flush()) throw std::runtime_error("cannot write " + path_);
    }
    ~BenchFile() {
        unlink(path_.c_str());
        rmdir(folder_.c_str());
    }
    BenchFile(const BenchFile&) = delete;
    BenchFile& operator=(const BenchFile&) = delete;

    const std::string& Path() const { return path_; }
    FileLocation Location() const { return FileLocation(EncodingCast<UStringRef<UTF8>>(path_)); }

private:
    std::string folder_;
    std::string path_;
};

const BenchFile& TheFile() {
    static const BenchFile file;
    return file;
}

double Seconds(std::chrono::steady_clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

// Mean seconds of `runs` runs of the tool on the file; negative when the tool fails.
double TimeTool(const std::string& tool, const std::string& path, std::int64_t runs) {
    const std::string command = tool + " '" + path + "' > /dev/null";
    const auto start = std::chrono::steady_clock::now();
    for (std::int64_t i = 0; i < runs; ++i)
        if (std::system(command.c_str()) != 0) return -1;
    return Seconds(std::chrono::steady_clock::now() - start) / static_cast<double>(runs);
}

template <class HashOnce>
void CompareWithTool(benchmark::State& state, const std::string& tool, HashOnce hashOnce) {
    const BenchFile& file = TheFile();
    hashOnce(file); // brings the file into the page cache
    double ours = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(hashOnce(file));
        ours += Seconds(std::chrono::steady_clock::now() - start);
    }
    const double oursMean = ours / static_cast<double>(state.iterations());
    const double theirs = TimeTool(tool, file.Path(), state.iterations());
    if (theirs < 0) {
        state.SkipWithError((tool + " failed").c_str());
        return;
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fileSize));
    state.counters["ours_s"] = oursMean;
    state.counters[tool + "_s"] = theirs;
    state.counters["ratio"] = theirs / oursMean;
}

void HashThroughContext(benchmark::State& state, HashAlgorithm::Type type, std::string tool) {
    const OpenSSLCryptoInspectorContext context;
    CompareWithTool(state, tool,
                    [&](const BenchFile& file) { return context.HashFile(file.Location(), type); });
}

void HashIn64KiBReads(benchmark::State& state, HashAlgorithm::Type type, std::string tool) {
    CompareWithTool(state, tool, [&](const BenchFile& file) {
        const FileReadingPath path(file.Location(), false);
        std::vector<std::uint8_t> block(64 * 1024);
        OpenSSLHashReceiver receiver;
        receiver(HashAlgorithmDigest(type));
        receiver.Start();
        for (FileReadingLoop loop(Data(block.data(), block.size()), path, 0); loop.Unfinished();
             ++loop)
            receiver.Receive(*loop);
        receiver.ReceiveEnd();
        return receiver.Value().AsHexString();
    });
}

} // namespace

BENCHMARK_CAPTURE(HashThroughContext, SHA256, HashAlgorithm::sha256, "sha256sum")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(HashThroughContext, SHA1, HashAlgorithm::sha1, "sha1sum")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(HashIn64KiBReads, SHA256, HashAlgorithm::sha256, "sha256sum")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(HashIn64KiBReads, SHA1, HashAlgorithm::sha1, "sha1sum")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// File hashing through the crypto inspector context, with SHA-256 and SHA-1 over a 1 GiB file,
// beside sha256sum, `openssl dgst -sha256` and sha1sum on the same file. The counters give the mean
// seconds of both and the ratio of their speeds (ours over the tool's: 1 is as fast, above 1
// faster). A second pair hashes the same file through the same receiver in 64 KiB reads, to show
// what the piece size costs. A HashSet digests the file with SHA-1 and SHA-256 in one pass, beside
// sha1sum followed by sha256sum.
#include "foundation/formats/hashing/HashSet.h"
#include "foundation/formats/hashing/OpenSSLHashReceiver.h"
#include "foundation/io/fileio/FileReadingLoop.h"
#include "foundation/io/fileio/FileReadingPath.h"
#include "relevance/engine/contexts/OpenSSLCryptoInspectorContext.h"

#include "bench/ToolComparison.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr std::uint64_t fileSize = std::uint64_t{1} << 30;

// A 1 GiB file of varied bytes, made once for the whole run.
const benchtools::TemporaryInputFile& TheFile() {
    static const benchtools::TemporaryInputFile file(
        "zel-hashing-bench", "one-gibibyte", [](std::ofstream& out) {
            std::vector<char> block(1 << 20);
            for (std::uint64_t written = 0; written < fileSize; written += block.size()) {
                for (std::size_t i = 0; i < block.size(); ++i)
                    block[i] = static_cast<char>((written + i) * 2654435761u >> 13);
                out.write(block.data(), static_cast<std::streamsize>(block.size()));
            }
        });
    return file;
}

FileLocation LocationOf(const benchtools::TemporaryInputFile& file) {
    return FileLocation(EncodingCast<UStringRef<UTF8>>(file.Path()));
}

template <class HashOnce>
void CompareWithTool(benchmark::State& state, const std::string& tool, HashOnce hashOnce) {
    const benchtools::TemporaryInputFile& file = TheFile();
    benchtools::CompareWithTool(state, tool, file.Path(), static_cast<std::int64_t>(fileSize),
                                [&] { return hashOnce(file); });
}

void HashThroughContext(benchmark::State& state, HashAlgorithm::Type type, std::string tool) {
    const OpenSSLCryptoInspectorContext context;
    CompareWithTool(state, tool, [&](const benchtools::TemporaryInputFile& file) {
        return context.HashFile(LocationOf(file), type);
    });
}

void HashIn64KiBReads(benchmark::State& state, HashAlgorithm::Type type, std::string tool) {
    CompareWithTool(state, tool, [&](const benchtools::TemporaryInputFile& file) {
        const FileReadingPath path(LocationOf(file), false);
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

void HashSetOfSHA1AndSHA256(benchmark::State& state) {
    // The tool's command runs sha1sum on the file, then sha256sum on it.
    const std::string bothTools = "sha1sum '" + TheFile().Path() + "' > /dev/null && sha256sum";
    CompareWithTool(state, bothTools, [&](const benchtools::TemporaryInputFile& file) {
        HashSet hashes;
        HashFile(LocationOf(file), HashAlgorithmSet(64, 672), hashes);
        return hashes.Get(64)->Value().AsHexString() + hashes.Get(672)->Value().AsHexString();
    });
}

} // namespace

BENCHMARK(HashSetOfSHA1AndSHA256)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(HashThroughContext, SHA256, HashAlgorithm::sha256, "sha256sum")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(HashThroughContext, SHA256_openssl, HashAlgorithm::sha256, "openssl dgst -sha256")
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

// The compressed-file writer and reader beside pigz on the same 100 MB: writing the form into a
// file beside `pigz -z` (zlib format) compressing the same file, and reading it back beside
// `pigz -dz` expanding pigz's own output. The input is a mix that compresses about as site files
// and reports do: lines of words drawn at random from a vocabulary, numbers and stretches of
// random bytes. "ratio" is the speed of ours over pigz's (above 1 faster); "size_ratio" is our
// stored size over pigz's. pigz runs with its default threads; ours runs on one.
#include "agent/sites/gather/CompressedFileReader.h"
#include "agent/sites/gather/CompressedFileWriter.h"
#include "foundation/io/fileio/FileReadingPath.h"
#include "foundation/io/fileio/FileWritingPath.h"

#include "bench/MixedContent.h"
#include "bench/ToolComparison.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr std::size_t inputSize = 100u * 1000u * 1000u;

std::string MixedContent() {
    return benchtools::MixedContent(inputSize);
}

FileLocation At(const std::string& path) {
    return FileLocation(
        UStringRef<UTF8>(reinterpret_cast<const std::uint8_t*>(path.data()),
                         reinterpret_cast<const std::uint8_t*>(path.data()) + path.size()));
}

// Writes `content` in the compressed-file form into `path`, in pieces of 64 KiB.
void WriteCompressed(const std::string& content, const std::string& path) {
    FileWritingPath file(At(path), FileWritingPath::OpenNewFileOrAsNewFile());
    CompressedFileWriter writer;
    DataReceiver& input = writer(file, 0);
    input.Start();
    for (std::size_t at = 0; at < content.size(); at += 65536)
        input.Receive(
            ConstData(content.data() + at, std::min<std::size_t>(65536, content.size() - at)));
    input.ReceiveEnd();
}

// Reads the content of the compressed file at `path` through 64 KiB windows; answers its size.
std::size_t ReadCompressed(const std::string& path) {
    FileReadingPath file(At(path), false);
    CompressedFileReader reader(file);
    std::vector<std::uint8_t> window(65536);
    std::size_t total = 0;
    while (!reader.Finished()) {
        Buffer out(Data(window.data(), window.size()));
        reader >> out;
        total += static_cast<std::size_t>(out.Cursor() - window.data());
    }
    return total;
}

std::uintmax_t FileSize(const std::string& path) {
    return std::filesystem::file_size(path);
}

} // namespace

static void BM_CompressedFileWriterBesidePigz(benchmark::State& state) {
    const std::string content = MixedContent();
    benchtools::TemporaryInputFile input("zelbench-compressed", "input", [&](std::ofstream& out) {
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
    });
    const std::string ours = input.Path() + ".sc";
    const std::string theirs = input.Path() + ".zz";
    benchtools::CompareWithCommand(state, "pigz",
                                   "pigz -z -c '" + input.Path() + "' > '" + theirs + "'", [&] {
                                       WriteCompressed(content, ours);
                                       return 0;
                                   });
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * content.size()));
    state.counters["size_ratio"] =
        static_cast<double>(FileSize(ours)) / static_cast<double>(FileSize(theirs));
}

static void BM_CompressedFileReaderBesidePigz(benchmark::State& state) {
    const std::string content = MixedContent();
    benchtools::TemporaryInputFile input("zelbench-expanded", "input", [&](std::ofstream& out) {
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
    });
    const std::string ours = input.Path() + ".sc";
    const std::string theirs = input.Path() + ".zz";
    WriteCompressed(content, ours);
    if (benchtools::TimeCommand("pigz -z -c '" + input.Path() + "' > '" + theirs + "'", 1) < 0) {
        state.SkipWithError("pigz failed");
        return;
    }
    benchtools::CompareWithCommand(state, "pigz", "pigz -dz -c '" + theirs + "' > /dev/null", [&] {
        if (ReadCompressed(ours) != content.size()) std::abort();
        return 0;
    });
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * content.size()));
}

BENCHMARK(BM_CompressedFileWriterBesidePigz)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CompressedFileReaderBesidePigz)->Unit(benchmark::kMillisecond)->Iterations(3);

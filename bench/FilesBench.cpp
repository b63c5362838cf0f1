// The file layer beside the system's own tools on the same data: a directory loop over a folder
// of 100,000 files (each entry's status read, as the loop does) beside `find` printing every
// entry's size, and a 1 GiB file read through a reading loop in 128 KiB chunks beside `cat` to
// /dev/null. The data is made in a new folder under /tmp when the run starts and removed at its
// end. The counters give the mean seconds of both and the ratio of their speeds (ours over the
// tool's: 1 is as fast, above 1 faster).
#include "bench/ToolComparison.h"
#include "foundation/io/fileio/FileLoop.h"
#include "foundation/io/fileio/FileReadingLoop.h"
#include "foundation/io/fileio/FileReadingPath.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using benchtools::BenchFolder;
using benchtools::CompareWithCommand;

constexpr int fileCount = 100000;
constexpr std::uint64_t bigFileSize = std::uint64_t{1} << 30;

FileLocation At(const std::string& path) {
    return FileLocation(EncodingCast<UStringRef<UTF8>>(path));
}

// The folder of 100,000 empty files.
const std::string& ManyFiles() {
    static const BenchFolder folder("zel-files-bench");
    static const std::string path = [] {
        const std::string many = folder.Path() + "/many";
        std::filesystem::create_directory(many);
        for (int i = 0; i < fileCount; ++i) {
            const std::string name = many + "/file-" + std::to_string(i * 7919 % fileCount);
            const int descriptor = ::open(name.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
            if (descriptor == -1) throw std::runtime_error("cannot create " + name);
            ::close(descriptor);
        }
        return many;
    }();
    return path;
}

// The 1 GiB file of varied bytes.
const std::string& BigFile() {
    static const BenchFolder folder("zel-files-bench");
    static const std::string path = [] {
        const std::string big = folder.Path() + "/one-gibibyte";
        std::ofstream out(big, std::ios::binary);
        std::vector<char> block(1 << 20);
        for (std::uint64_t written = 0; written < bigFileSize; written += block.size()) {
            for (std::size_t i = 0; i < block.size(); ++i)
                block[i] = static_cast<char>((written + i) * 2654435761u >> 13);
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
        if (!out.flush()) throw std::runtime_error("cannot write " + big);
        return big;
    }();
    return path;
}

void BM_DirectoryLoopBesideFind(benchmark::State& state) {
    const std::string& folder = ManyFiles();
    CompareWithCommand(state, "find",
                       "find '" + folder + "' -mindepth 1 -maxdepth 1 -printf '%s\\n' > /dev/null",
                       [&] {
                           std::uint64_t total = 0;
                           for (FileLoop loop(At(folder), U8(""), false); loop.Unfinished(); ++loop)
                               total += loop->Info().Size() + 1;
                           return total;
                       });
    state.SetItemsProcessed(state.iterations() * fileCount);
}

void BM_ReadingLoopBesideCat(benchmark::State& state) {
    const std::string& file = BigFile();
    std::vector<std::uint8_t> block(128 * 1024);
    CompareWithCommand(state, "cat", "cat '" + file + "' > /dev/null", [&] {
        const FileReadingPath path(At(file), false);
        std::uint64_t total = 0;
        for (FileReadingLoop loop(Data(block.data(), block.size()), path, 0); loop.Unfinished();
             ++loop)
            total += (*loop).Size();
        return total;
    });
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bigFileSize));
}

BENCHMARK(BM_DirectoryLoopBesideFind)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReadingLoopBesideCat)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

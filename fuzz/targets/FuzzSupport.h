// Small helpers shared by the fuzz targets: a check that ends the run on failure (the fuzzer
// reports it as a crash), a run of a streaming filter in the smallest steps a caller may take, and
// a folder of the process for what a target writes, removed at exit.
#pragma once

#include "foundation/core/bytes/Buffer.h"
#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/bytes/DataFilter.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace Fuzz {

inline void Require(bool condition) {
    if (!condition) std::abort();
}

inline std::string Text(ConstData bytes) {
    return std::string(reinterpret_cast<const char*>(bytes.begin()), bytes.Size());
}

// The output of `filter` fed one input byte at a time into an output window of one byte, then
// flushed the same way: what a caller with the smallest buffers sees. Every call must take a
// byte or give one; a filter that does neither has stalled.
inline std::string FilterByteByByte(DataFilter& filter, ConstData input) {
    std::string output;
    std::uint8_t byte = 0;
    const auto step = [&](auto&& run) {
        Buffer window(Data(&byte, 1));
        run(window);
        if (!window.IsFull()) return false;
        output.push_back(static_cast<char>(byte));
        return true;
    };
    for (const std::uint8_t* at = input.begin(); at != input.end(); ++at) {
        ConstBuffer in(ConstData(at, at + 1));
        while (!in.IsEmpty()) {
            const std::uint32_t before = in.Size();
            const bool produced = step([&](Buffer& window) { filter(in, window); });
            Require(produced || in.Size() < before);
        }
    }
    for (int rounds = 0; !filter.Flushed(); ++rounds) {
        Require(rounds < 64);
        step([&](Buffer& window) { filter.Flush(window); });
    }
    return output;
}

// A new folder in the temporary folder ($TMPDIR, else /tmp) named after `prefix`, and the path
// of the file `name` in it (not made here). The folder and everything in it are removed when the
// object goes: at exit, for the static instance a target keeps.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& prefix, const std::string& name = "file") {
        const char* temporary = std::getenv("TMPDIR");
        std::string pattern =
            std::string(temporary && *temporary ? temporary : "/tmp") + "/" + prefix + "-XXXXXX";
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder");
        path = pattern;
        file = path + "/" + name;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Replaces the file's content with the bytes.
    void Write(const std::uint8_t* data, std::size_t size) const {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        Require(static_cast<bool>(out));
    }

    std::string path;
    std::string file;
};

} // namespace Fuzz

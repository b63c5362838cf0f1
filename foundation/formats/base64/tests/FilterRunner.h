// Test helper: runs a DataFilter by hand over input pieces with an output window of a chosen
// size, the way a receiver chain with a small buffer would, and collects everything written.
#pragma once

#include "foundation/core/bytes/Buffer.h"
#include "foundation/core/bytes/DataFilter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline std::string RunFilter(DataFilter& filter, const std::vector<std::string_view>& pieces,
                             std::size_t window) {
    std::string output;
    std::vector<std::uint8_t> scratch(window);
    auto collect = [&](const Buffer& out) {
        output.append(reinterpret_cast<const char*>(scratch.data()),
                      static_cast<std::size_t>(out.Cursor() - scratch.data()));
        return out.Cursor() != scratch.data();
    };
    for (std::string_view piece : pieces) {
        ConstBuffer in{ConstData(piece)};
        while (!in.IsEmpty()) {
            const std::uint32_t unread = in.Size();
            Buffer out(Data(scratch.data(), scratch.size()));
            filter(in, out);
            if (!collect(out) && in.Size() == unread) {
                ADD_FAILURE() << "filter stalled";
                return output;
            }
        }
    }
    while (!filter.Flushed()) {
        Buffer out(Data(scratch.data(), scratch.size()));
        filter.Flush(out);
        if (!collect(out)) {
            ADD_FAILURE() << "flush wrote nothing";
            return output;
        }
    }
    return output;
}

// Pseudo-random bytes of every value from a fixed seed, so that failures repeat.
inline std::string SampleBytes(std::size_t length, std::uint32_t seed = 99) {
    std::string bytes;
    for (std::size_t i = 0; i < length; ++i) {
        seed = seed * 1103515245U + 12345U;
        bytes.push_back(static_cast<char>(seed >> 16));
    }
    return bytes;
}

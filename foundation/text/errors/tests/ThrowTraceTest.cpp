// The ring of the last ten throw codes: newest first, -1 for slots never written, 0 before
// anything was recorded.
#include "foundation/text/errors/ThrowTrace.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

std::vector<std::int32_t> ReadRing(const ThrowTraceRing& ring, std::size_t count) {
    std::vector<std::int32_t> codes(count, 12345);
    ring.Read(codes.data(), count);
    return codes;
}

} // namespace

TEST(ThrowTraceRing, ReadsNewestFirst) {
    struct Case {
        std::vector<std::int32_t> recorded;
        std::size_t count;
        std::vector<std::int32_t> read;
    };
    const Case cases[] = {
        {{}, 4, {0, 0, 0, 0}},
        {{1, 2, 3, 4}, 3, {4, 3, 2}},
        {{1, 2}, 4, {2, 1, -1, -1}},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 10, {12, 11, 10, 9, 8, 7, 6, 5, 4, 3}},
        {{1, 2, 3}, 12, {3, 2, 1, -1, -1, -1, -1, -1, -1, -1, 3, 2}},
        {{0, -5}, 2, {-5, 0}},
        {{1}, 0, {}},
    };
    for (const Case& c : cases) {
        ThrowTraceRing ring;
        for (std::int32_t code : c.recorded)
            ring.Record(code);
        EXPECT_EQ(ReadRing(ring, c.count), c.read) << c.recorded.size() << " recorded";
    }
}

TEST(ThrowTrace, ProcessRingHoldsTheLastTen) {
    EXPECT_EQ(GetLastThrowsSize(), 10u);
    for (std::int32_t code = 101; code <= 111; ++code)
        TraceThrow(code);
    std::vector<std::int32_t> codes(GetLastThrowsSize());
    GetLastThrows(codes.data(), codes.size());
    EXPECT_EQ(codes, (std::vector<std::int32_t>{111, 110, 109, 108, 107, 106, 105, 104, 103, 102}));
    TraceDebugMessage("still here");
}

// Secure random numbers: the real generator's output stays in range and covers it; with a
// scripted generator, the scaling of SecureRandom32(n), the rejection of SecureRandom64(max) and
// its full-range case are checked draw by draw; a failing generator is reported.
#include "foundation/formats/hashing/SecureRandom.h"
#include "foundation/formats/hashing/tests/HashingTestSupport.h"
#include "foundation/io/cryptoseam/OpenSSLError.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <limits>
#include <set>

namespace {

constexpr std::uint64_t all64 = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint32_t all32 = std::numeric_limits<std::uint32_t>::max();

// The generator of a scripted table: each request of 4 or 8 bytes takes the next number of the
// script (its low bytes for 4); a request beyond the script fails.
std::deque<std::uint64_t> script;
int draws = 0;

int ScriptedRandBytes(unsigned char* buffer, int size) {
    if (script.empty() || (size != 4 && size != 8)) return 0;
    const std::uint64_t next = script.front();
    script.pop_front();
    ++draws;
    if (size == 8) {
        std::memcpy(buffer, &next, 8);
    } else {
        const auto low = static_cast<std::uint32_t>(next);
        std::memcpy(buffer, &low, 4);
    }
    return 1;
}

class ScriptedRandomTest : public testing::Test {
protected:
    ScriptedRandomTest() : binding_(Scripted()) {
        script.clear();
        draws = 0;
    }

    static CryptoFunctions Scripted() {
        CryptoFunctions functions = Crypto();
        functions.RAND_bytes = ScriptedRandBytes;
        return functions;
    }

private:
    ScopedCryptoBinding binding_;
};

TEST(SecureRandomTest, EmptyAndZeroRequests) {
    EXPECT_TRUE(SecureRandomBytes(0).empty());
    EXPECT_EQ(SecureRandom32(0), 0u);
    EXPECT_EQ(SecureRandom64(0), 0u);
    EXPECT_EQ(SecureRandom32(1), 0u);
}

TEST(SecureRandomTest, BytesAreFreshEachTime) {
    const std::vector<std::uint8_t> first = SecureRandomBytes(32);
    const std::vector<std::uint8_t> second = SecureRandomBytes(32);
    ASSERT_EQ(first.size(), 32u);
    EXPECT_NE(first, second);
}

TEST(SecureRandomTest, BoundedDrawsStayInRangeAndCoverIt) {
    std::set<std::uint64_t> seen64;
    std::set<std::uint32_t> seen32;
    for (int i = 0; i < 2000; ++i) {
        const std::uint64_t r64 = SecureRandom64(9);
        ASSERT_LE(r64, 9u);
        seen64.insert(r64);
        const std::uint32_t r32 = SecureRandom32(10);
        ASSERT_LT(r32, 10u);
        seen32.insert(r32);
    }
    EXPECT_EQ(seen64.size(), 10u);
    EXPECT_EQ(seen32.size(), 10u);
}

TEST_F(ScriptedRandomTest, Random32ScalesAndNeverReachesN) {
    struct Case {
        std::uint32_t draw;
        std::uint32_t n;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {0, 5, 0},         {all32, 5, 4}, {all32, all32, all32 - 1},
        {1u << 31, 10, 5}, {all32, 1, 0}, {(1u << 31) - 1, 2, 0},
    };
    for (const Case& c : cases) {
        script = {c.draw};
        EXPECT_EQ(SecureRandom32(c.n), c.expected) << c.draw << " of " << c.n;
    }
}

TEST_F(ScriptedRandomTest, Random64RejectsDrawsBeyondTheLastWholeBucket) {
    // max 2: three buckets of all64 / 3 draws each; all64 itself lies in a fourth, partial one.
    script = {all64, all64 / 3 * 2, 5};
    EXPECT_EQ(SecureRandom64(2), 2u);
    EXPECT_EQ(draws, 2);
    // max 0: one bucket of all64 draws; only all64 itself is rejected.
    script = {all64, all64 - 1};
    EXPECT_EQ(SecureRandom64(0), 0u);
}

TEST_F(ScriptedRandomTest, Random64OfTheLargestMaxIsAPlainDraw) {
    // max + 1 wraps to 0: no bucket, no division; every draw is in range and returned as it is.
    for (std::uint64_t draw : {all64, std::uint64_t{0}, std::uint64_t{12345}}) {
        script = {draw};
        draws = 0;
        EXPECT_EQ(SecureRandom64(all64), draw);
        EXPECT_EQ(draws, 1);
    }
}

TEST_F(ScriptedRandomTest, FailingGeneratorIsReported) {
    script.clear();
    EXPECT_THROW(SecureRandom64(), RAND_bytesFailed);
    EXPECT_THROW(SecureRandom32(7), RAND_bytesFailed);
    EXPECT_THROW(SecureRandomBytes(3), RAND_bytesFailed);
    EXPECT_TRUE(SecureRandomBytes(0).empty());
}

} // namespace

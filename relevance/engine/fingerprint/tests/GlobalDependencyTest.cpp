// The registry of global dependencies: blocks, numbering by name, and use from several threads.
#include "relevance/engine/fingerprint/GlobalDependency.h"

#include "relevance/engine/fingerprint/Fingerprinter.h"
#include "relevance/engine/fingerprint/InspectionFingerprint.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <string>
#include <thread>
#include <utility>

namespace {

// Drives the process-wide registry through blocks that the fixture owns, checking how numbers
// follow names and how a number decides between marking a bit and adding state at once. This
// function makes the difference visible: a fresh fingerprinter shows a sum of 7 if it ran and 0 if
// only a bit was set. Destroying the fixture's blocks unregisters them, which leaves the registry
// empty for the next test. The last two tests read the registry from several threads, one of them
// while registrations change it.
void AddSeven(Fingerprinter& f) {
    f.AccumulateConstant(7);
}

class GlobalDependencyTest : public testing::Test {
protected:
    // A dependency left over from elsewhere would shift the numbers that the tests expect; a fatal
    // failure here keeps the test body from running.
    void SetUp() override { ASSERT_EQ(GlobalDependencyCount(), 0u); }

    // The returned reference stays valid through later calls, because adding at the end of a deque
    // does not move its elements.
    GlobalDependencyRegistrationBlock& Register(const char* name,
                                                GlobalDependencyFunction f = &AddSeven) {
        auto& block = blocks.emplace_back();
        Register_Global_Dependency(&block, GlobalDependencyRegistrationBlock::size, name, f);
        return block;
    }
    static std::uint32_t NumberOf(const GlobalDependencyRegistrationBlock& block) {
        // The block must hold a dependency, since the pointer is dereferenced without a test.
        return GlobalDependencyNumber(*block.Dependency());
    }

    // A copy of `name` that outlives the registrations (names are kept by pointer).
    const char* Keep(std::string name) { return names.emplace_back(std::move(name)).c_str(); }

    // Declared before the blocks and so destroyed after them: each unregistration sorts the
    // remaining entries by name and still reads these strings. A deque also keeps short strings,
    // stored inside the string object, at a fixed address.
    std::deque<std::string> names;
    // Blocks can be neither copied nor moved, and the registry points into their storage, so the
    // container must not relocate them.
    std::deque<GlobalDependencyRegistrationBlock> blocks;
};

} // namespace

TEST_F(GlobalDependencyTest, TooSmallOrMissingBlocksThrowAndRegisterNothing) {
    GlobalDependencyRegistrationBlock block;
    EXPECT_THROW(Register_Global_Dependency(&block, 15, "x", &AddSeven),
                 GlobalDependencyRegistrationBlockTooSmall);
    EXPECT_THROW(Register_Global_Dependency(nullptr, 128, "x", &AddSeven),
                 GlobalDependencyRegistrationBlockTooSmall);
    EXPECT_EQ(block.Dependency(), nullptr);
    EXPECT_EQ(GlobalDependencyCount(), 0u);
    // A size equal to the record's is enough, and the block is still usable because the failed
    // attempt threw before touching it.
    EXPECT_NO_THROW(Register_Global_Dependency(&block, sizeof(GlobalDependency), "x", &AddSeven));
    EXPECT_EQ(GlobalDependencyCount(), 1u);
}

TEST_F(GlobalDependencyTest, NumbersFollowNameOrderAsSoonAsTheyAreRegistered) {
    auto& zone = Register("TimeZoneDependency");
    auto& date = Register("CurrentDateDependency");
    auto& id = Register("ComputerID");
    auto& time = Register("Time"); // a prefix orders first
    EXPECT_EQ(NumberOf(id), 0u);
    EXPECT_EQ(NumberOf(date), 1u);
    EXPECT_EQ(NumberOf(time), 2u);
    EXPECT_EQ(NumberOf(zone), 3u);

    auto& first = Register("Action"); // shifts every other number by one
    EXPECT_EQ(NumberOf(first), 0u);
    EXPECT_EQ(NumberOf(id), 1u);
    EXPECT_EQ(NumberOf(zone), 4u);

    Unregister_Global_Dependency(&first);
    EXPECT_EQ(NumberOf(id), 0u);
    EXPECT_EQ(NumberOf(zone), 3u);
    EXPECT_EQ(LookupGlobalDependency(3).name, ConstData("TimeZoneDependency"));
    // Four dependencies remain, numbered 0 to 3, so 4 is the first number out of range.
    EXPECT_FALSE(LookupGlobalDependency(4).found);
}

TEST_F(GlobalDependencyTest, NamesCompareAsUnsignedBytes) {
    // The first byte, 0xC3, is 195 when unsigned and sorts after "z" at 122; as a signed char it
    // would be -61 and sort first.
    auto& high = Register("\xC3\xA9t\xC3\xA9");
    auto& low = Register("zone");
    EXPECT_EQ(NumberOf(low), 0u);
    EXPECT_EQ(NumberOf(high), 1u);
}

TEST_F(GlobalDependencyTest, UnregisteringOneOfTwoEqualNamesKeepsTheOther) {
    auto& a = Register("Same");
    auto& b = Register("Same");
    // Removal goes by the dependency's address, not its name, and the survivor moves down from 1
    // to 0.
    Unregister_Global_Dependency(&a);
    EXPECT_EQ(GlobalDependencyCount(), 1u);
    EXPECT_EQ(NumberOf(b), 0u);
    EXPECT_EQ(a.Dependency(), nullptr);
}

TEST_F(GlobalDependencyTest, DestroyingABlockUnregistersIt) {
    {
        GlobalDependencyRegistrationBlock block;
        Register_Global_Dependency(&block, GlobalDependencyRegistrationBlock::size, "x", nullptr);
        EXPECT_EQ(GlobalDependencyCount(), 1u);
    }
    EXPECT_EQ(GlobalDependencyCount(), 0u);
}

TEST_F(GlobalDependencyTest, RegisteringAFullBlockAgainReplacesItsDependency) {
    auto& block = Register("b");
    // The old dependency leaves the registry before the new one is built in the same storage;
    // otherwise two entries would point at one object.
    Register_Global_Dependency(&block, GlobalDependencyRegistrationBlock::size, "a", nullptr);
    EXPECT_EQ(GlobalDependencyCount(), 1u);
    EXPECT_EQ(LookupGlobalDependency(0).name, ConstData("a"));
}

TEST_F(GlobalDependencyTest, LowNumbersSetTheirBitHighOnesAddTheirStateAtOnce) {
    // The zero padding makes name order equal registration order, so that blocks[i] has number i;
    // unpadded, "dep10" would sort before "dep2".
    for (int i = 0; i < 32; ++i)
        Register(Keep("dep" + std::string(i < 10 ? "0" : "") + std::to_string(i)));

    Fingerprinter third;
    Fingerprint_Global(&third, &blocks[3]);
    EXPECT_EQ(third.Bits(), 1u << 3);
    // The sum stays 0 because marking a bit does not run the dependency's function.
    EXPECT_EQ(third.Sum(), 0u);

    Fingerprinter last;
    // Number 31 is the first without a bit of its own, as bit 31 marks content, so the function
    // runs at once and gives 0 * 17 + 7.
    Fingerprint_Global(&last, &blocks[31]);
    EXPECT_EQ(last.Bits(), 0u);
    EXPECT_EQ(last.Sum(), 7u);
}

TEST_F(GlobalDependencyTest, AnUnregisteredDependencyAddsItsStateAtOnce) {
    // Built outside any block, it never enters the registry and keeps the unnumbered value.
    GlobalDependency loose(ConstData("loose"), &AddSeven);
    Fingerprinter f;
    f.AccumulateGlobalDependency(loose);
    EXPECT_EQ(f.Bits(), 0u);
    EXPECT_EQ(f.Sum(), 7u);
}

TEST_F(GlobalDependencyTest, EvaluatingThreadsReadTheNumbersWithoutRenumbering) {
    for (const char* name : {"Zeta", "Alpha", "Kappa", "Beta", "Gamma"})
        Register(name);
    // A fixed instant keeps the weekly part the same in every call; with the real clock a rollover
    // during the test could change the check value.
    const Instant now(1'700'000'000'000'000);
    // Five dependencies take the numbers 0 to 4, so marking them all sets the five lowest bits.
    const std::uint32_t bits = 0b11111;
    const std::uint32_t expected = FingerprintGlobalBits(bits, 42, now);

    std::atomic<int> failures = 0;
    auto evaluate = [&] {
        for (int i = 0; i < 2000; ++i) {
            // The fingerprinter has no lock of its own, so each thread uses its own; the failure
            // count is shared and therefore atomic.
            Fingerprinter f;
            for (const auto& block : blocks)
                Fingerprint_Global(&f, &block);
            if (f.Bits() != bits) ++failures;
            if (FingerprintGlobalBits(f.Bits(), 42, now) != expected) ++failures;
        }
    };
    std::thread first(evaluate), second(evaluate);
    first.join();
    second.join();
    EXPECT_EQ(failures, 0);
}

TEST_F(GlobalDependencyTest, ALateRegistrationDoesNotCorruptConcurrentLookups) {
    for (const char* name : {"b", "c", "d"})
        Register(name);
    // This is the dependency "c": number 1 among b, c and d, and 2 while "a" is registered ahead
    // of it.
    auto& c = blocks[1];
    std::atomic<bool> done = false;
    std::thread registering([&] {
        GlobalDependencyRegistrationBlock first;
        for (int i = 0; i < 500; ++i) {
            Register_Global_Dependency(&first, GlobalDependencyRegistrationBlock::size, "a",
                                       &AddSeven);
            Unregister_Global_Dependency(&first);
        }
        done = true;
    });
    int wrong = 0;
    while (!done) {
        Fingerprinter f;
        Fingerprint_Global(&f, &c);
        // Sorting and numbering happen under the exclusive lock, so a reader sees the number from
        // before or after a change, never one in between.
        if (f.Bits() != (1u << 1) && f.Bits() != (1u << 2)) ++wrong;
        // The result depends on timing and is ignored. Bit 3 names an entry only while "a" is
        // registered, so the call meets both found and missing numbers.
        FingerprintGlobalBits(0b1111, 0);
    }
    registering.join();
    EXPECT_EQ(wrong, 0);
    // The thread's last step unregistered "a", so "c" is back at its first number.
    EXPECT_EQ(NumberOf(c), 1u);
}

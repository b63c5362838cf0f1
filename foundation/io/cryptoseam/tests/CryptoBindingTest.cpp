// The process's binding and the scoped bindings of the test seam: Crypto() answers the innermost
// scope, scopes restore what was there before, and a scope over a missing library makes every
// call fail with the load error instead of crashing.
#include "foundation/io/cryptoseam/CryptoBinding.h"

#include "foundation/io/cryptoseam/CryptoLoadErrors.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

TEST(CryptoBindingTest, ProcessBindingIsLoadedOnceAndKept) {
    const CryptoFunctions& first = Crypto();
    const CryptoFunctions& second = Crypto();
    EXPECT_EQ(&first, &second);
    EXPECT_NE(first.RAND_bytes, nullptr);
}

TEST(CryptoBindingTest, ScopedTableReplacesTheBindingUntilItEnds) {
    CryptoFunctions fips = Crypto();
    fips.FIPS_mode = [] { return 1; };
    {
        ScopedCryptoBinding outer(fips);
        EXPECT_EQ(Crypto().FIPSMode(), 1);
        CryptoFunctions other = fips;
        other.FIPS_mode = [] { return 7; };
        {
            ScopedCryptoBinding inner(other);
            EXPECT_EQ(Crypto().FIPSMode(), 7);
        }
        EXPECT_EQ(Crypto().FIPSMode(), 1);
    }
    EXPECT_EQ(Crypto().FIPSMode(), 0);
}

TEST(CryptoBindingTest, ScopeOverAMissingLibraryThrowsAtEveryCall) {
    {
        ScopedCryptoBinding missing(std::string("/nonexistent-folder/libcrypto.so.3"));
        EXPECT_THROW(Crypto(), Crypto_wrapper_load_library_Failed);
        EXPECT_THROW(Crypto(), Crypto_wrapper_load_library_Failed);
    }
    EXPECT_NO_THROW(Crypto());
}

TEST(CryptoBindingTest, ScopeOverALibraryFileBindsItLazily) {
    ScopedCryptoBinding library{std::string(CryptoLibrary::defaultPath)};
    unsigned char byte = 0;
    EXPECT_EQ(Crypto().RAND_bytes(&byte, 1), 1);
}

// The deferred set-up: run once, at the first call that asks for it; its own calls and the calls
// after it go through; what it throws reaches that first caller only.
TEST(CryptoBindingTest, DeferredSetUpRunsOnceAtTheFirstCallThatNeedsIt) {
    int runs = 0;
    DeferCryptoSetUp([&runs] {
        ++runs;
        // The set-up's own questions about the set-up do not wait for it.
        RunDeferredCryptoSetUp();
        EXPECT_NE(Crypto().RAND_bytes, nullptr);
    });
    EXPECT_EQ(runs, 0);
    RunDeferredCryptoSetUp();
    EXPECT_EQ(runs, 1);
    RunDeferredCryptoSetUp();
    EXPECT_EQ(runs, 1);
}

TEST(CryptoBindingTest, DeferredSetUpFailureReachesTheFirstCallerOnly) {
    int runs = 0;
    DeferCryptoSetUp([&runs] {
        ++runs;
        throw std::runtime_error("set-up failed");
    });
    EXPECT_THROW(RunDeferredCryptoSetUp(), std::runtime_error);
    EXPECT_NO_THROW(RunDeferredCryptoSetUp());
    EXPECT_EQ(runs, 1);
}

TEST(CryptoBindingTest, DeferredSetUpCanBeReplacedOrCancelledBeforeItRuns) {
    int first = 0;
    int second = 0;
    DeferCryptoSetUp([&first] { ++first; });
    DeferCryptoSetUp([&second] { ++second; });
    RunDeferredCryptoSetUp();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    DeferCryptoSetUp([&first] { ++first; });
    DeferCryptoSetUp({});
    RunDeferredCryptoSetUp();
    EXPECT_EQ(first, 0);
}

// A library loaded beforehand is the process's library once bound.
TEST(CryptoBindingTest, BindingALoadedLibraryMakesItTheProcessLibrary) {
    auto library = std::make_unique<CryptoLibrary>(CryptoLibrary::defaultPath);
    const CryptoLibrary* loaded = library.get();
    EXPECT_EQ(&BindProcessCryptoLibrary(std::move(library)), loaded);
    EXPECT_EQ(&Crypto(), &loaded->Functions());
}

} // namespace

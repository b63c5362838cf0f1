// The process's binding and the scoped bindings of the test seam: Crypto() answers the innermost
// scope, scopes restore what was there before, and a scope over a missing library makes every
// call fail with the load error instead of crashing.
#include "foundation/io/cryptoseam/CryptoBinding.h"

#include "foundation/io/cryptoseam/CryptoLoadErrors.h"

#include <gtest/gtest.h>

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
    ScopedCryptoBinding library(std::string(CryptoLibrary::defaultPath));
    unsigned char byte = 0;
    EXPECT_EQ(Crypto().RAND_bytes(&byte, 1), 1);
}

} // namespace

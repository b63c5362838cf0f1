// The initialisation state: before the set-up the queries answer "not in FIPS mode" and the
// library queries refuse; after it they name the bound build and its version.
#include "agent/crypto/CryptoInitialisationState.h"

#include "agent/crypto/CryptoSetUp.h"
#include "agent/crypto/CryptoSetUpErrors.h"
#include "agent/crypto/tests/CryptoTestSupport.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

TEST(CryptoInitialisationStateTest, BeforeTheSetUpOnlyTheModeQueriesAnswer) {
    CryptoInitialisationState state;
    EXPECT_FALSE(state.IsOpenSSLInitialized());
    EXPECT_FALSE(state.CurrentFIPSMode());
    EXPECT_THROW(state.CheckOpenSSLInitialized(), OpenSSLNotInitialized);
    EXPECT_THROW(state.CurrentOpenSSLVersion(), OpenSSLNotInitialized);
    EXPECT_THROW(state.CurrentCryptoLibName(), OpenSSLNotInitialized);
    EXPECT_STREQ(OpenSSLNotInitialized().what(), "OpenSSLNotInitialized");
}

TEST(CryptoInitialisationStateTest, AfterANonFIPSSetUpTheBuildAndVersionAreKnown) {
    const CryptoTesting::LibraryFolder folder;
    CryptoInitialisationState state;
    DefaultCryptoSetUpContext context;
    CryptoSetUp setUp(state, context);
    setUp.InitializeOpenSSL(false);
    EXPECT_TRUE(state.IsOpenSSLInitialized());
    EXPECT_NO_THROW(state.CheckOpenSSLInitialized());
    EXPECT_FALSE(state.CurrentFIPSMode());
    EXPECT_STREQ(state.CurrentCryptoLibName(), "libZELcrypto");
    const std::string version = state.CurrentOpenSSLVersion();
    EXPECT_EQ(version, Crypto().SSLeay_version(0));
    EXPECT_EQ(version.rfind("OpenSSL ", 0), 0u) << version;
}

TEST(CryptoInitialisationStateTest, ModeQueryFollowsTheLibrary) {
    const CryptoTesting::LibraryFolder folder;
    CryptoInitialisationState state;
    DefaultCryptoSetUpContext context;
    CryptoSetUp(state, context).InitializeOpenSSL(false);
    CryptoFunctions fips = Crypto();
    fips.FIPS_mode = [] { return 1; };
    const ScopedCryptoBinding binding(fips);
    EXPECT_TRUE(state.CurrentFIPSMode());
}

// A set-up put off to the first need is done before any query on the process's state answers.
TEST(CryptoInitialisationStateTest, ProcessQueriesFinishADeferredSetUpFirst) {
    const std::pair<const char*, std::function<void()>> queries[] = {
        {"IsOpenSSLInitialized", [] { IsOpenSSLInitialized(); }},
        {"CheckOpenSSLInitialized", [] { CheckOpenSSLInitialized(); }},
        {"CurrentFIPSMode", [] { CurrentFIPSMode(); }},
        {"UsingFIPSCryptoLib", [] { UsingFIPSCryptoLib(); }},
        {"CurrentOpenSSLVersion", [] { CurrentOpenSSLVersion(); }},
        {"CurrentCryptoLibName", [] { CurrentCryptoLibName(); }},
    };
    for (const auto& [name, query] : queries) {
        SCOPED_TRACE(name);
        int runs = 0;
        DeferCryptoSetUp([&runs] { ++runs; });
        try {
            query();
        } catch (const OpenSSLNotInitialized&) {
            // The counting set-up sets nothing up.
        }
        EXPECT_EQ(runs, 1);
    }
    // The mode query never throws, whatever the set-up throws.
    DeferCryptoSetUp([] { throw OpenSSLNotInitialized(); });
    EXPECT_FALSE(CurrentFIPSMode());
}

} // namespace
